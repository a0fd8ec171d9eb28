#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/hash_name.h"
#include "graphics/camera_data.h"
#include "graphics/dds_file.h"
#include "graphics/mat_sky.h"
#include "graphics/mat_world.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_texture.h"
#include "resources/resource_pack.h"
#include "support/gpu_world.h"

namespace {

using TestSupport::CGpuWorld;
using TestSupport::ChunkVertex;

// A quad facing a camera that looks along +z from the origin, counter-clockwise on screen.
void AddFacingQuad(std::vector<ChunkVertex>& vertices, std::vector<uint32_t>& indices, float x0, float x1, float z,
                   const float uv[2], uint32_t paletteEntry, uint32_t light)
{
    const auto base = static_cast<uint32_t>(vertices.size());
    const float corners[4][2] = {{x0, -0.5f}, {x1, -0.5f}, {x1, 0.5f}, {x0, 0.5f}};
    for (const auto& corner : corners) {
        vertices.push_back(ChunkVertex{{corner[0], corner[1], z}, {0, 0, -1}, {uv[0], uv[1]}, {paletteEntry, 0}, light});
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        indices.push_back(base + i);
    }
}

class WorldMaterials : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGpuWorld::Get().Ready()) << "no Vulkan device or no baked package";
        CGpuWorld::Get().MakeCurrent();
        m_camera.SetProjection(1.0f);
        m_camera.UpdateView();
        m_savedCamera = App::CFrameContext::Get().m_camera;
        CGpuWorld::UseCamera(&m_camera);
    }
    void TearDown() override { CGpuWorld::UseCamera(m_savedCamera); }

    CCameraData m_camera;
    CCameraData* m_savedCamera = nullptr;
    CGameObject m_owner;
};

TEST_F(WorldMaterials, AChunkFaceWritesItsTileOrPaletteColourLightAndNormalIntoTheGBuffer)
{
    CGpuWorld& world = CGpuWorld::Get();
    auto* pChunk = dynamic_cast<Graphics::CMatWorldChunk*>(CGpuWorld::Material("world_chunk_default"));
    ASSERT_NE(pChunk, nullptr);
    // The left quad shows palette entry 11 open to the sky; the right one a single texel of the atlas, under
    // cover (every corner samples the same point, a texel's corner: atlas coordinates travel in 1/512ths).
    const float atlasPoint[2] = {154.0f / 512.0f, 51.0f / 512.0f};
    std::vector<ChunkVertex> vertices;
    std::vector<uint32_t> indices;
    AddFacingQuad(vertices, indices, -1.0f, 0.0f, 2.0f, atlasPoint, 11, 0xFFFFFFFFu);
    AddFacingQuad(vertices, indices, 0.0f, 1.0f, 2.0f, atlasPoint, 0, 0);
    TestSupport::CHostMesh quads(&m_owner);
    const std::vector<Graphics::ChunkVertex> packed = TestSupport::Packed(vertices.data(), vertices.size());
    quads.Make(Graphics::kTopologyTriangles, packed.data(), 8, sizeof(Graphics::ChunkVertex), indices.data(), 12, 4);
    quads.renderer.m_material = pChunk;

    // Before its first draw the material knows no camera, and its update writes nothing.
    pChunk->m_camera = nullptr;
    std::memset(pChunk->m_block, 0, 80);
    pChunk->Update();
    EXPECT_EQ(pChunk->m_block[63], 0);
    Graphics::CVkRenderTexture& gbuffer = *world.m_gbuffer;
    auto drawFrame = [&] {
        world.RenderFrame([&] {
            gbuffer.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
            quads.renderer.Draw(false);
            gbuffer.EndRender();
        });
    };
    drawFrame();
    EXPECT_EQ(pChunk->m_camera, &m_camera);
    pChunk->Update();
    drawFrame();

    auto at = [](const std::vector<float>& image, uint32_t x, uint32_t y) { return &image[(y * 32 + x) * 4]; };
    const std::vector<float> albedo = world.ReadFloats(gbuffer.ColourTexture(0), 32, 32, 4);
    const std::vector<float> emissive = world.ReadFloats(gbuffer.ColourTexture(1), 32, 32, 4);
    const std::vector<float> normal = world.ReadNormals(gbuffer, 32, 32);
    ASSERT_EQ(albedo.size(), 32u * 32 * 4);
    // Palette texel (11, 0) of the baked palette.
    EXPECT_NEAR(at(albedo, 12, 16)[0], 0.62f, 0.01f);
    EXPECT_NEAR(at(albedo, 12, 16)[1], 0.45f, 0.01f);
    EXPECT_NEAR(at(albedo, 12, 16)[2], 0.26f, 0.01f);
    EXPECT_EQ(at(albedo, 12, 16)[3], 1.0f);
    EXPECT_EQ(at(emissive, 12, 16)[3], 1.0f);
    // The atlas texel under the right quad's point.
    std::vector<uint8_t> file;
    Graphics::DdsHeader header;
    uint64_t offset = 0;
    uint64_t bytes = 0;
    ASSERT_EQ(Graphics::ReadDDSFile("../Resources/Textures/Universe/World/blocks_albedo.DDS", file, header, offset,
                                    bytes),
              Graphics::DdsResult::Ok);
    const uint32_t texelX = static_cast<uint32_t>(atlasPoint[0] * header.width);
    const uint32_t texelY = static_cast<uint32_t>(atlasPoint[1] * header.height);
    const uint8_t* texel = &file[offset + (size_t{texelY} * header.width + texelX) * 4];
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(at(albedo, 20, 16)[c], texel[c] / 255.0f, 0.002f) << c;
    }
    EXPECT_EQ(at(emissive, 20, 16)[3], 0.0f);
    for (uint32_t x : {12u, 20u}) {
        EXPECT_EQ(at(normal, x, 16)[2], -1.0f);
        EXPECT_EQ(at(normal, x, 16)[3], 1.0f);
    }
    // Where nothing was drawn the targets keep their clear colour; the normal's words hold halves of 1.
    EXPECT_EQ(at(albedo, 16, 2)[3], 0.0f);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(at(normal, 16, 2)[c], 1.0f) << c;
    }
}

// A chunk mesh's vertices are relative to its owner (a chunk's block origin): the material places them there.
TEST_F(WorldMaterials, AChunkFaceIsDrawnWhereItsOwnerStands)
{
    CGpuWorld& world = CGpuWorld::Get();
    auto* pChunk = dynamic_cast<Graphics::CMatWorldChunk*>(CGpuWorld::Material("world_chunk_default"));
    ASSERT_NE(pChunk, nullptr);
    // A painted quad 3 units left of its owner, who stands 3 units right of the world's origin: it covers the
    // left half of the view, as the first test's painted quad at the origin does.
    const float anywhere[2] = {0.0f, 0.0f};
    std::vector<ChunkVertex> vertices;
    std::vector<uint32_t> indices;
    AddFacingQuad(vertices, indices, -4.0f, -3.0f, 2.0f, anywhere, 11, 0xFFFFFFFFu);
    CGameObject owner;
    owner.m_transform.m_worldPosition = {3.0f, 0.0f, 0.0f, 1.0f};
    TestSupport::CHostMesh quad(&owner);
    const std::vector<Graphics::ChunkVertex> packed = TestSupport::Packed(vertices.data(), vertices.size());
    quad.Make(Graphics::kTopologyTriangles, packed.data(), 4, sizeof(Graphics::ChunkVertex), indices.data(), 6, 4);
    quad.renderer.m_material = pChunk;
    Graphics::CVkRenderTexture& gbuffer = *world.m_gbuffer;
    for (int frame = 0; frame < 2; ++frame) {
        pChunk->Update();
        world.RenderFrame([&] {
            gbuffer.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
            quad.renderer.Draw(false);
            gbuffer.EndRender();
        });
    }
    const std::vector<float> albedo = world.ReadFloats(gbuffer.ColourTexture(0), 32, 32, 4);
    ASSERT_EQ(albedo.size(), 32u * 32 * 4);
    EXPECT_NEAR(albedo[(16 * 32 + 12) * 4 + 0], 0.62f, 0.01f);
    EXPECT_EQ(albedo[(16 * 32 + 12) * 4 + 3], 1.0f);
    EXPECT_EQ(albedo[(16 * 32 + 20) * 4 + 3], 0.0f);
}

// A game's camera, held by the chunk material from its last draw and kept by the source-signal material, goes with
// its game; the next frame's material updates must not read it.
TEST_F(WorldMaterials, ACameraThatGoesIsHeldByNoMaterialAndIsNoLongerActive)
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    auto* pChunk = dynamic_cast<Graphics::CWorldMaterial*>(pack.FindMaterial(HashName("world_chunk_default")));
    auto* pSignal = dynamic_cast<Graphics::CWorldMaterial*>(pack.FindMaterial(HashName("source_signal")));
    ASSERT_NE(pChunk, nullptr);
    ASSERT_NE(pSignal, nullptr);
    CCameraData*& active = App::CFrameContext::Get().m_camera;
    auto gameCamera = std::make_unique<CCameraData>();
    active = gameCamera.get();
    pChunk->SetObjectParam(gameCamera.get());
    pSignal->Update();
    EXPECT_EQ(pSignal->m_camera, gameCamera.get());
    // Kept while it lives, though another camera is active now.
    active = &m_camera;
    pSignal->Update();
    EXPECT_EQ(pSignal->m_camera, gameCamera.get());

    active = gameCamera.get();
    gameCamera.reset();
    EXPECT_EQ(pChunk->m_camera, nullptr);
    EXPECT_EQ(pSignal->m_camera, nullptr);
    EXPECT_EQ(active, nullptr);
    pChunk->Update();
    active = &m_camera;
    pSignal->Update();
    EXPECT_EQ(pSignal->m_camera, &m_camera);
}

TEST_F(WorldMaterials, TheSunDrawsAroundTheEyeIntoTheFirstTargetWithItsBrightnessInAlpha)
{
    CGpuWorld& world = CGpuWorld::Get();
    auto* pSun = dynamic_cast<Graphics::CMatSun*>(CGpuWorld::Material("env_sun_default"));
    ASSERT_NE(pSun, nullptr);
    ASSERT_NE(pSun->Texture(0), nullptr);
    // The sun's quad, 2.5 units out along +z; the eye far from the origin sees it all the same.
    const float quad[20] = {-0.25f, -0.25f, 2.5f, 0, 1, 0.25f, -0.25f, 2.5f, 1, 1,
                            0.25f,  0.25f,  2.5f, 1, 0, -0.25f, 0.25f, 2.5f, 0, 0};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    TestSupport::CHostMesh sun(&m_owner);
    sun.Make(Graphics::kTopologyTriangles, quad, 4, 20, indices, 6, 2);
    sun.renderer.m_material = pSun;
    m_camera.m_world.m[0][3] = 100.0f;
    m_camera.UpdateView();
    pSun->m_parameters[3] = 0.5f;
    Graphics::CVkRenderTexture& gbuffer = *world.m_gbuffer;
    world.RenderFrame([&] {
        gbuffer.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0, nullptr);
        sun.renderer.Draw(false);
        gbuffer.EndRender();
    });
    pSun->m_parameters[3] = 1.0f;
    const std::vector<float> albedo = world.ReadFloats(gbuffer.ColourTexture(0), 32, 32, 4);
    const std::vector<float> normal = world.ReadNormals(gbuffer, 32, 32);
    ASSERT_EQ(albedo.size(), 32u * 32 * 4);
    const float* centre = &albedo[(16 * 32 + 16) * 4];
    EXPECT_NEAR(centre[0], 1.0f, 0.01f);
    EXPECT_NEAR(centre[2], 0.70f, 0.01f);
    EXPECT_NEAR(centre[3], 1.0f, 0.02f);  // the disc's full alpha × the brightness 0.5, doubled for the sun
    // Only the first target is written: the normals keep their clear value, halves of 1.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(normal[(16 * 32 + 16) * 4 + c], 1.0f) << c;
    }
    EXPECT_EQ(albedo[(1 * 32 + 1) * 4 + 3], 0.0f);
}

}  // namespace
