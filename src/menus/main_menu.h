#pragma once
// The main menu: everything a player sees before a world is played or joined, from the splash to the option pages.
// It reports two exits, hosting the world selected on the start-game page (18) and joining the server selected on
// the join-game page (19), which the menu layer turns into the scene codes 2 and 4. The new-game and add-server
// pages serve two ids each; answering for either id sets the page's mode before the page is entered.
// Main thread.

#include <cstdint>

#include "menus/gm_audio_options.h"
#include "menus/gm_confirm.h"
#include "menus/gm_controls.h"
#include "menus/gm_gameplay_options.h"
#include "menus/gm_general_options.h"
#include "menus/gm_notice.h"
#include "menus/gm_video_options.h"
#include "menus/main_menu_layer.h"
#include "menus/menu.h"
#include "menus/mm_add_server.h"
#include "menus/mm_connecting.h"
#include "menus/mm_join_game.h"
#include "menus/mm_main_menu.h"
#include "menus/mm_new_game.h"
#include "menus/mm_splash_screen.h"
#include "menus/mm_start_game.h"
#include "menus/mm_start_screen.h"

namespace App {

using CMMConfirm = CGMConfirm<MainMenuLayer>;
using CMMNotice = CGMNotice<MainMenuLayer>;

class CMainMenu final : public CMenu<MainMenuLayer> {
public:
    // The scene codes of the two exits.
    static constexpr int32_t kHostCode = 2;
    static constexpr int32_t kJoinCode = 4;

    // Every page in id order, over an opaque black quad.
    CMainMenu();
    ~CMainMenu() override = default;

    // The frame: the switch, the current page, and the exits 18 (result 2) and 19 (result 4).
    bool Update(int32_t* pResult) override;
    Layer* GetLayer(int32_t id) override;

    CMMSplashScreen m_splash;
    CMMStartScreen m_startScreen;
    CMMMainMenu m_mainPage;
    CMMStartGame m_startGame;
    CMMNewGame m_newGame;
    CMMJoinGame m_joinGame;
    CMMConnecting m_connecting;
    CMMAddServer m_addServer;
    CMMGeneralOptions m_generalOptions;
    CMMVideoOptions m_videoOptions;
    CMMAudioOptions m_audioOptions;
    CMMGameplayOptions m_gameplayOptions;
    CMMControls m_controls;
    CMMConfirm m_confirm;
    CMMNotice m_notice;
};

}  // namespace App
