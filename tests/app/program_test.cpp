#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/application.h"
#include "app/program_entry.h"
#include "core/utf.h"
#include "util/save_paths.h"

namespace {

// The whole program, as it runs for the player: the window on SDL's dummy driver, Vulkan off-screen, every shared
// resource registered and built, a world hosted at start. The program runs once per process, so it runs in a
// process of its own, which answers 0 when it started in the menus, played the world and saved it at the end.
[[noreturn]] void RunTheProgramOnce()
{
    // The game's working folder, so every "../Resources/..." path resolves.
    if (chdir((std::string(ORRIVANE_RESOURCES_DIR) + "/../bin").c_str()) != 0) {
        std::exit(2);
    }
    const std::filesystem::path world = Util::WideToUtf8(Util::WorldsDir()) + "StartedWorld";
    App::CApplication application;
    application.m_scene.m_hostOnStart = u"StartedWorld";
    App::RunOptions options;
    options.quitAfterFrames = 10;
    const bool ran = App::RunProgram(application, options) == 0;

    // The menus were entered first, on the splash page; the world was hosted and left before the end.
    const bool startedInMenus = application.m_scene.m_menuLayer.m_mainMenu->m_currentPageId == App::kMainSplash;
    const bool played = application.m_scene.m_gameLayer.m_mode == App::CGameSceneLayer::kModeHost &&
                        application.m_scene.m_gameLayer.m_endpoint == nullptr;
    std::error_code error;
    const bool saved = std::filesystem::file_size(Util::WideToUtf8(Util::SettingsPath()), error) == 396 &&
                       std::filesystem::exists(world / "info") && std::filesystem::exists(world / "users/Host/info") &&
                       std::filesystem::file_size(world / "universe", error) == 42;
    std::filesystem::remove_all(Util::WideToUtf8(Util::GetAppDataPath()), error);
    std::exit(ran && startedInMenus && played && saved ? 0 : 1);
}

TEST(Program, StartsInTheMenusAndAWorldHostedAtStartIsPlayedAndSavedWhenTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunTheProgramOnce(), testing::ExitedWithCode(0), "");
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_APP_TEST_DIR "/arena_objects.supp";
}
