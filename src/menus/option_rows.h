#pragma once
// The rows of the option pages set up in one line each: a check box, a toggle over a choice list, a slider with its
// range and decimals, and the enabling rule the pages share (an enabled row keeps a hovered or pressed look; a
// disabled one goes dark in every part). Main thread.

#include <cstdint>
#include <functional>
#include <span>

#include "ui/toggle_text_data.h"

namespace UI {
class CUICheckbox;
class CUISelectText;
class CUISlider;
class CUIToggleText;
}  // namespace UI

namespace App {

using RowCallback = std::function<void()>;

// Keys into a choice list, resolved at once.
void SetChoices(UI::IToggleTextData& list, std::span<const uint64_t> keys);

// A check box whose click runs the callback.
void SetUpCheckbox(UI::CUICheckbox& row, uint64_t key, RowCallback callback);
// A toggle over a choice list (or none, for a numeric one) that runs the callback stepping either way.
void SetUpToggle(UI::CUIToggleText& row, uint64_t key, UI::IToggleTextData* pList, RowCallback callback);
// A slider over [min, max] printed with the decimals (negative: rounded to tens) that reports every new value.
void SetUpSlider(UI::CUISlider& row, uint64_t key, float min, float max, int32_t precision,
                 std::function<void(float)> callback);
// A plain link row: a click runs the callback.
void SetUpLink(UI::CUISelectText& row, uint64_t key, RowCallback callback);

// Enabled: idle where it was disabled, otherwise as it is. Disabled: state 0.
void EnableRow(UI::CUISelectText& row, bool enabled);
// The same for every part of a slider: disabling darkens them all; enabling makes them idle only when it was off.
void EnableSlider(UI::CUISlider& row, bool enabled);

}  // namespace App
