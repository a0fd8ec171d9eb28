// The head-up display (item bar, vitals, crosshair, chat with a line) drawn over a lit patch of ground headless on the GPU, with the game's fonts, materials and
// item models: the picture is written to build/hud_screen.png for a person to look at, and a few pixels are checked.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "game/game_info.h"
#include "graphics/camera_data.h"
#include "graphics/graphics_api.h"
#include "hud/player_hud.h"
#include "player/chat_lines.h"
#include "player/life.h"
#include "support/gpu_readback.h"
#include "support/ui_stage.h"
#include "ui/ui_resources.h"

namespace {

using TestSupport::CUiStage;
using TestSupport::PixelAt;
using TestSupport::Rgb;

// A camera above the ground looking down along +z at the pitch (radians).
void PlaceCamera(CCameraData& camera, float pitch)
{
    const float s = std::sin(pitch);
    const float c = std::cos(pitch);
    const float axes[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};  // right, up, forward
    const float at[3] = {0.0f, 4.0f, -8.0f};
    camera.m_world = Math::kMatIdentity;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            camera.m_world.m[row][column] = axes[column][row];
        }
        camera.m_world.m[row][3] = at[row];
    }
    camera.m_type = CCameraData::kPerspective;
    camera.m_fov = 1.2f;
    camera.m_near = 0.1f;
    camera.m_far = 200.0f;
    camera.SetProjection(static_cast<float>(CUiStage::kWidth) / CUiStage::kHeight);
    camera.UpdateView();
}

TEST(HudScreen, TheDisplayOverTheGroundIsWrittenForAPersonToLook)
{
    CUiStage stage;
    Actors::CItemList items;
    App::CGamePost post;
    Actors::CPlayerInterface playerItems;
    Life::CLife life;
    Actors::CChatLines lines{&life};
    Actors::CPawnVitals vitals;
    Actors::CPlayerHUD hud;
    CCameraData camera;
    const bool built = stage.Build(
        [&] {
            items.Init();
            Actors::SetItemList(&items);
            post.Init();
            hud.BindInterface(&playerItems);
            hud.m_vitals.m_vitals = &vitals;
            hud.m_chat.m_lines = &lines;
            hud.Init();
        },
        [&] {
            items.Load();
            post.Load();
            post.ApplySettings();
            hud.Load();
            hud.Reset();
        });
    ASSERT_TRUE(built) << "no Vulkan device or no baked package";

    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
    playerItems.Reset();
    playerItems.Write([](Actors::PawnItemSlots& slots) {
        slots.m_bar[0] = {64, Actors::Stone};
        slots.m_bar[1] = {12, Actors::Grass};
        slots.m_bar[2] = {1, Actors::Beacon};
        slots.m_bar[3] = {9, Actors::WoodLog};
        slots.m_bar[5] = {3, Actors::Crystal};
        slots.m_selected = 2;
        slots.m_credits = 42;
    });
    lines.AddSystemLine(u"Ann joined the game");
    PlaceCamera(camera, 0.45f);
    CCameraData* pSaved = App::CFrameContext::Get().m_camera;
    App::CFrameContext::Get().m_camera = &camera;
    App::CFrameContext::Get().m_frameClock.m_delta = 1.0f / 60.0f;

    Actors::CItem* pGrass = items.Find(Actors::Grass);
    Actors::CItem* pStone = items.Find(Actors::Stone);
    ASSERT_NE(pGrass, nullptr);
    std::vector<uint8_t> rgba;
    for (int frame = 0; frame < 3; ++frame) {
        hud.Update();
        rgba = stage.Draw([&] {
            Graphics::CDeferredQuad& gbuffer = post.m_quad;
            gbuffer.BeginRender(Graphics::kClearAll);
            for (int x = -12; x <= 12; ++x) {
                for (int z = 0; z <= 24; ++z) {
                    const float at[3] = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
                    ((x * 7 + z * 3) % 11 == 0 ? pStone : pGrass)->DrawPosed(at, 0.0f, 1.0f);
                }
            }
            gbuffer.EndRender();
            gbuffer.RenderPostEffects();
            post.Render();
            hud.Render();
        });
    }
    App::CFrameContext::Get().m_camera = pSaved;
    ASSERT_EQ(rgba.size(), size_t{CUiStage::kWidth} * CUiStage::kHeight * 4);
    EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/hud_screen.png", rgba, CUiStage::kWidth,
                                      CUiStage::kHeight));

    // The stone in bar slot 0 (rightmost) shows its lit model; the ground lies behind the bar.
    const Rgb stone = PixelAt(rgba, 1280 - 20 - 35, 720 - 20 - 35);
    EXPECT_GT(stone.r + stone.g + stone.b, 300);
    const Rgb backdrop = PixelAt(rgba, 640, 100);
    EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 300);
    // The selected slot (2) keeps its yellow frame around the beacon: a preview is see-through where its model is
    // not, over the whole slot it is drawn on.
    const Rgb selected = PixelAt(rgba, 1280 - 20 - 2 * 75 - 70 + 1, 720 - 20 - 70 + 1);
    EXPECT_GT(selected.g, 150);
    EXPECT_LT(selected.b, 60);

    stage.Shutdown([&] {
        hud.Release();
        post.Release();
        items.Release();
        Actors::SetItemList(nullptr);
    });
}

}  // namespace

// Read only by sanitizer builds: the stage's arena objects and Mesa's own blocks (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_HUD_TEST_DIR "/arena_objects.supp";
}
