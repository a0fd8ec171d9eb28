/*
 * Connects the gameplay rows to the gameplay section of the settings. InitRows builds the slider
 * and three checkboxes with callbacks that write each change to the settings, LoadRows copies the
 * pending values back into the rows, and the remaining overrides forward to the settings object.
 * The base page decides when these run: rows are built in Init, loaded on entry, and committed or
 * reverted from its buttons and questions.
 */
#include "menus/gm_gameplay_options.h"

#include "gameinfo/game_settings.h"
#include "menus/menu_widgets.h"
#include "menus/option_rows.h"

namespace App {

template <typename L>
CGMGameplayOptions<L>::CGMGameplayOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent)
    : CGMOptionsPage<L>(pMenu, ownId, pParent, kTitleKey, {7.5f, 10.0f})
{
}

template <typename L>
void CGMGameplayOptions<L>::InitRows()
{
    // In whole degrees, stored as a float.
    SetUpSlider(m_fieldOfView, kFieldOfViewKey, 50.0f, 125.0f, 0,
                [this](float degrees) { this->m_settings->SetFieldOfView(degrees); });
    // The captured entry is one more than the array index, so the last switch (i = 2) writes entry
    // 3. Captured by value, it stays right after the loop ends.
    for (uint32_t i = 0; i < 3; ++i) {
        UI::CUICheckbox& row = m_switches[i];
        SetUpCheckbox(row, kSwitchKeys[i], [this, &row, entry = i + 1] {
            this->m_settings->SetGameplay(entry, row.m_ticked);
        });
    }
    UI::CUIOption* const rows[] = {&m_fieldOfView, &m_switches[0], &m_switches[1], &m_switches[2]};
    AddFormRows(this->m_list, rows);
}

template <typename L>
void CGMGameplayOptions<L>::LoadRows()
{
    // The ticks are assigned directly, so no callback writes them back. Their order must match
    // kSwitchKeys, or a caption would show another switch's value.
    const GameplaySettings& pending = this->m_settings->m_gameplay.m_pending;
    m_fieldOfView.SetValue(pending.m_fieldOfView);
    m_switches[0].m_ticked = pending.m_crosshair;
    m_switches[1].m_ticked = pending.m_nameTags;
    m_switches[2].m_ticked = pending.m_hideAddresses;
}

template <typename L>
bool CGMGameplayOptions<L>::IsDirty() const
{
    return this->m_settings->m_gameplay.m_dirtyCount != 0;
}

template <typename L>
void CGMGameplayOptions<L>::Commit()
{
    this->m_settings->CommitGameplay();
}

template <typename L>
void CGMGameplayOptions<L>::Revert()
{
    this->m_settings->RevertGameplay();
}

template <typename L>
void CGMGameplayOptions<L>::RestoreDefaults()
{
    this->m_settings->RestoreGameplayDefaults();
}

template class CGMGameplayOptions<MainMenuLayer>;
template class CGMGameplayOptions<PauseMenuLayer>;

}  // namespace App
