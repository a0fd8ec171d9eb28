#include <gtest/gtest.h>

#include "menus/main_menu.h"
#include "menu_test_env.h"

namespace {

class MainMenuTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_menu.Init();
        m_menu.Load();
    }
    void TearDown() override
    {
        m_menu.Release();
        MenuTest::TearDown();
    }

    App::CMainMenu m_menu;
};

TEST_F(MainMenuTest, TheSplashLeavesAtItsFirstQuarterTurnWhenNoSoundPlaysOrAtOnceOnAnEarlyClick)
{
    SetDelta(0.01f);
    m_menu.Open(0);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainSplash);
    int frames = 0;
    while (m_menu.m_currentPageId == App::kMainSplash && frames < 2000) {
        Step(m_menu);
        ++frames;
    }
    // rate × T³ / (3 × duration²) reaches a quarter turn after about 2.28 s.
    EXPECT_NEAR(frames * 0.01f, 2.28f, 0.03f);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);

    m_menu.Open(App::kMainSplash);
    Button(App::kMouseLeft, true);
    Step(m_menu);
    Button(App::kMouseLeft, false);
    Step(m_menu);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);
}

TEST_F(MainMenuTest, TheStartScreenWantsANewPressAndBackLeadsFromTheMainPageToIt)
{
    m_menu.Open(App::kMainStartScreen);
    Key('A', true);
    Step(m_menu);
    Step(m_menu);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainMainMenu);
    // A key still held when the main page is shown does nothing there, and the prompt's alpha stays in range.
    Step(m_menu);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainMainMenu);
    Key('A', false);
    EXPECT_GE(m_menu.m_startScreen.m_prompt.m_style.a, 0.5f);
    Tap(m_menu, MenusTest::kKeyEscape);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);
}

TEST_F(MainMenuTest, MainPageButtonsLeadToTheirPagesAndQuitNoComesBack)
{
    struct Case {
        const UI::CUIButton* button;
        int32_t page;
    };
    const Case cases[] = {{&m_menu.m_mainPage.m_start, App::kMainStartGame},
                          {&m_menu.m_mainPage.m_join, App::kMainJoinGame},
                          {&m_menu.m_mainPage.m_options, App::kMainGeneralOptions},
                          {&m_menu.m_mainPage.m_quit, App::kMainConfirm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        m_menu.Open(App::kMainMainMenu);
        Click(m_menu, *c.button);
        EXPECT_EQ(m_menu.m_currentPageId, c.page);
    }
    // On the quit question, No goes back to the main page with its buttons idle.
    Click(m_menu, m_menu.m_confirm.m_no);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainMainMenu);
    EXPECT_EQ(m_menu.m_mainPage.m_quit.m_state, UI::kStateIdle);
    // The general options page leads back with the back action.
    m_menu.Open(App::kMainGeneralOptions);
    Tap(m_menu, MenusTest::kKeyEscape);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainMainMenu);
}

TEST_F(MainMenuTest, PagesServingTwoIdsTakeTheirModeBeforeTheyAreEntered)
{
    m_menu.Open(App::kMainNewGame);
    EXPECT_EQ(m_menu.m_newGame.m_mode, App::CMMNewGame::kModeNew);
    EXPECT_EQ(m_menu.m_newGame.m_title.m_textKey, App::CMMNewGame::kTitleNewKey);
    m_menu.m_targetPage = App::kMainEditGame;
    Step(m_menu);
    EXPECT_EQ(m_menu.m_newGame.m_mode, App::CMMNewGame::kModeEdit);
    EXPECT_EQ(m_menu.m_newGame.m_title.m_textKey, App::CMMNewGame::kTitleEditKey);
    m_menu.Open(App::kMainEditServer);
    EXPECT_EQ(m_menu.m_addServer.m_mode, App::CMMAddServer::kModeEdit);
    EXPECT_EQ(m_menu.m_addServer.m_currentPassword.m_hidden, 0);
    m_menu.Open(App::kMainAddServer);
    EXPECT_EQ(m_menu.m_addServer.m_currentPassword.m_hidden, 1);
}

}  // namespace
