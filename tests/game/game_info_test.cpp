#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
