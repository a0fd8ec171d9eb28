// The head-up display drawn over a lit patch of ground headless on the GPU, with the game's fonts, materials and item
// models: while playing (item bar, vitals, crosshair, chat with a line), written to build/hud_screen.png for a person
// to look at with a few pixels checked; and its fullest screens (storage, crafting, chat), written to
// build/hud_full_*.png, with every text checked against the frames it stands in and the other texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/crafting_list.h"
#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "graphics/camera_data.h"
#include "graphics/graphics_api.h"
#include "hud/hud_text.h"
#include "hud/player_hud.h"
#include "player/chat_lines.h"
#include "network/vosk_client.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "player/life.h"
#include "player/player_storage.h"
#include "support/gpu_readback.h"
#include "support/ui_glyphs.h"
#include "support/ui_stage.h"
#include "ui/tooltip.h"
#include "ui/ui_resources.h"
#include "util/local_text.h"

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

// The whole display on the stage: the item world, the post chain the ground is drawn through and the player's parts
// the display shows, built once for the process.
class HudScreen : public ::testing::Test {
protected:
    struct World {
        Actors::CItemList items;
        Actors::CCraftingList crafting{items};
        App::CGamePost post;
        Network::CVoskClient client;  // never started: the storage view keeps a client's copy of the block
        Actors::CPlayerInterface playerItems;
        Life::CLife life;
        Actors::CChatLines lines{&life};
        Actors::CPawnVitals vitals;
        Actors::CPlayerHUD hud;
        CCameraData camera;
    };

    static void SetUpTestSuite()
    {
        s_world = new World();
        World& w = *s_world;
        s_built = s_stage.Build(
            [&] {
                Util::CLocalText::LoadFile(Util::GetTextTable(), Util::kLocalTextPath);
                w.items.Init();
                Actors::SetItemList(&w.items);
                w.crafting.Init();
                Actors::SetCraftingList(&w.crafting);
                w.post.Init();
                w.hud.BindInterface(&w.playerItems);
                w.hud.m_vitals.m_vitals = &w.vitals;
                w.hud.m_chat.m_lines = &w.lines;
                w.hud.Init();
                UI::CUITooltipOverlay::Get().Init();
            },
            [&] {
                w.items.Load();
                w.post.Load();
                w.post.ApplySettings();
                w.hud.Load();
                w.hud.Reset();
                UI::CUITooltipOverlay::Get().PostInit();
            });
    }

    static void TearDownTestSuite()
    {
        World& w = *s_world;
        s_stage.Shutdown([&] {
            UI::CUITooltipOverlay::Get().Release();
            w.hud.Release();
            w.post.Release();
            w.items.Release();
            Actors::SetCraftingList(nullptr);
            Actors::SetItemList(nullptr);
        });
        delete s_world;
    }

    // Frames of the display over a lit patch of ground, each after one update of the display; the last is answered,
    // and beforeLast runs before its update.
    static std::vector<uint8_t> DrawFrames(int frames, const std::function<void()>& beforeLast = {})
    {
        World& w = *s_world;
        Actors::CItem* pGrass = w.items.Find(Actors::Grass);
        Actors::CItem* pStone = w.items.Find(Actors::Stone);
        CCameraData* pSaved = App::CFrameContext::Get().m_camera;
        App::CFrameContext::Get().m_camera = &w.camera;
        App::CFrameContext::Get().m_frameClock.m_delta = 1.0f / 60.0f;
        std::vector<uint8_t> rgba;
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == frames - 1 && beforeLast) {
                beforeLast();
            }
            CInputControls::Get().Evaluate();
            w.hud.Update();
            rgba = s_stage.Draw([&] {
                Graphics::CDeferredQuad& gbuffer = w.post.m_quad;
                gbuffer.BeginRender(Graphics::kClearAll);
                for (int x = -12; x <= 12; ++x) {
                    for (int z = 0; z <= 24; ++z) {
                        const float at[3] = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
                        ((x * 7 + z * 3) % 11 == 0 ? pStone : pGrass)->DrawPosed(at, 0.0f, 1.0f);
                    }
                }
                gbuffer.EndRender();
                gbuffer.RenderPostEffects();
                w.post.Render();
                w.hud.Render();
                UI::CUITooltipOverlay::Get().Render();  // the scene's overlay pass draws it after the layer's
            });
            s_stage.Device().EndFrame();
        }
        App::CFrameContext::Get().m_camera = pSaved;
        EXPECT_EQ(rgba.size(), size_t{CUiStage::kWidth} * CUiStage::kHeight * 4);
        return rgba;
    }

    static void WritePicture(const std::vector<uint8_t>& rgba, const std::string& name)
    {
        EXPECT_TRUE(TestSupport::WritePng(std::string(ORRIVANE_BUILD_DIR) + "/" + name, rgba, CUiStage::kWidth,
                                          CUiStage::kHeight));
    }

    static inline CUiStage s_stage;
    static inline World* s_world = nullptr;
    static inline bool s_built = false;
};

TEST_F(HudScreen, TheDisplayOverTheGroundIsWrittenForAPersonToLook)
{
    ASSERT_TRUE(s_built) << "no Vulkan device or no baked package";
    World& w = *s_world;
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
    w.playerItems.Reset();
    w.playerItems.Write([](Actors::PawnItemSlots& slots) {
        slots.m_bar[0] = {64, Actors::Stone};
        slots.m_bar[1] = {12, Actors::Grass};
        slots.m_bar[2] = {1, Actors::Beacon};
        slots.m_bar[3] = {9, Actors::WoodLog};
        slots.m_bar[5] = {3, Actors::Crystal};
        slots.m_selected = 2;
        slots.m_credits = 42;
    });
    w.lines.AddSystemLine(u"Ann joined the game");
    PlaceCamera(w.camera, 0.45f);
    ASSERT_NE(w.items.Find(Actors::Grass), nullptr);
    const std::vector<uint8_t> rgba = DrawFrames(3);
    WritePicture(rgba, "hud_screen.png");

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
}

// Every text of the display's fullest screens at 1280 × 720 stays inside or outside each frame (slot, detail view,
// chat panel, entry field) and off every other text: the storage screen with every slot holding a two-digit stack,
// the inventory beside the crafting list with a recipe's details shown, and the chat open on a panel full of lines.
TEST_F(HudScreen, NoTextOfAFullScreenLeavesItsFrameOrLiesOverOtherText)
{
    ASSERT_TRUE(s_built) << "no Vulkan device or no baked package";
    World& w = *s_world;
    Actors::CPlayerHUD& hud = w.hud;
    const Actors::ItemId kinds[] = {Actors::Stone,     Actors::Dirt,        Actors::Grass,     Actors::OreCopper,
                                    Actors::OreMetal,  Actors::Crystal,     Actors::WoodLog,   Actors::Leaves,
                                    Actors::Beacon,    Actors::WoodPlank,   Actors::Sand,      Actors::Silver,
                                    Actors::Gold,      Actors::StepsStone,  Actors::Construct, Actors::FenceCopper};
    const auto stack = [&](size_t i) {
        return Actors::ItemSlot{static_cast<uint8_t>(10 + (i * 37) % 90), static_cast<int32_t>(kinds[i % 16])};
    };
    hud.Reset();  // the chat ring empty: lines shown under the item screens are no concern here
    w.playerItems.Reset();
    w.playerItems.Write([&](Actors::PawnItemSlots& slots) {
        for (size_t i = 0; i < slots.m_bar.size(); ++i) {
            slots.m_bar[i] = stack(i + 3);
        }
        for (size_t i = 0; i < slots.m_grid.size(); ++i) {
            slots.m_grid[i] = stack(i);
        }
        slots.m_credits = 1234567;
    });
    Actors::BlockStorageData stored;
    for (uint32_t i = 0; i < Actors::kStorageSlots; ++i) {
        const Actors::ItemSlot slot = stack(i + 5);
        stored.SetSlot(i, {slot.m_count, slot.m_itemId});
    }
    Actors::CPlayerStorage& storage = w.playerItems.Storage();
    storage.SetOwner(1, true, &w.client, nullptr);
    storage.SetTarget(Actors::StorageTarget{{0, 0, 0}, 7});
    storage.SetContents(stored);
    PlaceCamera(w.camera, 0.45f);
    App::CInputSdl& device = s_stage.Device();

    struct Screen {
        const char* file;
        int32_t state;
        UI::Point2 pointer;
    };
    // The pointer rests on the third crafting result, a recipe of several ingredients (its details show; crafting
    // icons show no tooltips), or away from every slot.
    const Screen screens[] = {
        {"hud_full_storage.png", App::CGameState::kStorage, {640.0f, 600.0f}},
        {"hud_full_crafting.png", App::CGameState::kInventory, {1280.0f - 32.5f - 35.0f, 52.5f + 2 * 75.0f + 35.0f}},
        {"hud_full_chat.png", App::CGameState::kChat, {640.0f, 600.0f}},
    };
    for (const Screen& c : screens) {
        SCOPED_TRACE(c.file);
        App::CGameInfo::Get().m_gameState.m_state = c.state;
        if (c.state == App::CGameState::kStorage) {
            hud.m_storage.Open();
        } else {
            hud.m_storage.Close();
        }
        if (c.state == App::CGameState::kInventory) {
            // What the interface's update does for the crafting panel when the items change, with a construct block
            // in view offering its full tree every frame.
            Actors::CraftingView& view = w.playerItems.Crafting();
            w.playerItems.Read([&](const Actors::PawnItemSlots& slots) { view.RebuildTotals(slots); });
            view.m_handTree = &w.crafting.m_fullTree;
            w.playerItems.OfferCraftingTree(&w.crafting.m_fullTree);
            view.m_dirty.store(1);
        }
        if (c.state == App::CGameState::kChat) {
            // More lines than the panel holds, some of them wrapping, and a line being typed.
            for (int i = 0; i < 20; ++i) {
                const std::u16string text =
                    u"line " + Util::Utf8ToWide(std::to_string(i)) +
                    (i % 4 == 0 ? u": a longer line of chat that runs past the width of the panel and wraps" : u": short");
                w.lines.PushLine({Actors::ChatLine::kNewTimer,
                                  i % 3 == 0 ? Actors::kOwnLineColour : Actors::kOtherLineColour, text});
            }
            hud.m_chat.m_entry.SetText(u"on my way to the relay, wait for me at the ridge");
        }
        device.SetCursorPosition(c.pointer.x, c.pointer.y);
        TestSupport::CGlyphWatch watch;
        const std::vector<uint8_t> rgba = DrawFrames(3, [&] {
            for (UI::CUIText& batch : hud.m_texts) {
                watch.Watch(batch);
            }
            for (UI::CUIText& batch : UI::CUIResources::Get().m_texts) {
                watch.Watch(batch);
            }
            const bool open = c.state == App::CGameState::kChat;
            watch.Watch(hud.m_chat.m_text, open ? &hud.m_chat.m_panelRect : nullptr);
            watch.Watch(hud.m_chat.m_entry.m_editText, &hud.m_chat.m_entry.m_textRect);
        });
        WritePicture(rgba, c.file);
        const std::vector<TestSupport::DrawnGlyph> glyphs = watch.Take();
        EXPECT_GT(glyphs.size(), 40u);

        // Every slot is a frame, and one that holds a stack shows each digit of its count inside it.
        std::vector<UI::Rect> frames;
        size_t countsMissing = 0;
        const auto addSlots = [&](const auto& icons) {
            for (const Actors::CHUDInvItem& icon : icons) {
                frames.push_back(icon.Bounds());
                const size_t digits = std::u16string_view(icon.CountText()).size();
                const size_t shown = std::count_if(glyphs.begin(), glyphs.end(), [&](const TestSupport::DrawnGlyph& g) {
                    return g.batch == Actors::kHudTextCounts && g.ink.x >= icon.Bounds().x &&
                           g.ink.x + g.ink.w <= icon.Bounds().x + icon.Bounds().w &&
                           g.ink.y >= icon.Bounds().y && g.ink.y + g.ink.h <= icon.Bounds().y + icon.Bounds().h;
                });
                countsMissing += shown == digits ? 0 : 1;
            }
        };
        addSlots(hud.m_itemBar.m_icons);
        if (c.state == App::CGameState::kStorage || c.state == App::CGameState::kInventory) {
            addSlots(hud.m_inventory.m_icons);
        }
        if (c.state == App::CGameState::kStorage) {
            addSlots(hud.m_storage.m_icons);
        }
        if (c.state == App::CGameState::kInventory) {
            ASSERT_NE(hud.m_crafting.HoveredRecipe(), nullptr);
            addSlots(hud.m_crafting.m_icons);
            frames.push_back(hud.m_crafting.DetailRect());
        }
        if (c.state == App::CGameState::kChat) {
            frames.push_back(hud.m_chat.m_panelRect);
            frames.push_back(hud.m_chat.m_entry.m_frameRect);
        }
        EXPECT_EQ(countsMissing, 0u) << "slots whose count is not shown whole inside them";
        const std::vector<std::string> across = TestSupport::GlyphsAcrossFrames(glyphs, frames);
        EXPECT_TRUE(across.empty()) << across.size() << " faults, the first: " << across.front();
        const std::vector<std::string> over = TestSupport::GlyphsOverGlyphs(glyphs);
        EXPECT_TRUE(over.empty()) << over.size() << " faults, the first: " << over.front();
    }
    storage.Close();
    hud.m_storage.Close();
    App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
}

}  // namespace

// Read only by sanitizer builds: the stage's arena objects and Mesa's own blocks (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_HUD_TEST_DIR "/arena_objects.supp";
}
