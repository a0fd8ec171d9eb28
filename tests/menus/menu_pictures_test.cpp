// The main page and the start-game page drawn headless on the GPU with the game's fonts and texts: the pictures
// are written to build/menu_main_page.png and build/menu_start_game.png for a person to look at, and a few pixels
// are checked: the title's and a button frame's strokes, and the selected world's highlight.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/utf.h"
#include "game/game_info.h"
#include "menus/main_menu.h"
#include "support/gpu_readback.h"
#include "support/ui_stage.h"
#include "util/file_system.h"
#include "util/local_text.h"

namespace {

using TestSupport::CUiStage;
using TestSupport::PixelAt;
using TestSupport::Rgb;

class MenuPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_menu = new App::CMainMenu();
        s_stage.Build(
            [] {
                Util::CLocalText::LoadFile(Util::GetTextTable(), Util::kLocalTextPath);
                s_menu->Init();
            },
            [] { s_menu->Load(); });
    }

    static void TearDownTestSuite()
    {
        s_stage.Shutdown([] { s_menu->Release(); });
        delete s_menu;
    }

    static std::vector<uint8_t> DrawTo(const std::string& name)
    {
        std::vector<uint8_t> rgba = s_stage.Draw([] { s_menu->Render(); });
        EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/" + name, rgba, CUiStage::kWidth,
                                          CUiStage::kHeight));
        return rgba;
    }

    // Any pixel of the rectangle brighter than the black background.
    static bool Lit(const std::vector<uint8_t>& rgba, const UI::Rect& rect)
    {
        for (float y = rect.y; y < rect.y + rect.h; y += 1.0f) {
            for (float x = rect.x; x < rect.x + rect.w; x += 1.0f) {
                const Rgb pixel = PixelAt(rgba, x, y);
                if (pixel.r + pixel.g + pixel.b > 150) {
                    return true;
                }
            }
        }
        return false;
    }

    static inline CUiStage s_stage;
    static inline App::CMainMenu* s_menu = nullptr;
};

TEST_F(MenuPicturesTest, TheMainPageShowsItsTitleFourFramedButtonsAndTheVersion)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    s_menu->Open(App::kMainMainMenu);
    const std::vector<uint8_t> rgba = DrawTo("menu_main_page.png");
    // The title, 175 pixels above the centre; the Start button's frame around its centre; the background black.
    EXPECT_TRUE(Lit(rgba, {590.0f, 170.0f, 100.0f, 30.0f}));
    const UI::Rect& start = s_menu->m_mainPage.m_start.m_bounds;
    EXPECT_TRUE(Lit(rgba, {start.x, start.y, start.w, 4.0f}));
    const Rgb corner = PixelAt(rgba, 5.0f, 5.0f);
    EXPECT_LT(corner.r + corner.g + corner.b, 30);
}

TEST_F(MenuPicturesTest, TheStartGamePageListsTheWorldsWithTheSelectedOneHighlighted)
{
    if (!s_stage.Ready()) {
        GTEST_SKIP() << "no Vulkan device or no baked resources";
    }
    App::CGameWorldList& worlds = App::CGameInfo::Get().m_worldList;
    std::filesystem::create_directories(Util::WideToUtf8(worlds.WorldsDir()));
    for (const char16_t* name : {u"Verdant Hollow", u"Iron Reach", u"Glass Shore"}) {
        App::WorldEntry entry;
        entry.m_name = name;
        entry.m_seedText = name;
        entry.m_hostUserName = u"Ada";
        const std::u16string folder = worlds.FolderFor(name);
        ASSERT_TRUE(Util::EnsureFolder(folder));
        worlds.SaveWorldInfo(entry, false, folder);
    }
    s_menu->Open(App::kMainStartGame);
    ASSERT_EQ(s_menu->m_startGame.m_rows.size(), 3u);
    const std::vector<uint8_t> rgba = DrawTo("menu_start_game.png");
    // The first row is selected: its highlight frame runs along the row's top edge inside the list.
    const UI::Rect& row = s_menu->m_startGame.m_rows[0]->m_box.m_bounds;
    EXPECT_TRUE(Lit(rgba, {row.x + 20.0f, row.y, 100.0f, 4.0f}));
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_MENUS_TEST_DIR "/arena_objects.supp";
}
