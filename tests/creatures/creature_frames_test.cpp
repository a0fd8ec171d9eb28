#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "creature_fixture.h"
#include "game/game_info.h"
#include "graphics/camera_data.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "platform/service_locator.h"
#include "player/player_avatar.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "support/harness_scene.h"
#include "ui/ui_resources.h"

namespace {

using namespace CreatureTest;
using TestSupport::CGpuWorld;

// A creature and another player's avatar with its name tag on the renderer's test floor.
class CreatureFrames : public CreatureTestBase {
protected:
    static constexpr uint32_t kWidth = 1280;
    static constexpr uint32_t kHeight = 720;

    // One scene for the suite: the world materials keep the camera of their first draw, so the scene that holds
    // it lives as long as they draw.
    static void SetUpTestSuite()
    {
        // The item list is built as the tests build it, before any device is current.
        WorldTest::ItemListEnvironment::Get();
        CGpuWorld& world = CGpuWorld::Get();
        if (!world.Ready()) {
            return;
        }
        world.MakeCurrent();
        world.Resize(kWidth, kHeight);
        s_scene = new TestSupport::CHarnessScene(world);
        s_scene->m_queueEffects = false;
        s_scene->m_camera.UpdateView();  // the frustum's planes with the projection of this frame's size
    }
    static void TearDownTestSuite()
    {
        CGpuWorld& world = CGpuWorld::Get();
        if (!world.Ready()) {
            return;
        }
        world.Backend().WaitForGpu();
        delete s_scene;
        s_scene = nullptr;
        world.Resize(CGpuWorld::kWidth, CGpuWorld::kHeight);
        App::CServiceLocator::Get().m_graphics = nullptr;
    }

    void SetUp() override
    {
        CreatureTestBase::SetUp();
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld& world = CGpuWorld::Get();
        world.MakeCurrent();
        // The models upload on the chunk thread's own builder, as in the game.
        m_builder = new Graphics::CVkBuilder();
        m_builder->Init();
        m_savedBuilder = App::CGameLoader::Get().m_pool.m_chunkThread.m_builder;
        App::CGameLoader::Get().m_pool.m_chunkThread.m_builder = m_builder;
        // Name tags take the interface's first font and its 3-D text material.
        UI::CUIResources& ui = UI::CUIResources::Get();
        ui.m_fonts[0].Load("../Resources/Fonts/Iceland/Iceland-Regular.ufa");
        ui.m_interface.m_text3D = world.m_interface.m_text3D;
    }
    void TearDown() override
    {
        CGpuWorld& world = CGpuWorld::Get();
        if (world.Ready()) {
            world.Backend().WaitForGpu();
        }
        UI::CUIResources::Get().m_interface.m_text3D = nullptr;
        App::CGameLoader::Get().m_pool.m_chunkThread.m_builder = m_savedBuilder;
        if (m_builder != nullptr) {
            m_builder->Release();
            delete m_builder;
        }
        CreatureTestBase::TearDown();
    }

    std::vector<uint8_t> Frame(bool creature, bool avatar = false, bool nameTags = false)
    {
        CGpuWorld& world = CGpuWorld::Get();
        App::CGameInfo::Get().m_settings.m_gameplay.m_committed.m_nameTags = nameTags ? 1 : 0;
        world.RenderGameFrame(
            [&] {
                s_scene->DrawCubes();
                if (creature) {
                    m_lost.Render();
                }
                if (avatar) {
                    m_avatar.Render();
                }
            },
            [&] {
                if (avatar) {
                    m_avatar.RenderOverlay();
                }
            });
        world.Backend().WaitForGpu();
        // The screen target as the overlay left it, before the film grain makes every frame differ.
        auto* pScreen = dynamic_cast<Graphics::CVkRenderTexture*>(world.m_chaos.m_quad.m_renderTexture);
        return pScreen != nullptr ? world.ReadColour(pScreen->ColourTexture(0), kWidth, kHeight, 4)
                                  : std::vector<uint8_t>();
    }

    // The pixels where two frames differ, and the rectangle around them.
    struct Difference {
        size_t count = 0;
        uint32_t left = kWidth;
        uint32_t top = kHeight;
        uint32_t right = 0;
        uint32_t bottom = 0;
    };
    // A frame of the avatar (and its tag) after one frame of the same: the post effects blend in the frame before.
    std::vector<uint8_t> Settled(bool avatar, bool nameTags)
    {
        Frame(false, avatar, nameTags);
        return Frame(false, avatar, nameTags);
    }

    // Pixels that differ clearly between a and b (the post effects' memory of earlier frames leaves faint
    // differences along edges), inside the window when one is given.
    static Difference Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                const Difference* pWindow = nullptr)
    {
        const auto differs = [](const std::vector<uint8_t>& p, const std::vector<uint8_t>& q, size_t i) {
            return i + 3 < p.size() && i + 3 < q.size() &&
                   std::abs(p[i] - q[i]) + std::abs(p[i + 1] - q[i + 1]) + std::abs(p[i + 2] - q[i + 2]) > 64;
        };
        Difference difference;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
                if (pWindow != nullptr &&
                    (x < pWindow->left || x > pWindow->right || y < pWindow->top || y > pWindow->bottom)) {
                    continue;
                }
                if (differs(a, b, i)) {
                    ++difference.count;
                    difference.left = std::min(difference.left, x);
                    difference.top = std::min(difference.top, y);
                    difference.right = std::max(difference.right, x);
                    difference.bottom = std::max(difference.bottom, y);
                }
            }
        }
        return difference;
    }

    // The pixel where the frame's camera shows a world point.
    static void Project(const CCameraData& camera, const Math::Vector4& point, float& x, float& y)
    {
        const float relative[4] = {point.x - camera.m_position.x, point.y - camera.m_position.y,
                                   point.z - camera.m_position.z, 1.0f};
        float view[4] = {};
        float clip[4] = {};
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k) {
                view[row] += camera.m_view.m[row][k] * relative[k];
            }
        }
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k) {
                clip[row] += camera.m_projection.m[row][k] * view[k];
            }
        }
        x = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(kWidth);
        y = (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(kHeight);
    }

    // The rectangle of the frame, eight times larger, for a person to read.
    static void WriteCloseUp(const std::string& path, const std::vector<uint8_t>& rgba, const Difference& around)
    {
        constexpr uint32_t kSide = 40;
        constexpr uint32_t kZoom = 8;
        const uint32_t cx = (around.left + around.right) / 2;
        const uint32_t cy = (around.top + around.bottom) / 2;
        const uint32_t x0 = cx > kSide / 2 ? std::min(cx - kSide / 2, kWidth - kSide) : 0;
        const uint32_t y0 = cy > kSide / 2 ? std::min(cy - kSide / 2, kHeight - kSide) : 0;
        std::vector<uint8_t> picture(kSide * kZoom * kSide * kZoom * 4);
        for (uint32_t y = 0; y < kSide * kZoom; ++y) {
            for (uint32_t x = 0; x < kSide * kZoom; ++x) {
                const size_t from = ((static_cast<size_t>(y0 + y / kZoom)) * kWidth + x0 + x / kZoom) * 4;
                std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                            picture.begin() + static_cast<std::ptrdiff_t>((y * kSide * kZoom + x) * 4));
            }
        }
        TestSupport::WritePng(path, picture, kSide * kZoom, kSide * kZoom);
    }

    Graphics::CVkBuilder* m_builder = nullptr;
    Graphics::CGraphicsBuilder* m_savedBuilder = nullptr;
    static inline TestSupport::CHarnessScene* s_scene = nullptr;
    Actors::CPlayerAvatar m_avatar;
};

TEST_F(CreatureFrames, AFadedInCreatureIsDrawn)
{
    m_lost.Load();
    Actors::CCorruptSource& creature = *Make({-2.5f, 2.5f, -3.5f, 1.0f});
    Frames(13, 0.25f);  // faded in, still resting
    ASSERT_FLOAT_EQ(creature.m_life.GetFade(), 0.0f);

    Frame(true);  // the world materials take the camera of their first draw
    const std::vector<uint8_t> full = Frame(true);
    TestSupport::WritePng("../creature_frame.png", full, kWidth, kHeight);
    const std::vector<uint8_t> without = Frame(false);
    EXPECT_GT(Differing(full, without).count, 200u);
}

TEST_F(CreatureFrames, AnAvatarIsDrawnWithASmallNameTagAboveItWhileNameTagsAreOn)
{
    m_avatar.SetName(u"Ada");
    m_avatar.Init();
    m_avatar.m_buildJob.m_future.wait();
    m_avatar.m_transform.m_worldPosition = {0.5f, 1.0f, -3.0f, 1.0f};
    m_avatar.SetWorldRotation(Math::Vector4{0.0f, 0.5f, 0.0f, 0.0f});
    m_avatar.Update();
    ASSERT_TRUE(m_avatar.IsBuilt());

    Frame(false, true, true);  // the world materials take the camera of their first draw
    const std::vector<uint8_t> full = Settled(true, true);
    TestSupport::WritePng("../avatar_frame.png", full, kWidth, kHeight);
    const std::vector<uint8_t> withoutAvatar = Settled(false, false);
    const std::vector<uint8_t> withoutTag = Settled(true, false);
    EXPECT_GT(Differing(withoutTag, withoutAvatar).count, 1000u);
    // The tag keeps its small size on screen: a few glyphs above the head, in a window around the text's place
    // far wider than the tag may ever be at this distance.
    float x = 0.0f;
    float y = 0.0f;
    Project(s_scene->m_camera, m_avatar.m_nameTag.m_text.m_transform.m_worldPosition, x, y);
    Difference window;
    window.left = static_cast<uint32_t>(std::max(0.0f, x - 100.0f));
    window.right = static_cast<uint32_t>(x + 100.0f);
    window.top = static_cast<uint32_t>(std::max(0.0f, y - 60.0f));
    window.bottom = static_cast<uint32_t>(y + 60.0f);
    const Difference tag = Differing(full, withoutTag, &window);
    WriteCloseUp("../avatar_tag.png", full, tag);
    EXPECT_GT(tag.count, 5u);
    EXPECT_LT(tag.right - tag.left, 40u);
    EXPECT_LT(tag.bottom - tag.top, 20u);

    CGpuWorld::Get().Backend().WaitForGpu();
    m_avatar.Release();
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_CREATURES_TEST_DIR "/arena_objects.supp";
}
