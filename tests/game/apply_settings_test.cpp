/*
 * Checks how stored settings reach the window, the graphics backend, the frame clock and the
 * world. The fixture puts fakes into the global service locator before a test and empties it
 * afterwards; the Apply functions find them there, and the tests read back what the fakes
 * recorded. The frame clock and the game info are process-wide too, so what is set in them
 * outlives a test unless it is cleared.
 */
#include <gtest/gtest.h>

#include "core/frame_context.h"
#include "game/apply_settings.h"
#include "game/game_info.h"
#include "platform/service_locator.h"
#include "support/temp_folder.h"
#include "game/fake_display.h"
#include "support/fake_platform.h"

namespace {

using App::CGameSettings;
using App::ClientSize;

class ApplySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_platform.m_panel = &m_panel;
        App::CServiceLocator::Get().m_platform = &m_platform;
        App::CServiceLocator::Get().m_graphics = &m_graphics;
    }
    void TearDown() override
    {
        App::CServiceLocator::Get().m_platform = nullptr;
        App::CServiceLocator::Get().m_graphics = nullptr;
        // The view distance test installs a callback that captures its own locals by reference, so
        // it must not outlive that test.
        App::CGameInfo::Get().m_applyViewDistance = nullptr;
    }

    // Declared before the settings, whose initializer takes a path from it.
    TestSupport::CTempFolder m_folder;
    CGameSettings m_settings{m_folder.Wide("settings")};
    TestSupport::CFakePlatform m_platform;
    TestGame::CRecordingPanel m_panel;
    TestGame::CCountingGraphics m_graphics;
};

TEST_F(ApplySettingsTest, ResolutionEntriesChooseFromTheirListOrFallBackTo1280x720)
{
    struct Case {
        uint8_t list;
        uint8_t index;
        ClientSize size;
    };
    const Case cases[] = {
        {0, 5, {1920, 1080}}, {1, 2, {1280, 800}},  {2, 6, {1280, 1024}},
        {2, 7, {1280, 720}},  {1, 200, {1280, 720}}, {3, 0, {1280, 720}},
    };
    for (const Case& c : cases) {
        App::GeneralSettings general;
        general.m_resolutionList = c.list;
        // List 3 has no slot in m_resolution, so only the list number is set and the expected size
        // is the fallback.
        if (c.list < 3) {
            general.m_resolution[c.list] = c.index;
        }
        EXPECT_EQ(App::ChosenResolution(general), c.size) << int(c.list) << " " << int(c.index);
    }
}

TEST_F(ApplySettingsTest, DisplaySettingsSetVerticalSyncTheCapAndTheWindow)
{
    struct Case {
        const char* what;
        std::function<void(CGameSettings&)> edit;
        uint32_t syncInterval;
        float targetRate;
        std::vector<std::string> panel;
    };
    const std::vector<Case> cases = {
        {"defaults: a resizable window keeps its size", [](CGameSettings&) {}, 1, 0.0f,
         {"style 1", "mode 0 monitor 0"}},
        {"no vertical sync: the stored cap", [](CGameSettings& s) { s.SetGeneral(7, 0); }, 0, 300.0f,
         {"style 1", "mode 0 monitor 0"}},
        {"windowed at a chosen size",
         [](CGameSettings& s) {
             // Entry 3 picks list 1 and entry 5 is that list's index, so index 2 gives 1280x800;
             // entry 4 would belong to list 0.
             s.SetGeneral(0, 0);
             s.SetGeneralBool(3, 1);
             s.SetGeneralBool(5, 2);
         },
         1, 0.0f, {"style 0", "mode 0 1280x800 monitor 0"}},
        {"borderless on a monitor",
         [](CGameSettings& s) {
             s.SetGeneral(0, 0);
             s.SetGeneralBool(1, 1);
             s.SetGeneralBool(2, 2);
         },
         1, 0.0f, {"style 0", "mode 1 1280x720 monitor 2"}},
        {"an unknown display mode changes nothing more",
         [](CGameSettings& s) {
             // The style is applied even though the mode is unknown, so it is still logged for
             // mode 5.
             s.SetGeneral(0, 0);
             s.SetGeneralBool(1, 5);
         },
         1, 0.0f, {"style 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSettings settings(m_folder.Wide("settings"));
        c.edit(settings);
        m_panel.m_log.clear();
        // No case expects 7, so a call that leaves the interval alone is noticed.
        m_graphics.m_syncInterval = 7;
        App::ApplyDisplaySettings(settings);
        EXPECT_EQ(m_graphics.m_syncInterval, c.syncInterval);
        EXPECT_EQ(App::CFrameContext::Get().m_frameClock.m_targetRate, c.targetRate);
        EXPECT_EQ(m_panel.m_log, c.panel);
    }
}

TEST_F(ApplySettingsTest, ViewSettingsHandThePendingDistanceToTheWorldAndWaitForTheGpu)
{
    App::ApplyViewSettings(m_settings);
    EXPECT_EQ(m_settings.m_viewDistance, 0u);  // no world: nothing to apply
    EXPECT_EQ(m_graphics.m_waits, 1);

    uint32_t asked = 0;
    App::CGameInfo::Get().m_applyViewDistance = [&](uint32_t requested) {
        asked = requested;
        return std::min(requested, 6u);
    };
    // 12 is asked for, the callback grants 6, and the granted value is what the settings must
    // keep.
    m_settings.SetVideoValue(3, 12);
    App::ApplyViewSettings(m_settings);
    EXPECT_EQ(asked, 12u);
    EXPECT_EQ(m_settings.m_viewDistance, 6u);
    EXPECT_EQ(m_graphics.m_waits, 2);
}

}  // namespace
