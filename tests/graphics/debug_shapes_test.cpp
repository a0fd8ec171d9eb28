/*
 * Checks the debug line shapes from their vertex lists to the pixels they leave in the G-buffer.
 * The first test needs no device; the others share a fixture that puts its own camera into the
 * frame context and restores the earlier one. A box is queued on the overlay's cube, directly or
 * through a collider's Render, then drawn by RenderGameFrame, which also empties the queue. The
 * overlay is a singleton, so an instance left queued would upset a later test's counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_context.h"
#include "graphics/camera_data.h"
#include "graphics/debug_overlay.h"
#include "graphics/debug_shapes.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "physics/collider.h"
#include "support/gpu_world.h"

namespace {

using TestSupport::CGpuWorld;

TEST(DebugShapes, MeshesHoldTheirLineLists)
{
    struct Expected {
        std::vector<float> lines;
        size_t vertices;
    };
    const Expected table[] = {{Graphics::CubeLines(), 24},
                              {Graphics::CircleLines(0), 64},
                              {Graphics::CapsuleCapLines(true), 128},
                              {Graphics::CapsuleCapLines(false), 128},
                              {Graphics::CapsuleSideLines(), 8}};
    for (const Expected& entry : table) {
        // Three floats make a vertex and two vertices a line: the cube's 12 edges give 24
        // vertices, or 72 floats.
        EXPECT_EQ(entry.lines.size(), entry.vertices * 3);
    }
    // The cube's edges run between its corners at +-0.5; the caps keep to their half.
    for (float value : Graphics::CubeLines()) {
        EXPECT_EQ(std::abs(value), 0.5f);
    }
    const std::vector<float> upper = Graphics::CapsuleCapLines(true);
    const std::vector<float> lower = Graphics::CapsuleCapLines(false);
    // Starting at 1 and stepping by 3 visits the y of each vertex. The lower cap is read with the
    // upper one's length, since both should hold 128 vertices.
    for (size_t i = 1; i < upper.size(); i += 3) {
        EXPECT_GE(upper[i], -1e-6f);
        EXPECT_LE(lower[i], 1e-6f);
    }
}

class DebugOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
        m_camera.SetProjection(static_cast<float>(CGpuWorld::kWidth) / static_cast<float>(CGpuWorld::kHeight));
        m_camera.UpdateView();
        // Taken before UseCamera replaces it, so that TearDown can put it back and the context
        // keeps no pointer to a member of a finished fixture.
        m_saved = App::CFrameContext::Get().m_camera;
        CGpuWorld::UseCamera(&m_camera);
    }
    void TearDown() override { CGpuWorld::UseCamera(m_saved); }
    // Pixels of the G-buffer's albedo in a debug shape's green, tinted by the material's colour (white at half
    // alpha).
    static uint32_t GreenPixels()
    {
        CGpuWorld& world = CGpuWorld::Get();
        Graphics::CVkRenderTexture& gbuffer = *world.m_post.m_quad.m_renderTexture;
        const std::vector<float> albedo =
            world.ReadFloats(gbuffer.ColourTexture(0), CGpuWorld::kWidth, CGpuWorld::kHeight, 4);
        uint32_t count = 0;
        for (size_t i = 0; i < albedo.size(); i += 4) {
            // 0, 1 and 0.5 are exact in binary floating point, so no tolerance is used. Blue is
            // not looked at.
            count += albedo[i] == 0.0f && albedo[i + 1] == 1.0f && albedo[i + 3] == 0.5f ? 1 : 0;
        }
        return count;
    }

    CCameraData m_camera;
    CCameraData* m_saved = nullptr;
};

TEST_F(DebugOverlay, AShapeTakesUpTo512InstancesAFrameAndNoneWithoutColours)
{
    App::CDebug& overlay = App::CDebug::Get();
    Graphics::CDebugCube& cube = overlay.m_cube;
    for (uint32_t i = 0; i < App::CDebug::kInstanceCapacity; ++i) {
        ASSERT_TRUE(cube.AddInstance(Math::kMatIdentity, overlay.m_colour)) << i;
    }
    EXPECT_FALSE(cube.AddInstance(Math::kMatIdentity, overlay.m_colour));
    EXPECT_EQ(cube.m_lines.Queued(), App::CDebug::kInstanceCapacity);
    CGpuWorld::Get().RenderGameFrame({});
    EXPECT_EQ(cube.m_lines.Queued(), 0u);
    EXPECT_TRUE(cube.AddInstance(Math::kMatIdentity, overlay.m_colour));
    // Draws the instance just added, which leaves the shared queue empty for the tests that
    // follow.
    CGpuWorld::Get().RenderGameFrame({});

    // A shape without per-instance colours queues nothing.
    Graphics::CDebugRay plain;
    EXPECT_FALSE(plain.AddInstance(Math::kMatIdentity, overlay.m_colour));
}

TEST_F(DebugOverlay, AQueuedBoxIsDrawnInItsColourIntoTheGBufferOnce)
{
    CGpuWorld& world = CGpuWorld::Get();
    App::CDebug& overlay = App::CDebug::Get();
    // A 2-unit box 4 units ahead of the camera, in green.
    Math::Matrix4 box = Math::kMatIdentity;
    box.m[0][0] = box.m[1][1] = box.m[2][2] = 2.0f;
    // Translation sits in the last column, so row 2 moves z: the cube's +-0.5, scaled by 2 and
    // moved by 4, spans z from 3 to 5.
    box.m[2][3] = 4.0f;
    overlay.m_colour = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(overlay.m_cube.AddInstance(box, overlay.m_colour));
    // Back to white before the frame is drawn, so the green counted below also shows that the
    // instance kept the colour it was queued with.
    overlay.m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    world.RenderGameFrame({});
    EXPECT_GT(GreenPixels(), 40u);
    // The queue was emptied by that frame's draw.
    world.RenderGameFrame({});
    EXPECT_EQ(GreenPixels(), 0u);
}

TEST_F(DebugOverlay, AColliderBoxIsDrawnAsADebugCubeOfItsSizeAndPlaceInItsColour)
{
    // A 2-unit box collider 4 units ahead of the camera, in green.
    Physics::CColliderBox box;
    box.m_size = {2.0f, 2.0f, 2.0f, 0.0f};
    box.m_centreOffset = {0.0f, 0.0f, 4.0f, 0.0f};
    box.m_debugColour = {0.0f, 1.0f, 0.0f, 1.0f};
    box.UpdateShape();
    box.Render();
    EXPECT_EQ(App::CDebug::Get().m_cube.m_lines.Queued(), 1u);
    CGpuWorld::Get().RenderGameFrame({});
    const uint32_t near = GreenPixels();
    EXPECT_GT(near, 40u);

    // Twice as far away, the same box covers fewer pixels.
    box.m_centreOffset = {0.0f, 0.0f, 8.0f, 0.0f};
    box.UpdateShape();
    box.Render();
    CGpuWorld::Get().RenderGameFrame({});
    EXPECT_GT(GreenPixels(), 0u);
    EXPECT_LT(GreenPixels(), near);
}

}  // namespace
