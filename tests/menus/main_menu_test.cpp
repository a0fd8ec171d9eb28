#include <gtest/gtest.h>

#include <optional>

#include "audio/audio_source.h"
#include "audio/baked_sounds.h"
#include "audio/recording_audio_device.h"
#include "game/game_info.h"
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

TEST_F(MainMenuTest, WithoutAnAudioDeviceTheSplashLeavesAtItsFirstQuarterTurnOrAtOnceOnAnEarlyClick)
{
    SetDelta(0.01f);
    m_menu.Open(0);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainSplash);
    int frames = 0;
    while (m_menu.m_currentPageId == App::kMainSplash && frames < 2000) {
        Step(m_menu);
        ++frames;
    }
    // rate × T³ / (3 × duration²) reaches a quarter turn after about 2.28 s; the sound that starts there has no
    // voice to play on, so it has ended at once.
    EXPECT_NEAR(frames * 0.01f, 2.28f, 0.03f);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);

    m_menu.Open(App::kMainSplash);
    Button(App::kMouseLeft, true);
    Step(m_menu);
    Button(App::kMouseLeft, false);
    Step(m_menu);
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);
}

// The splash with a sound device: its source plays on a recording voice that the test lets finish.
class SplashSound : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_savedVolumes = App::CGameInfo::Get().m_settings.m_audio.m_pending;
        m_audio.emplace();
        m_menu.Init();
        m_menu.Load();
        SetDelta(0.01f);
    }
    void TearDown() override
    {
        m_menu.Release();
        m_audio.reset();
        TestAudio::SetPendingVolumes(m_savedVolumes);
        MenuTest::TearDown();
    }
    TestAudio::CRecordingVoice* Voice() const
    {
        return static_cast<TestAudio::CRecordingVoice*>(m_menu.m_splash.m_sound->CurrentVoice());
    }
    // Frames of the splash page until the test's condition holds or the page is left; answers the frames run.
    int StepUntil(const std::function<bool()>& condition)
    {
        int frames = 0;
        while (m_menu.m_currentPageId == App::kMainSplash && !condition() && frames < 2000) {
            Step(m_menu);
            ++frames;
        }
        return frames;
    }

    App::AudioSettings m_savedVolumes;
    std::optional<TestAudio::CRecordingAudio> m_audio;
    App::CMainMenu m_menu;
};

TEST_F(SplashSound, TheSoundStartsAtTheFirstQuarterTurnAndThePageLeavesWhenItEndsOrFadesOrAtTenSeconds)
{
    enum class End { kPlayedOut, kClick, kNoInput };
    struct Case {
        const char* name;
        bool muted;
        End end;
    };
    const Case cases[] = {
        {"played to its end", false, End::kPlayedOut},
        {"muted, played to its end", true, End::kPlayedOut},
        {"faded out by a click", false, End::kClick},
        {"still playing at ten seconds", false, End::kNoInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App::AudioSettings volumes;
        volumes.m_mute = c.muted ? 1 : 0;
        volumes.m_master = 0.8f;
        volumes.m_category[2] = 0.5f;
        TestAudio::SetPendingVolumes(volumes);
        m_menu.Open(App::kMainSplash);
        ASSERT_NE(Voice(), nullptr);
        const int started = StepUntil([&] { return Voice()->BuffersQueued() > 0; });
        EXPECT_NEAR(started * 0.01f, 2.28f, 0.03f);
        ASSERT_EQ(m_menu.m_currentPageId, App::kMainSplash);
        // Master x interface volume x 0.75, and 0 while muted: a muted splash still plays to its end.
        EXPECT_FLOAT_EQ(Voice()->Volume(), c.muted ? 0.0f : 0.8f * 0.5f * 0.75f);
        StepFrames(m_menu, 100);
        EXPECT_EQ(m_menu.m_currentPageId, App::kMainSplash);

        switch (c.end) {
        case End::kPlayedOut:
            Voice()->FinishBuffer();
            StepFrames(m_menu, 2);  // the page asks to leave, the menu switches in the next frame
            EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);
            break;
        case End::kClick: {
            // Rate 20: silent 0.05 s after the click is seen, halted in the frame after, and the page leaves.
            Button(App::kMouseLeft, true);
            const int faded = StepUntil([] { return false; });
            Button(App::kMouseLeft, false);
            EXPECT_LE(faded * 0.01f, 0.1f);
            EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);
            EXPECT_EQ(Voice()->BuffersQueued(), 0u);
            EXPECT_FLOAT_EQ(Voice()->Volume(), 0.0f);
            break;
        }
        case End::kNoInput: {
            const int more = StepUntil([] { return false; });
            EXPECT_NEAR((started + 100 + more) * 0.01f, 10.0f, 0.03f);
            EXPECT_EQ(m_menu.m_currentPageId, App::kMainStartScreen);
            // The page does not wait for the sound, which plays on.
            EXPECT_EQ(Voice()->BuffersQueued(), 1u);
            Voice()->FinishBuffer();
            break;
        }
        }
    }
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
