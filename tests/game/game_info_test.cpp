#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/utf.h"
#include "game/game_info.h"
#include "platform/input_controls.h"
#include "support/fake_platform.h"
#include "util/save_paths.h"

namespace {

TEST(GameInfo, InitMakesTheSaveFoldersAndLoadsTheSettingsThatLoadThenMakesLive)
{
    TestSupport::EnsureArena();
    const std::filesystem::path gameData = Util::WideToUtf8(Util::GameDataDir());
    std::filesystem::remove_all(Util::WideToUtf8(Util::SaveRootDir()));
    App::CGameInfo& info = App::CGameInfo::Get();
    info.Init();
    EXPECT_TRUE(std::filesystem::is_directory(gameData / "worlds"));
    EXPECT_EQ(std::filesystem::file_size(gameData / "settings"), 396u);

    CInputControls& controls = CInputControls::Get();
    controls.BuildTable();
    info.m_settings.m_bindings.m_pending.At(0, 24, 0) = {1, 'J'};
    info.Load();
    EXPECT_EQ(controls.ActionAt(0, CInputControls::kActionChat).m_primary.m_positive.m_code, static_cast<uint32_t>('J'));
}

// A new account: no $XDG_DATA_HOME and a home that holds nothing. Every save folder is made on the way, so the
// settings are written. The save paths are read once per process, so this runs in a process of its own.
[[noreturn]] void StartFromAnEmptyHome()
{
    std::string home = (std::filesystem::temp_directory_path() / "orrivane-home-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) {
        std::exit(2);
    }
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    TestSupport::EnsureArena();
    App::CGameInfo::Get().Init();
    const std::filesystem::path gameData = std::filesystem::path(home) / ".local/share/orrivane/gamedata";
    std::error_code error;
    const bool made = std::filesystem::is_directory(gameData / "worlds") &&
                      std::filesystem::file_size(gameData / "settings", error) == 396;
    std::filesystem::remove_all(home, error);
    std::exit(made ? 0 : 1);
}

TEST(GameInfo, AHomeThatHoldsNothingGetsEverySaveFolderAndTheSettingsFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartFromAnEmptyHome(), testing::ExitedWithCode(0), "");
}

}  // namespace
