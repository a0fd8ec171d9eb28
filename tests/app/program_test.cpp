#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/application.h"
#include "app/program_entry.h"
#include "core/utf.h"
#include "util/save_paths.h"

namespace {

// The whole program in this process, as it runs for the player: the window on SDL's dummy driver, Vulkan
// off-screen, every shared resource registered and built. A process runs the program once, so one test does.
TEST(Program, StartsInTheMenusAndAWorldHostedAtStartIsPlayedAndSavedWhenTheProgramEnds)
{
    // The game's working folder, so every "../Resources/..." path resolves.
    ASSERT_EQ(chdir((std::string(ORRIVANE_RESOURCES_DIR) + "/../bin").c_str()), 0);
    const std::filesystem::path world = Util::WideToUtf8(Util::WorldsDir()) + "StartedWorld";
    std::filesystem::remove_all(world);

    App::CApplication application;
    application.m_scene.m_hostOnStart = u"StartedWorld";
    App::RunOptions options;
    options.quitAfterFrames = 10;
    EXPECT_EQ(App::RunProgram(application, options), 0);

    // The menus were entered first, on the splash page; the world was hosted and left before the end.
    EXPECT_EQ(application.m_scene.m_menuLayer.m_mainMenu->m_page, App::kPageSplash);
    EXPECT_EQ(application.m_scene.m_gameLayer.m_mode, App::CGameSceneLayer::kModeHost);
    EXPECT_EQ(application.m_scene.m_gameLayer.m_endpoint, nullptr);
    EXPECT_EQ(std::filesystem::file_size(Util::WideToUtf8(Util::SettingsPath())), 396u);
    EXPECT_TRUE(std::filesystem::exists(world / "info"));
    EXPECT_EQ(std::filesystem::file_size(world / "universe"), 42u);
    EXPECT_TRUE(std::filesystem::exists(world / "users/Host/info"));
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_APP_TEST_DIR "/arena_objects.supp";
}
