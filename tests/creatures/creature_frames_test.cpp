#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "creature_fixture.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "platform/service_locator.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "support/harness_scene.h"

namespace {

using namespace CreatureTest;
using TestSupport::CGpuWorld;

// A creature on the renderer's test floor.
class CreatureFrames : public CreatureTestBase {
protected:
    static constexpr uint32_t kWidth = 1280;
    static constexpr uint32_t kHeight = 720;

    void SetUp() override
    {
        CreatureTestBase::SetUp();
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld& world = CGpuWorld::Get();
        world.MakeCurrent();
        world.Resize(kWidth, kHeight);
        // The models upload on the chunk thread's own builder, as in the game.
        m_builder = new Graphics::CVkBuilder();
        m_builder->Init();
        m_savedBuilder = App::CGameLoader::Get().m_pool.m_chunkThread.m_builder;
        App::CGameLoader::Get().m_pool.m_chunkThread.m_builder = m_builder;
        m_scene = std::make_unique<TestSupport::CHarnessScene>(world);
        m_scene->m_queueEffects = false;
        m_scene->m_camera.UpdateView();  // the frustum's planes with the projection of this frame's size
    }
    void TearDown() override
    {
        CGpuWorld& world = CGpuWorld::Get();
        if (world.Ready()) {
            world.Backend().WaitForGpu();
        }
        m_scene.reset();
        App::CGameLoader::Get().m_pool.m_chunkThread.m_builder = m_savedBuilder;
        if (m_builder != nullptr) {
            m_builder->Release();
            delete m_builder;
        }
        CreatureTestBase::TearDown();
        if (world.Ready()) {
            world.Resize(CGpuWorld::kWidth, CGpuWorld::kHeight);
        }
        App::CServiceLocator::Get().m_graphics = nullptr;
    }

    std::vector<uint8_t> Frame(bool creature)
    {
        CGpuWorld& world = CGpuWorld::Get();
        world.RenderGameFrame(
            [&] {
                m_scene->DrawCubes();
                if (creature) {
                    m_lost.Render();
                }
            },
            [] {});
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
    static Difference Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        Difference difference;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
                if (i + 3 >= a.size() || i + 3 >= b.size()) {
                    continue;
                }
                const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
                if (d > 24) {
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

    Graphics::CVkBuilder* m_builder = nullptr;
    Graphics::CGraphicsBuilder* m_savedBuilder = nullptr;
    std::unique_ptr<TestSupport::CHarnessScene> m_scene;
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

}  // namespace

// Read only by sanitizer builds (see arena_objects.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_CREATURES_TEST_DIR "/arena_objects.supp";
}
