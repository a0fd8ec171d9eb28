/*
 * Runs the loading screen and the pause menu frame by frame against a fixture that stands in for
 * the game. The fixture answers the menus' questions from its own fields: job counters, whether
 * the pawn lives, and a count of respawns. Tests change those fields or send keys and clicks, then
 * compare the page shown, the active flag and the state in the shared CGameInfo. The pause menu
 * moves that state between playing and paused as it opens and closes.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/game_info.h"
#include "menus/loading_screen.h"
#include "menus/menu_notices.h"
#include "menus/pause_menu.h"
#include "menu_test_env.h"
#include "ui/ui_resources.h"

namespace {

using App::CGameState;

class GameMenusTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_loading.Init();
        m_pause.Init();
        m_pause.Load();
        // The callbacks capture this and read the fields at each call, so a test can change
        // m_alive or m_counters between frames and the next question gets the new value.
        m_pause.m_signalLost.m_isPawnAlive = [this] { return m_alive; };
        m_pause.m_signalLost.m_respawnPawn = [this] { ++m_respawns; };
        m_loading.m_progress.m_readCounters = [this] { return m_counters; };
    }
    void TearDown() override
    {
        m_pause.Release();
        MenuTest::TearDown();
    }

    static int32_t State() { return App::CGameInfo::Get().m_gameState.m_state; }
    // The loading screen's frame as the game layer runs it: the switch, then the page.
    bool LoadingFrame()
    {
        bool reported = false;
        Frame([&] {
            m_loading.SwitchLayer();
            reported = m_loading.UpdateLayer();
            m_loading.Render();
            UI::CUIResources::Get().RenderBatches();
        });
        return reported;
    }
    std::u16string Shown() const
    {
        const App::CLSProgress& page = m_loading.m_progress;
        return page.m_percent == 0.0f ? std::u16string(page.m_waitingText.m_text) + std::u16string(page.m_dots, u'.')
                                      : std::u16string();
    }

    App::CLoadingScreen m_loading;
    App::CPauseMenu m_pause;
    App::LoadCounters m_counters;
    bool m_alive = true;
    int m_respawns = 0;
};

TEST_F(GameMenusTest, TheLoadingScreenWaitsWithDotsThenCountsAndEndsWithTheLastJob)
{
    m_loading.Open(0);
    SetDelta(0.5f);
    std::u16string dots;
    // At 0.5 s a frame a dot count lasts two frames: frames 1 and 2 show none, 3 and 4 one, 7 and
    // 8 three, and 9 and 10 none again.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(LoadingFrame());
        dots.push_back(static_cast<char16_t>(u'0' + m_loading.m_progress.m_dots));
    }
    // A new dot every second, none again after three.
    EXPECT_EQ(dots, u"0011223300");
    // The first counter is the work left and the second the total: 6 of 12 makes 50 percent, and 0
    // of 12 ends the loading in that same frame.
    m_counters = {6, 12};
    EXPECT_FALSE(LoadingFrame());
    EXPECT_FLOAT_EQ(m_loading.m_progress.m_percent, 50.0f);
    m_counters = {0, 12};
    EXPECT_TRUE(LoadingFrame());
    EXPECT_EQ(m_loading.m_targetPage, App::kLoadingDone);
}

TEST_F(GameMenusTest, ThePauseMenuOpensOnlyWhilePlayingAndResumesOnBack)
{
    // Refused from the inventory: Open answers false and leaves the menu inactive.
    App::CGameInfo::Get().m_gameState.m_state = CGameState::kInventory;
    EXPECT_FALSE(m_pause.Open(0));
    EXPECT_EQ(m_pause.m_active, 0);
    App::CGameInfo::Get().m_gameState.m_state = CGameState::kPlaying;
    m_pause.Open(0);
    EXPECT_EQ(State(), CGameState::kPaused);
    EXPECT_EQ(m_pause.m_currentPageId, App::kPausePage);
    Tap(m_pause, MenusTest::kKeyEscape);
    EXPECT_EQ(State(), CGameState::kPlaying);
    EXPECT_EQ(m_pause.m_active, 0);
    // Closing while not paused changes nothing, not even the active flag.
    m_pause.m_active = 1;
    m_pause.Close();
    EXPECT_EQ(m_pause.m_active, 1);
}

TEST_F(GameMenusTest, LeavingAsksFirstAndNoOrBackReturnsToThePausePage)
{
    m_pause.Open(0);
    Click(m_pause, m_pause.m_pausePage.m_leave);
    ASSERT_EQ(m_pause.m_currentPageId, App::kPauseConfirm);
    Tap(m_pause, MenusTest::kKeyEscape);
    EXPECT_EQ(m_pause.m_currentPageId, App::kPausePage);
    Click(m_pause, m_pause.m_pausePage.m_leave);
    int32_t result = 0;
    EXPECT_TRUE(Click(m_pause, m_pause.m_confirm.m_yes, &result));
    EXPECT_EQ(result, App::CPauseMenu::kLeaveResult);
    // The leaving notice was presented once and is gone again.
    const App::CMenuNotices& notices = App::CMenuNotices::Get();
    EXPECT_EQ(notices.m_message.m_label.m_textKey, App::CPMPauseMenu::kLeavingKey);
    EXPECT_EQ(notices.m_message.m_drawn, 1);
    EXPECT_FALSE(notices.IsShown());
    m_pause.Close();
}

TEST_F(GameMenusTest, TheSignalLostPageRespawnsOnClickAndClosesItselfOnceThePawnLives)
{
    m_alive = false;
    m_pause.Open(App::kPauseSignalLost);
    StepFrames(m_pause, 3);
    EXPECT_EQ(m_pause.m_active, 1);
    Tap(m_pause, MenusTest::kKeyEscape);
    EXPECT_EQ(m_pause.m_active, 1);
    // The respawn callback only counts and m_alive stays false, so it is the click itself that
    // closes the menu here, not the pawn's return.
    Click(m_pause, m_pause.m_signalLost.m_respawn);
    EXPECT_EQ(m_respawns, 1);
    EXPECT_EQ(m_pause.m_active, 0);
    EXPECT_EQ(State(), CGameState::kPlaying);
    // Opened while the pawn already lives, it closes in its first update, respawning once more on the way.
    m_alive = true;
    m_pause.Open(App::kPauseSignalLost);
    Step(m_pause);
    EXPECT_EQ(m_pause.m_active, 0);
    // One respawn from the click above and one from this update.
    EXPECT_EQ(m_respawns, 2);
}

}  // namespace
