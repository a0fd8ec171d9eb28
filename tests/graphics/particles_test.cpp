/*
 * Follows particle emitters through index building, lifetime and drawing. The first test builds
 * only the quad mesh with no graphics service present, the second steps the particle system by
 * hand with a fixed frame time, and the third renders a looping emitter through the post effect
 * and reads its targets back. The service locator, frame clock, camera and particle system are
 * shared by the process, so what a test replaces is restored and emitters living on the stack are
 * out of the system before they are destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/frame_context.h"
#include "core/linear_arena.h"
#include "graphics/camera_data.h"
#include "graphics/graphics_api.h"
#include "graphics/mat_particle.h"
#include "graphics/particle_system.h"
#include "graphics/post_particles.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "platform/service_locator.h"
#include "support/gpu_world.h"

namespace {

using TestSupport::CGpuWorld;

// The largest vertex index, 43999 for 11000 particles, would still fit 16 bits. What passes 65536
// between the two cases is the number of indices: 60000 against 66000. The cases bracket the
// switch and do not pin its exact point.
TEST(Particles, QuadIndicesNeedThirtyTwoBitsFromElevenThousandParticles)
{
    if (CLinearArena::Get().m_block == nullptr) {
        CLinearArena::Get().Create(256u << 20);
    }
    // The mesh alone: without a backend nothing reaches a device.
    Graphics::CGraphicsAPI* pSaved = App::CServiceLocator::Get().m_graphics;
    App::CServiceLocator::Get().m_graphics = nullptr;
    struct Case {
        uint32_t particles;
        uint32_t indexSize;
    };
    for (const Case& entry : {Case{10000, 2}, Case{11000, 4}}) {
        Graphics::CParticleEmitter emitter;
        emitter.m_particleCount = entry.particles;
        emitter.CreateGpuBuffers(nullptr);
        EXPECT_EQ(emitter.m_mesh.m_indexSize, entry.indexSize);
        EXPECT_EQ(emitter.m_mesh.m_indexCount, 6 * entry.particles);
        EXPECT_EQ(emitter.m_mesh.m_vertexCount, 0u);
        // Particle p: 4p, 4p + 1, 4p + 2, 4p + 1, 4p + 3, 4p + 2.
        const uint32_t p = entry.particles - 1;
        const uint32_t expected[6] = {4 * p, 4 * p + 1, 4 * p + 2, 4 * p + 1, 4 * p + 3, 4 * p + 2};
        for (uint32_t i = 0; i < 6; ++i) {
            const size_t at = size_t{p} * 6 + i;
            // The index memory is untyped here, so it has to be read at the width the emitter
            // chose.
            const uint32_t index = entry.indexSize == 2 ? reinterpret_cast<uint16_t*>(emitter.m_mesh.m_indices)[at]
                                                         : reinterpret_cast<uint32_t*>(emitter.m_mesh.m_indices)[at];
            EXPECT_EQ(index, expected[i]);
        }
        emitter.Release();
    }
    App::CServiceLocator::Get().m_graphics = pSaved;
}

TEST(Particles, AnEmitterLeavesTheSystemAfterItsLifeUnlessItLoops)
{
    Graphics::CParticleSystem& system = Graphics::CParticleSystem::Get();
    CFrameClock& clock = App::CFrameContext::Get().m_frameClock;
    const float savedDelta = clock.m_delta;
    // Quarter seconds add up exactly in binary, so the comparison at delay plus lifetime, 0.25 +
    // 0.5 = 0.75, does not hang on rounding.
    clock.m_delta = 0.25f;
    Graphics::CParticleEmitter once;
    Graphics::CParticleEmitter looping;
    looping.m_looping = 1;
    for (Graphics::CParticleEmitter* pEmitter : {&once, &looping}) {
        pEmitter->m_id = system.NextId();
        pEmitter->m_active = 1;
        pEmitter->m_delay = 0.25f;
        pEmitter->m_lifetime = 0.5f;
        system.Register(pEmitter);
    }
    // Read after both registrations and compared only relatively, so emitters already in the
    // system do not matter as long as they stay.
    const uint32_t before = system.Count();
    // Elapsed 0, 0.25, 0.5 and 0.75 stay; past 0.75 the emitter leaves, in the walk that finds it expired.
    for (int frame = 0; frame < 4; ++frame) {
        system.Update();
        EXPECT_EQ(system.Count(), before) << frame;
    }
    system.Update();
    EXPECT_EQ(system.Count(), before - 1);
    EXPECT_EQ(once.m_active, 0);
    EXPECT_EQ(looping.m_active, 1);
    // Twenty more steps are 5 seconds, many times the looping emitter's 0.75.
    for (int frame = 0; frame < 20; ++frame) {
        system.Update();
    }
    EXPECT_EQ(system.Count(), before - 1);
    // The system was given the address of a local, so the looping emitter must be taken out before
    // it goes out of scope; the other one has already left.
    system.Unregister(looping.m_id);
    clock.m_delta = savedDelta;
}

TEST(Particles, TheParticleEffectDrawsAnEmittersQuadsOverThePreviousPicture)
{
    CGpuWorld& world = CGpuWorld::Get();
    ASSERT_TRUE(world.Ready()) << "no Vulkan device or no baked package";
    world.MakeCurrent();
    CCameraData camera;
    camera.SetProjection(static_cast<float>(CGpuWorld::kWidth) / static_cast<float>(CGpuWorld::kHeight));
    camera.UpdateView();
    CCameraData* pSaved = App::CFrameContext::Get().m_camera;
    CGpuWorld::UseCamera(&camera);

    auto* pMaterial = dynamic_cast<Graphics::CMatParticle*>(CGpuWorld::Material("particle_looped"));
    ASSERT_NE(pMaterial, nullptr);
    pMaterial->SetTexture(0, CGpuWorld::Texture("particle_default"));
    // Big bright particles in a box 6 units ahead of the camera.
    Graphics::CParticleEmitter emitter;
    emitter.m_particleCount = 64;
    emitter.m_looping = 1;
    emitter.m_active = 1;
    emitter.m_elapsed = 3.0f;
    emitter.m_material = pMaterial;
    emitter.m_transform.m_worldPosition = {0.0f, 0.0f, 6.0f, 1.0f};
    // Comes after the position is set, so that the matrix takes in the move to z = 6.
    emitter.UpdateWorldMatrix();
    // Made on a builder's own list, as a job would make it, since the start-up pass is over.
    Graphics::CVkBuilder builder;
    // The builder is initialised before the emitter uses it and released only after the emitter,
    // once the frame has been drawn and read back.
    builder.Init();
    emitter.m_id = Graphics::CParticleSystem::Get().NextId();
    emitter.CreateGpuBuffers(&builder);
    emitter.Load();
    Graphics::CParticleSystem::Get().Register(&emitter);

    Graphics::CPostParticles& effect = world.m_particles;
    TestSupport::CTestPicture& picture = world.m_floatPicture;
    world.RenderFrame([&] {
        // The picture has to be drawn first, since the effect takes it as input.
        picture.Render(nullptr, nullptr);
        EXPECT_TRUE(effect.Render(&picture, world.m_post.m_quad.m_renderTexture));
    });
    // Target 1 holds the particles alone and target 0 the picture with the particles over it.
    Graphics::CVkRenderTexture& particles = *effect.TargetOf(1);
    const std::vector<float> drawn =
        world.ReadFloats(particles.ColourTexture(0), CGpuWorld::kWidth, CGpuWorld::kHeight, 4);
    const std::vector<float> combined =
        world.ReadFloats(effect.TargetOf(0)->ColourTexture(0), CGpuWorld::kWidth, CGpuWorld::kHeight, 4);
    // Unregistered before its buffers are released, so the system no longer holds an emitter
    // without them.
    Graphics::CParticleSystem::Get().Unregister(emitter.m_id);
    emitter.Release();
    builder.Release();
    CGpuWorld::UseCamera(pSaved);

    ASSERT_EQ(drawn.size(), size_t{CGpuWorld::kWidth} * CGpuWorld::kHeight * 4);
    // Counts float values and not pixels: one pixel can add up to four.
    const uint32_t lit = static_cast<uint32_t>(
        std::count_if(drawn.begin(), drawn.end(), [](float value) { return value > 0.01f; }));
    EXPECT_GT(lit, 20u);
    // Over a black picture the combined output is the particles themselves.
    EXPECT_EQ(drawn, combined);
}

}  // namespace
