// The general options page changing the real window: under a virtual X display of its own (the test starts itself
// again under xvfb-run), a framed window of a chosen resolution, then a borderless one over the monitor, then a
// resizable one, each applied from the page and read back from SDL.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "menus/main_menu.h"
#include "menu_test_env.h"
#include "platform/panel_sdl.h"
#include "platform/platform_sdl.h"
#include "platform/service_locator.h"
#include "support/game_process.h"

namespace {

using namespace std::chrono_literals;

// Set in the environment of the run that xvfb-run starts.
constexpr const char* kInsideXvfb = "ORRIVANE_DISPLAY_TEST_INSIDE_XVFB";
constexpr const char* kTestName = "DisplayOptionsTest.AppliedWindowChoicesReachTheRealWindow";
// An upper bound for the X server's answers on a loaded machine, not a timing check.
constexpr auto kSettleLimit = 10s;

// Runs this same test under xvfb-run, with SDL's X11 driver in place of the dummy one the outer run may have been
// given; its exit status, or -1 when it could not start or did not end in time. What it prints goes to the log.
int RunUnderXvfb(const std::filesystem::path& log)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    TestSupport::CChildProcess run;
    if (!run.Start({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", self, std::string("--gtest_filter=") + kTestName},
                   {"SDL_VIDEODRIVER=x11", std::string(kInsideXvfb) + "=1"}, log)) {
        return -1;
    }
    return run.Wait(300s);
}

class DisplayOptionsTest : public MenusTest::MenuTest {
protected:
    // Pumps the window's messages until SDL reports the size, or the limit passes.
    bool WaitForSize(SDL_Window* window, int width, int height)
    {
        const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
        int w = 0;
        int h = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            int32_t exitCode = 0;
            m_sdl.PumpMessages(exitCode);
            SDL_GetWindowSize(window, &w, &h);
            if (w == width && h == height) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the window is " << w << " x " << h << ", not " << width << " x " << height;
        return false;
    }
    void ClickRow(App::CMenuBase& menu, const UI::CUIOption& row)
    {
        MoveTo(row.m_bounds.x + row.m_bounds.w / 2.0f, row.m_bounds.y + row.m_bounds.h / 2.0f);
        Button(App::kMouseLeft, true);
        Step(menu);
        Button(App::kMouseLeft, false);
        Step(menu);
    }

    App::CPlatformSdl m_sdl;
};

TEST_F(DisplayOptionsTest, AppliedWindowChoicesReachTheRealWindow)
{
    if (std::getenv(kInsideXvfb) == nullptr) {
        const std::filesystem::path log = TestSupport::BuildFolder() / "display_options_xvfb.log";
        std::filesystem::remove(log);
        const int status = RunUnderXvfb(log);
        if (status == -1) {
            GTEST_SKIP() << "xvfb-run is not available";
        }
        std::ifstream printed(log);
        EXPECT_EQ(status, 0) << printed.rdbuf();
        return;
    }
    // The window on the virtual display; the page reads its monitors when it is made.
    m_sdl.m_title = u"Orrivane";
    m_sdl.Init();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    App::CServiceLocator::Get().m_platform = &m_sdl;
    auto* pPanel = static_cast<App::CPanelSdl*>(m_sdl.GetPanel(0));
    ASSERT_NE(pPanel->GetWindow(), nullptr);
    ASSERT_EQ(m_sdl.m_monitorCount, 1);
    SDL_Window* window = pPanel->GetWindow();

    App::CMainMenu menu;
    menu.Init();
    menu.Load();
    App::CMMGeneralOptions& page = menu.m_generalOptions;
    EXPECT_EQ(page.m_monitor.m_min, 1);
    EXPECT_EQ(page.m_monitor.m_max, 1);
    menu.Open(App::kMainGeneralOptions);
    Step(menu);

    // A framed window from the 4:3 list, whose stored choice is 1024 x 768.
    ClickRow(menu, page.m_resizable);
    ClickRow(menu, page.m_resolutionList);
    ClickRow(menu, page.m_resolutionList);
    ASSERT_EQ(page.m_resolution.m_index, 3u);
    Click(menu, page.m_apply);
    EXPECT_TRUE(WaitForSize(window, 1024, 768));
    EXPECT_EQ(SDL_GetWindowFlags(window) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE), 0u);

    // Borderless over the one monitor.
    ClickRow(menu, page.m_windowStyle);
    Click(menu, page.m_apply);
    EXPECT_TRUE(WaitForSize(window, 1920, 1080));
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, 0u);

    // Framed again, then resizable at the size it has.
    ClickRow(menu, page.m_windowStyle);
    ClickRow(menu, page.m_resizable);
    Click(menu, page.m_apply);
    EXPECT_TRUE(WaitForSize(window, 1024, 768));
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, 0u);

    menu.Release();
    App::CServiceLocator::Get().m_platform = nullptr;
}

}  // namespace
