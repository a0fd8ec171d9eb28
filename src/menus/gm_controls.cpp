/*
 * Lists the scheme, sensitivity, inversion and binding rows and keeps them in step with the
 * settings object. The rows' callbacks write each edit to the settings, and RefreshRows goes the
 * other way, filling the rows from the pending values of the active scheme. Changing the scheme
 * stores the choice first and then refreshes, so the same rows serve both schemes. Leaving the
 * page or changing the scheme cancels a waiting capture.
 */
#include "menus/gm_controls.h"

#include <vector>

#include "gameinfo/game_settings.h"
#include "menus/menu_widgets.h"
#include "menus/option_rows.h"
#include "platform/input.h"
#include "platform/input_controls.h"

namespace App {

namespace {

// Entry numbers for SetControls. Entries 1 and 2, between these, are the two sensitivities, which
// InitRows numbers as i + 1.
enum : uint32_t { kEntryScheme = 0, kEntryInvert = 3 };
// What a capture may take in each scheme: keys and mouse inputs, or pad buttons.
constexpr uint8_t kCaptureDevices[2] = {kCaptureKeys | kCaptureMouse, kCapturePad};
// The slots in list order, groups apart; 22 and 23 are not shown.
constexpr uint32_t kSlotGroups[][5] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14},
                                       {15, 16, 17}, {18, 19, 20, 21, 24}, {25}};
// Shorter groups are filled up with zeros in kSlotGroups, so the real lengths stand here; without
// them slot 0 would be listed again. They add up to 24, the 26 slots less the two not shown. A
// change to a group needs its length changed too.
constexpr uint32_t kGroupSizes[] = {4, 4, 4, 3, 3, 5, 1};

SettingsBinding ToSettings(INPUT_CAPTURE_DATA binding)
{
    return SettingsBinding{binding.m_kind, binding.m_code};
}

INPUT_CAPTURE_DATA ToCapture(const SettingsBinding& binding)
{
    return INPUT_CAPTURE_DATA{binding.m_device, binding.m_code};
}

}  // namespace

template <typename L>
CGMControls<L>::CGMControls(IObject* pMenu, L ownId, CMenuLayer<L>* pParent)
    : CGMOptionsPage<L>(pMenu, ownId, pParent, kTitleKey, {7.5f, 25.0f})
{
}

template <typename L>
void CGMControls<L>::InitRows()
{
    CGameSettings& settings = *this->m_settings;
    SetChoices(m_schemes, kSchemeChoices);
    SetUpToggle(m_scheme, kSchemeKey, &m_schemes, [this] { OnScheme(); });
    for (uint32_t i = 0; i < 2; ++i) {
        // The callback holds a reference to the settings object itself, not to this function's
        // local name, so it stays usable after InitRows returns.
        SetUpSlider(m_sensitivities[i], kSensitivityKeys[i], 0.5f, 10.0f, 1,
                    [&settings, entry = i + 1](float value) { settings.SetControls(entry, value); });
    }
    SetUpCheckbox(m_invert, kInvertKey,
                  [this, &settings] { settings.SetControls(kEntryInvert, m_invert.m_ticked != 0 ? 1.0f : 0.0f); });
    // Slots 22 and 23 are set up as well, though no group lists them, because RefreshRows and
    // OnLeave walk the whole array.
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        UI::CUIKeyBinding& row = m_bindings[slot];
        row.m_slot = static_cast<int32_t>(slot);
        row.m_captionKey = kSlotKeys[slot];
        row.m_frame.m_sprite.SetMaterial(kFrameReadStencilMaterial);
        // The row hands back its own m_slot as the changed slot; the second argument of SetBinding
        // picks the cell, 0 for primary and 1 for secondary.
        row.m_primaryChange = [&settings](int32_t changed, INPUT_CAPTURE_DATA binding) {
            settings.SetBinding(static_cast<uint32_t>(changed), 0, ToSettings(binding));
        };
        row.m_secondaryChange = [&settings](int32_t changed, INPUT_CAPTURE_DATA binding) {
            settings.SetBinding(static_cast<uint32_t>(changed), 1, ToSettings(binding));
        };
    }

    UI::CUIContainer& list = this->m_list;
    std::vector<UI::CUIOption*> rows = {&m_scheme,         &list.m_separator, &m_sensitivities[0],
                                        &m_sensitivities[1], &list.m_separator, &m_invert};
    for (size_t group = 0; group < std::size(kSlotGroups); ++group) {
        // Two gaps between the look settings and the bindings, one between binding groups.
        rows.push_back(&list.m_separator);
        if (group == 0) {
            rows.push_back(&list.m_separator);
        }
        for (uint32_t i = 0; i < kGroupSizes[group]; ++i) {
            rows.push_back(&m_bindings[kSlotGroups[group][i]]);
        }
    }
    AddFormRows(list, rows);
}

template <typename L>
void CGMControls<L>::RefreshRows()
{
    const CGameSettings& settings = *this->m_settings;
    m_scheme.m_index = settings.m_controls.m_pending.m_scheme;
    // Keeps a stored scheme number outside the list of choices from being used as an index by the
    // toggle.
    m_scheme.ClampIndex();
    const uint32_t scheme = settings.ActiveScheme();
    const ControlSettings& controls = settings.m_controls.m_pending;
    m_sensitivities[0].SetValue(controls.m_lookX[scheme]);
    m_sensitivities[1].SetValue(controls.m_lookY[scheme]);
    m_invert.m_ticked = controls.m_invertY[scheme];
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        UI::CUIKeyBinding& row = m_bindings[slot];
        row.m_captureDevices = kCaptureDevices[scheme];
        row.m_primaryBinding = ToCapture(settings.m_bindings.m_pending.At(scheme, slot, 0));
        row.m_secondaryBinding = ToCapture(settings.m_bindings.m_pending.At(scheme, slot, 1));
    }
    // Slots 8 to 11, the third group of the list.
    for (uint32_t slot = kFirstLookSlot; slot < kFirstLookSlot + kLookSlots; ++slot) {
        UI::CUIKeyBinding& row = m_bindings[slot];
        if (m_scheme.m_index == 0) {
            row.SetPartState(UI::kStateDisabled, UI::CUIKeyBinding::kAllParts);
        } else if (row.m_partStates[UI::CUIKeyBinding::kPartCaption] == UI::kStateDisabled) {
            // Only a disabled row goes back to idle. A refresh within the pad scheme thus leaves
            // the state of the other look rows alone.
            row.SetPartState(UI::kStateIdle, UI::CUIKeyBinding::kAllParts);
        }
    }
}

template <typename L>
void CGMControls<L>::OnScheme()
{
    // A capture armed in the other scheme would take the wrong kind of input.
    CInputControls::Get().CancelCapture();
    // Stored before the refresh, since RefreshRows takes the scheme from the settings and not from
    // the toggle.
    this->m_settings->SetControls(kEntryScheme, static_cast<float>(m_scheme.m_index));
    RefreshRows();
}

template <typename L>
void CGMControls<L>::OnLeave(int32_t /*next*/)
{
    for (UI::CUIKeyBinding& row : m_bindings) {
        // Cancels only when one of this page's rows is waiting, as the capture belongs to the
        // shared input controls.
        if (row.IsCapturing()) {
            CInputControls::Get().CancelCapture();
        }
    }
}

template <typename L>
bool CGMControls<L>::IsDirty() const
{
    // Scheme, sensitivities and inversion are counted apart from the bindings, so a change in
    // either makes the page dirty.
    return this->m_settings->m_controls.m_dirtyCount != 0 || this->m_settings->m_bindings.m_dirtyCount != 0;
}

template <typename L>
void CGMControls<L>::Commit()
{
    this->m_settings->CommitControls();
}

template <typename L>
void CGMControls<L>::Revert()
{
    this->m_settings->RevertControls();
}

template <typename L>
void CGMControls<L>::RestoreDefaults()
{
    this->m_settings->RestoreControlDefaults();
}

// The member bodies are in this source file, so both menu layers' versions must be instantiated
// here for other sources to link against them.
template class CGMControls<MainMenuLayer>;
template class CGMControls<PauseMenuLayer>;

}  // namespace App
