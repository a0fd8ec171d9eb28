#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/menu_notices.h"
#include "menu_test_env.h"

namespace {

class MenuNoticesTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_notices.Init();
    }

    // One scene frame as the overlay sees it: its update, then its draw.
    void SceneFrame()
    {
        m_log.push_back("frame");
        m_notices.Update();
        m_notices.RenderOverlay();
        if (m_notices.m_message.m_drawn != 0 && m_notices.IsShown()) {
            m_log.push_back("drawn");
        }
    }

    App::CMenuNotices m_notices;
    std::vector<std::string> m_log;
};

TEST_F(MenuNoticesTest, TimingOfTheCallbacksFollowsTheDuration)
{
    struct Case {
        float duration;
        int frames;
        std::vector<std::string> log;
    };
    SetDelta(0.5f);
    const Case cases[] = {
        // Presented once; the blocking step runs right after, then the expiry hides the overlay.
        {0.0f, 3, {"frame", "drawn", "frame", "each", "expired", "frame"}},
        // Expired in the first update: never drawn, the per-frame callback never runs.
        {-1.0f, 2, {"frame", "expired", "frame"}},
        // Every frame after the first presentation until the time has run out.
        {1.0f, 5, {"frame", "drawn", "frame", "each", "drawn", "frame", "each", "drawn", "frame", "each", "expired",
                   "frame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        m_log.clear();
        m_notices.Show(0x289ad2d3e6024637ull, c.duration, [&] { m_log.push_back("each"); },
                       [&] { m_log.push_back("expired"); });
        for (int i = 0; i < c.frames; ++i) {
            SceneFrame();
        }
        EXPECT_EQ(m_log, c.log);
        EXPECT_FALSE(m_notices.IsShown());
    }
}

}  // namespace
