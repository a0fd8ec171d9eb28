/*
 * Fills in the keys, ranges and callbacks of option rows and switches rows on and off. The set-up
 * functions only store values in a row that the page owns; the callbacks run later, when the row
 * reports a click or a change. The enabling functions can be called repeatedly, since they touch
 * an enabled row only if it was disabled.
 */
#include "menus/option_rows.h"

#include <utility>

#include "ui/checkbox.h"
#include "ui/select_text.h"
#include "ui/slider.h"
#include "ui/toggle_text.h"
#include "ui/ui_types.h"

namespace App {

void SetChoices(UI::IToggleTextData& list, std::span<const uint64_t> keys)
{
    // The shorter of the two lengths wins: surplus keys are ignored and surplus list entries keep
    // their old key.
    for (size_t i = 0; i < keys.size() && i < list.Count(); ++i) {
        list.SetKey(i, keys[i], true);
    }
}

void SetUpCheckbox(UI::CUICheckbox& row, uint64_t key, RowCallback callback)
{
    row.m_textKey = key;
    row.m_primaryCallback = std::move(callback);
}

void SetUpToggle(UI::CUIToggleText& row, uint64_t key, UI::IToggleTextData* pList, RowCallback callback)
{
    row.m_textKey = key;
    row.m_list = pList;
    // Copied first and moved second; the other way round the secondary callback would be left with
    // a moved-from function.
    row.m_secondaryCallback = callback;
    row.m_primaryCallback = std::move(callback);
}

void SetUpSlider(UI::CUISlider& row, uint64_t key, float min, float max, int32_t precision,
                 std::function<void(float)> callback)
{
    row.m_captionKey = key;
    row.m_min = min;
    row.m_max = max;
    row.m_precision = precision;
    // The lambda holds a reference to the row, so the row must stay at the same address as long as
    // this callback can run. The callback must not be empty, as calling an empty std::function
    // throws.
    row.m_changeCallback = [&row, report = std::move(callback)] { report(row.m_value); };
}

void SetUpLink(UI::CUISelectText& row, uint64_t key, RowCallback callback)
{
    row.m_textKey = key;
    row.m_primaryCallback = std::move(callback);
}

void EnableRow(UI::CUISelectText& row, bool enabled)
{
    if (!enabled) {
        row.m_state = UI::kStateDisabled;
    } else if (row.m_state == UI::kStateDisabled) {
        row.m_state = UI::kStateIdle;
    }
}

void EnableSlider(UI::CUISlider& row, bool enabled)
{
    if (!enabled) {
        // All parts are switched together, which lets the text part alone stand for the whole
        // slider in the test below.
        row.SetPartState(UI::kStateDisabled, UI::CUISlider::kAllParts);
    } else if (row.m_partStates[UI::CUISlider::kPartText] == UI::kStateDisabled) {
        row.SetPartState(UI::kStateIdle, UI::CUISlider::kAllParts);
    }
}

}  // namespace App
