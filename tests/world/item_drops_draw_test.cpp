#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "chunk_fixture.h"
#include "core/frame_context.h"
#include "graphics/camera_data.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "platform/service_locator.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"

namespace {

using namespace WorldTest;
using TestSupport::CGpuWorld;

// Drops drawn into the G-buffer by a list of item types whose meshes are on the GPU.
class ItemDropsDrawTest : public ChunkTest {
protected:
    void SetUp() override
    {
        ChunkTest::SetUp();  // the shared list stays without renderers
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
        m_camera.SetProjection(1.0f);
        m_camera.UpdateView();
        m_savedCamera = App::CFrameContext::Get().m_camera;
        App::CFrameContext::Get().m_camera = &m_camera;
    }
    void TearDown() override
    {
        App::CFrameContext::Get().m_camera = m_savedCamera;
        Actors::SetItemList(&ItemListEnvironment::Get());
        App::CServiceLocator::Get().m_graphics = nullptr;  // later item lists of this process build no renderers
    }

    CCameraData m_camera;
    CCameraData* m_savedCamera = nullptr;
};

TEST_F(ItemDropsDrawTest, ADropIsDrawnWithItsItemsMeshAndShrinksAwayWhileFading)
{
    CGpuWorld& world = CGpuWorld::Get();
    Actors::CItemList drawn;
        // The item meshes go to the GPU in a pass outside any rendering, as the start-up pass does.
    world.RenderFrame([&] {
        world.Backend().SuspendRendering();
        drawn.Init();
    });
    drawn.Load();
    ASSERT_NE(drawn.m_stone.Variant(0).m_renderer, nullptr);
    Actors::SetItemList(&drawn);

    // A stone drop whose bob puts its model's centre 0.6 ahead of the camera.
    TestChunk t;
    Actors::CItemDrops::SpawnRequest request;
    request.m_itemId = Actors::Stone;
    request.m_count = 1;
    request.m_position[1] = -0.125f;
    request.m_position[2] = 0.6f;
    request.m_randomYaw = false;
    request.m_randomBob = false;
    const Actors::CItemDrops::SaveData drop = t.chunk->m_itemDrops.Create(request);
    t.chunk->m_itemDrops.Visit(drop.m_key, [](Actors::CItemDrops::Data& d) {
        d.m_bobPhase = 1.5f * std::numbers::pi_v<float>;
    });

    Graphics::CVkRenderTexture& gbuffer = *world.m_gbuffer;
    const auto drawFrame = [&] {
        world.RenderFrame([&] {
            gbuffer.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
            t.chunk->m_itemDrops.DrawDrops(0.0f);
            gbuffer.EndRender();
        });
    };
    drawFrame();
    const std::vector<float> albedo = world.ReadFloats(gbuffer.ColourTexture(0), 32, 32, 4);
    const std::vector<float> normal = world.ReadNormals(gbuffer, 32, 32);
    ASSERT_EQ(albedo.size(), 32u * 32 * 4);

    // For a person to look at: the albedo, eight times larger.
    std::vector<uint8_t> picture(256 * 256 * 4);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            for (uint32_t c = 0; c < 4; ++c) {
                const float value = albedo[((y / 8) * 32 + x / 8) * 4 + c];
                picture[(y * 256 + x) * 4 + c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
            }
        }
    }
    TestSupport::WritePng("../item_drop_gbuffer.png", picture, 256, 256);

    const auto at = [](const std::vector<float>& image, uint32_t x, uint32_t y) { return &image[(y * 32 + x) * 4]; };
    // The model's -Z face fills the middle: written albedo, facing the camera.
    EXPECT_EQ(at(albedo, 16, 16)[3], 1.0f);
    EXPECT_GT(at(albedo, 16, 16)[0] + at(albedo, 16, 16)[1] + at(albedo, 16, 16)[2], 0.0f);
    EXPECT_EQ(at(normal, 16, 16)[2], -1.0f);
    // A quarter-size cube at 0.6 covers about a third of the view: the edges stay clear.
    EXPECT_EQ(at(albedo, 2, 16)[3], 0.0f);
    EXPECT_EQ(at(albedo, 16, 2)[3], 0.0f);

    // A drop that has faded out is drawn at no size.
    t.chunk->m_itemDrops.Visit(drop.m_key, [](Actors::CItemDrops::Data& d) { d.m_fade = 1.0f; });
    drawFrame();
    const std::vector<float> faded = world.ReadFloats(gbuffer.ColourTexture(0), 32, 32, 4);
    EXPECT_EQ(at(faded, 16, 16)[3], 0.0f);

    world.Backend().WaitForGpu();
    drawn.Release();
}

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_WORLD_TEST_DIR "/arena_objects.supp";
}
