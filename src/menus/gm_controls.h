#pragma once
// The controls page: one of the two binding schemes at a time (keyboard and mouse, or game pad), with its two look
// sensitivities, its look inversion and the two binding cells of each of its 26 slots. Both schemes are always live
// in play; the page only chooses which one it edits, and a capture takes only inputs of that scheme's devices. The
// four look slots can be bound only in the pad scheme (the mouse drives looking in the other). Apply makes the
// bindings live at once. Main thread.

#include <cstdint>

#include "menus/gm_options_page.h"
#include "ui/checkbox.h"
#include "ui/key_binding.h"
#include "ui/slider.h"
#include "ui/toggle_text.h"
#include "ui/toggle_text_data.h"

namespace App {

template <typename L>
class CGMControls final : public CGMOptionsPage<L> {
public:
    static constexpr uint32_t kSlots = 26;

    static constexpr uint64_t kTitleKey = 0x527e12792b76501aull;
    static constexpr uint64_t kSchemeChoices[2] = {0x714070f959c5c7afull, 0xbd8dad0be32bd55cull};
    static constexpr uint64_t kSchemeKey = 0xd8053b89b87985bcull;
    static constexpr uint64_t kSensitivityKeys[2] = {0x5a9a620d33eea323ull, 0xfc54363edd881c41ull};
    static constexpr uint64_t kInvertKey = 0x19b864e35058040eull;
    static constexpr uint64_t kSlotKeys[kSlots] = {
        0xd517e09d767b4023ull, 0x3e904641418723b7ull, 0x5b7d7a714a739abcull, 0xf9525b1987978e9bull,
        0xd437506f2b8fc14cull, 0x88dea7e6bead1de2ull, 0x36b8dce378e660d6ull, 0xeea6207b6156ababull,
        0x10c7acb853097ac8ull, 0x27b277bc2bc4dfddull, 0xa8aeb57ae5017908ull, 0xadb7416af0141f7dull,
        0x7d00cb8c9f59b9c7ull, 0xf43425b3c1f52dcfull, 0xec01252939c3aaa9ull, 0x8853f9d8c95d1e4cull,
        0xfecfc8a7945b9238ull, 0x0eac263d3dc4e8c8ull, 0xf9c11844e775c0caull, 0xfc005b82206020b7ull,
        0x3ab4f36fc9b9e54dull, 0x32f65bafbcbb56efull, 0xbdab7077ceffb3b2ull, 0x78288b08f637f149ull,
        0x3d43cfc65a0e1e6aull, 0xdc2f377447478665ull};
    // The look slots, editable only in the pad scheme.
    static constexpr uint32_t kFirstLookSlot = 8;
    static constexpr uint32_t kLookSlots = 4;

    CGMControls(IObject* pMenu, L ownId, CMenuLayer<L>* pParent);
    ~CGMControls() override = default;

    // A capture still waiting when the page is left is abandoned: the old binding stays.
    void OnLeave(int32_t next) override;

    bool IsDirty() const override;
    void Commit() override;
    void Revert() override;
    void RestoreDefaults() override;

    // Shows the other scheme; not an edit.
    void OnScheme();
    // Every row from the pending values of the scheme shown, the capture devices and the look rows' states.
    void RefreshRows();

    UI::ToggleTextData<2> m_schemes;
    UI::CUIToggleText m_scheme;
    UI::CUISlider m_sensitivities[2];
    UI::CUICheckbox m_invert;
    // One row per slot in slot order; slots 22 and 23 have no place in the list and keep their bindings.
    UI::CUIKeyBinding m_bindings[kSlots];

protected:
    void InitRows() override;
    void LoadRows() override { RefreshRows(); }
};

using CMMControls = CGMControls<MainMenuLayer>;
using CPMControls = CGMControls<PauseMenuLayer>;

}  // namespace App
