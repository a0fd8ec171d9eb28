/*
 * Wires the main menu's pages to their parents, maps page ids to page objects and turns two exit
 * ids into result codes for the owner. Pages only write m_targetPage; Update applies it on the
 * next frame through SwitchLayer, which finds the page object with GetLayer.
 */
#include "menus/main_menu.h"

namespace App {

// The base is constructed before the pages, so it may only store these addresses, not use them.
// The list order is the order in which Init, Load, OnResize and Release reach the pages. Confirm
// and Notice get the menu's shared request record in place of a parent.
CMainMenu::CMainMenu()
    : CMenu({&m_splash, &m_startScreen, &m_mainPage, &m_startGame, &m_newGame, &m_joinGame, &m_connecting,
             &m_addServer, &m_generalOptions, &m_videoOptions, &m_audioOptions, &m_gameplayOptions, &m_controls,
             &m_confirm, &m_notice},
            {0.0f, 0.0f, 0.0f, 1.0f}),
      m_splash(this), m_startScreen(this), m_mainPage(this, &m_startScreen), m_startGame(this, &m_mainPage),
      m_newGame(this, &m_startGame), m_joinGame(this, &m_mainPage), m_connecting(this, &m_joinGame),
      m_addServer(this, &m_joinGame), m_generalOptions(this, kMainGeneralOptions, &m_mainPage),
      m_videoOptions(this, kMainVideoOptions, &m_generalOptions),
      m_audioOptions(this, kMainAudioOptions, &m_generalOptions),
      m_gameplayOptions(this, kMainGameplayOptions, &m_generalOptions), m_controls(this, kMainControls, &m_generalOptions),
      m_confirm(this, kMainConfirm, &m_request), m_notice(this, kMainNotice, &m_request)
{
    m_defaultPage = kMainSplash;
}

bool CMainMenu::Update(int32_t* pResult)
{
    // The switch comes first, so a page chosen in the last frame is entered and updated in this
    // one.
    SwitchLayer();
    if (!UpdateLayer()) {
        return false;
    }
    // The target is still the exit id here and is not reset. Another Update would leave the
    // current page and find none for id 18 or 19.
    if (m_targetPage == kMainExitHost) {
        *pResult = kHostCode;
        return true;
    }
    if (m_targetPage == kMainExitJoin) {
        *pResult = kJoinCode;
        return true;
    }
    return false;
}

CMainMenu::Layer* CMainMenu::GetLayer(int32_t id)
{
    switch (id) {
    case kMainSplash:
        return &m_splash;
    case kMainStartScreen:
        return &m_startScreen;
    case kMainMainMenu:
        return &m_mainPage;
    case kMainStartGame:
        return &m_startGame;
    case kMainNewGame:
    case kMainEditGame:
        // This lookup has a side effect: asking for the other id changes the mode of a page
        // already on show. When switching from 5 to 6, OnLeave still sees the old mode and OnEnter
        // the new one.
        m_newGame.m_mode = id == kMainEditGame ? CMMNewGame::kModeEdit : CMMNewGame::kModeNew;
        return &m_newGame;
    case kMainJoinGame:
        return &m_joinGame;
    case kMainConnecting:
        return &m_connecting;
    case kMainAddServer:
    case kMainEditServer:
        m_addServer.m_mode = id == kMainEditServer ? CMMAddServer::kModeEdit : CMMAddServer::kModeAdd;
        return &m_addServer;
    case kMainGeneralOptions:
        return &m_generalOptions;
    case kMainVideoOptions:
        return &m_videoOptions;
    case kMainAudioOptions:
        return &m_audioOptions;
    case kMainGameplayOptions:
        return &m_gameplayOptions;
    case kMainControls:
        return &m_controls;
    case kMainConfirm:
        return &m_confirm;
    case kMainNotice:
        return &m_notice;
    default:
        return nullptr;
    }
}

}  // namespace App
