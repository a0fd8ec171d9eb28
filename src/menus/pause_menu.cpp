/*
 * Ties the pause pages to the game state. Open moves the game from playing to paused and Close
 * moves it back, each doing nothing from any other state. Update runs the current page and, when
 * it reports a change, picks out the two exit ids: resume is dealt with here, leave is passed to
 * the caller.
 */
#include "menus/pause_menu.h"

#include "game/game_info.h"
#include "menus/menu_sounds.h"

namespace App {

// The base is constructed before the page members, so the addresses it receives point to pages not
// yet built and its constructor must not use them. The option pages name their parent: general
// options leads back to the pause page, the other four to general options. Confirm and Notice
// share m_request.
CPauseMenu::CPauseMenu()
    : CMenu({&m_pausePage, &m_generalOptions, &m_videoOptions, &m_audioOptions, &m_gameplayOptions, &m_controls,
             &m_confirm, &m_notice, &m_signalLost},
            {0.0f, 0.0f, 0.0f, 0.975f}),
      m_pausePage(this), m_generalOptions(this, kPauseGeneralOptions, &m_pausePage),
      m_videoOptions(this, kPauseVideoOptions, &m_generalOptions),
      m_audioOptions(this, kPauseAudioOptions, &m_generalOptions),
      m_gameplayOptions(this, kPauseGameplayOptions, &m_generalOptions),
      m_controls(this, kPauseControls, &m_generalOptions),
      m_confirm(this, kPauseConfirm, &m_request), m_notice(this, kPauseNotice, &m_request), m_signalLost(this)
{
    m_defaultPage = kPausePage;
}

bool CPauseMenu::Open(int32_t id)
{
    CGameState& state = CGameInfo::Get().m_gameState;
    if (state.m_state != CGameState::kPlaying) {
        return false;
    }
    // The state is set before ApplyState, which takes no argument and has to find the new value in
    // place.
    state.m_state = CGameState::kPaused;
    state.ApplyState();
    PlaySelectSound();
    return CMenu::Open(id);
}

void CPauseMenu::Close()
{
    CGameState& state = CGameInfo::Get().m_gameState;
    if (state.m_state != CGameState::kPaused) {
        return;
    }
    state.m_state = CGameState::kPlaying;
    state.ApplyState();
    m_active = 0;
}

bool CPauseMenu::Update(int32_t* pResult)
{
    SwitchLayer();
    if (!UpdateLayer()) {
        return false;
    }
    // Resume is consumed here, so the caller sees false just as on an ordinary frame.
    if (m_targetPage == kPauseExitResume) {
        Close();
        return false;
    }
    // The game stays paused on this path; pResult is written only here.
    if (m_targetPage == kPauseExitLeave) {
        *pResult = kLeaveResult;
        return true;
    }
    return false;
}

CPauseMenu::Layer* CPauseMenu::GetLayer(int32_t id)
{
    switch (id) {
    case kPausePage:
        return &m_pausePage;
    case kPauseGeneralOptions:
        return &m_generalOptions;
    case kPauseVideoOptions:
        return &m_videoOptions;
    case kPauseAudioOptions:
        return &m_audioOptions;
    case kPauseGameplayOptions:
        return &m_gameplayOptions;
    case kPauseControls:
        return &m_controls;
    case kPauseConfirm:
        return &m_confirm;
    case kPauseNotice:
        return &m_notice;
    case kPauseSignalLost:
        return &m_signalLost;
    // kPauseNone and the two exit ids have no page and end up here.
    default:
        return nullptr;
    }
}

}  // namespace App
