#pragma once
// The pause menu over a running game: the pause page, the option pages, the Confirm and Notice pages and the
// signal-lost page, over a dimming quad. Opening it pauses the game (state 6: input leaves the player controller and
// the cursor is freed) and only while the game is playing; resuming returns to state 0. It handles its resume exit
// itself and reports the leave exit to the game layer. Main thread.

#include <cstdint>

#include "menus/gm_audio_options.h"
#include "menus/gm_confirm.h"
#include "menus/gm_controls.h"
#include "menus/gm_gameplay_options.h"
#include "menus/gm_general_options.h"
#include "menus/gm_notice.h"
#include "menus/gm_video_options.h"
#include "menus/menu.h"
#include "menus/pause_menu_layer.h"
#include "menus/pm_pause_menu.h"
#include "menus/pm_signal_lost.h"

namespace App {

using CPMConfirm = CGMConfirm<PauseMenuLayer>;
using CPMNotice = CGMNotice<PauseMenuLayer>;

class CPauseMenu final : public CMenu<PauseMenuLayer> {
public:
    // The result reported for the leave exit.
    static constexpr int32_t kLeaveResult = 1;

    // Its pages over a quad that dims the game to black at alpha 0.975.
    CPauseMenu();
    ~CPauseMenu() override = default;

    // Only while playing: the game pauses, the select sound plays and the page is opened.
    bool Open(int32_t id) override;
    // Only while paused: back to playing, inactive.
    void Close() override;
    // The frame: the resume exit returns to playing; the leave exit is reported with result 1.
    bool Update(int32_t* pResult) override;
    Layer* GetLayer(int32_t id) override;

    CPMPauseMenu m_pausePage;
    CPMGeneralOptions m_generalOptions;
    CPMVideoOptions m_videoOptions;
    CPMAudioOptions m_audioOptions;
    CPMGameplayOptions m_gameplayOptions;
    CPMControls m_controls;
    CPMConfirm m_confirm;
    CPMNotice m_notice;
    CPMSignalLost m_signalLost;
};

}  // namespace App
