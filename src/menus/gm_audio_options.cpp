/*
 * Builds the audio page's rows and ties them to the settings object, which holds the values.
 * Callbacks send each change to SetAudio, LoadRows copies the pending values back into the rows,
 * and the dirty, commit, revert and default calls are passed straight on. OnMute serves both as
 * the box's callback and as the last step of loading.
 */
#include "menus/gm_audio_options.h"

#include "gameinfo/game_settings.h"
#include "menus/menu_widgets.h"
#include "menus/option_rows.h"

namespace App {

template <typename L>
CGMAudioOptions<L>::CGMAudioOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent)
    : CGMOptionsPage<L>(pMenu, ownId, pParent, kTitleKey, {5.0f, 10.0f})
{
}

template <typename L>
void CGMAudioOptions<L>::InitRows()
{
    SetUpCheckbox(m_mute, kMuteKey, [this] { OnMute(); });
    for (uint32_t i = 0; i < 5; ++i) {
        // Entry 0 of SetAudio is the mute box, so slider i writes entry i + 1: the master is 1 and
        // the last category 5.
        SetUpSlider(m_volumes[i], kVolumeKeys[i], 0.0f, 1.0f, 2,
                    [this, entry = i + 1](float value) { this->m_settings->SetAudio(entry, value); });
    }
    UI::CUIContainer& list = this->m_list;
    UI::CUIOption* const rows[] = {&m_mute,       &list.m_separator, &m_volumes[0], &list.m_separator,
                                   &m_volumes[1], &m_volumes[2],     &m_volumes[3], &m_volumes[4]};
    AddFormRows(list, rows);
}

template <typename L>
void CGMAudioOptions<L>::LoadRows()
{
    const AudioSettings& pending = this->m_settings->m_audio.m_pending;
    m_mute.m_ticked = pending.m_mute;
    m_volumes[0].SetValue(pending.m_master);
    for (uint32_t i = 0; i < 4; ++i) {
        m_volumes[i + 1].SetValue(pending.m_category[i]);
    }
    // Must follow the box's loading: it lights or darkens the sliders by m_ticked.
    OnMute();
}

template <typename L>
void CGMAudioOptions<L>::OnMute()
{
    this->m_settings->SetAudio(0, m_mute.m_ticked != 0 ? 1.0f : 0.0f);
    for (UI::CUISlider& volume : m_volumes) {
        EnableSlider(volume, m_mute.m_ticked == 0);
    }
}

template <typename L>
bool CGMAudioOptions<L>::IsDirty() const
{
    return this->m_settings->m_audio.m_dirtyCount != 0;
}

template <typename L>
void CGMAudioOptions<L>::Commit()
{
    this->m_settings->CommitAudio();
}

template <typename L>
void CGMAudioOptions<L>::Revert()
{
    this->m_settings->RevertAudio();
}

template <typename L>
void CGMAudioOptions<L>::RestoreDefaults()
{
    this->m_settings->RestoreAudioDefaults();
}

template class CGMAudioOptions<MainMenuLayer>;
template class CGMAudioOptions<PauseMenuLayer>;

}  // namespace App
