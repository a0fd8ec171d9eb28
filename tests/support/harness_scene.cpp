/*
 * Builds a fixed set of textured cubes as one mesh and renders it through the game's frame with a
 * camera and lighting that do not change. The constructor turns the block list into vertices and
 * indices, packs them into host-visible buffers and installs the camera and the environment
 * reader. RenderFrame queues the optional effects first and then passes DrawCubes to the world.
 * The destructor takes the camera and the reader out again. The world must be ready before a scene
 * is made and must outlive it.
 */
#include "support/harness_scene.h"

#include <cmath>

#include "core/frame_context.h"
#include "graphics/post_block_break.h"
#include "graphics/post_inputs.h"
#include "graphics/vk_graphics.h"

namespace TestSupport {

namespace {

struct Vec3 {
    float x, y, z;
};

// Face order -X, +X, -Y, +Y, -Z, +Z: the outward normal, and the face's right and up seen from outside.
constexpr Vec3 kNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// For each face, up × right gives the outward normal, which keeps the winding the same on all six;
// a changed entry has to keep that.
constexpr Vec3 kRights[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
constexpr Vec3 kUps[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
constexpr float kTile = 1.0f / 32.0f;

// The position is the block's lowest corner, so x = 2 covers 2 to 3.
struct Block {
    int x, y, z;
    uint32_t sideTile, topTile, bottomTile;
    uint32_t palette;  // 0: the atlas tiles
};

// Appends 24 vertices and 36 indices, four and six a face, because corners cannot be shared
// between faces with different normals. Faces hidden by a neighbour are added too.
void AddBlock(const Block& block, std::vector<ChunkVertex>& vertices, std::vector<uint32_t>& indices)
{
    constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int face = 0; face < 6; ++face) {
        const uint32_t tile = face == 3 ? block.topTile : face == 2 ? block.bottomTile : block.sideTile;
        // Tiles are numbered along rows of 32: tile 33 is column 1, row 1, so both offsets are
        // 1/32.
        const float tileU = static_cast<float>(tile % 32) * kTile;
        const float tileV = static_cast<float>(tile / 32) * kTile;
        const auto base = static_cast<uint32_t>(vertices.size());
        for (const auto& corner : kCorners) {
            const Vec3& n = kNormals[face];
            const Vec3& r = kRights[face];
            const Vec3& u = kUps[face];
            ChunkVertex vertex{};
            vertex.position[0] = static_cast<float>(block.x) + 0.5f + 0.5f * (n.x + r.x * corner[0] + u.x * corner[1]);
            vertex.position[1] = static_cast<float>(block.y) + 0.5f + 0.5f * (n.y + r.y * corner[0] + u.y * corner[1]);
            vertex.position[2] = static_cast<float>(block.z) + 0.5f + 0.5f * (n.z + r.z * corner[0] + u.z * corner[1]);
            vertex.normal[0] = n.x;
            vertex.normal[1] = n.y;
            vertex.normal[2] = n.z;
            // A texel inside the tile (coordinates travel in 1/512ths, texels of the 512-wide atlas), so the point
            // sampler never reads the next one.
            vertex.uv[0] = tileU + (corner[0] * 7.0f + 8.0f) / 512.0f;
            // V runs down the image, so the sign is turned: an upper corner lands on texel 1 of
            // the tile's 16 and a lower one on texel 15.
            vertex.uv[1] = tileV + (8.0f - corner[1] * 7.0f) / 512.0f;
            vertex.palette[0] = block.palette;
            // The underside gets no sky light; Packed only asks whether the value is zero.
            vertex.light = face == 2 ? 0 : 0xFFFFFFFFu;
            vertices.push_back(vertex);
        }
        // Both triangles run counter-clockwise seen from outside. The base makes the indices count
        // from this face's first vertex in the shared list.
        for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) {
            indices.push_back(base + index);
        }
    }
}

// A camera at the eye looking at the target, with y up.
void LookAt(CCameraData& camera, Vec3 eye, Vec3 target)
{
    Vec3 f{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = {f.x / fl, f.y / fl, f.z / fl};
    // right = up × forward, up' = forward × right (x right, y up, z forward).
    Vec3 r{f.z, 0.0f, -f.x};
    const float rl = std::sqrt(r.x * r.x + r.z * r.z);
    r = {r.x / rl, 0.0f, r.z / rl};
    const Vec3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
    Math::Matrix4& m = camera.m_world;
    // The identity supplies the bottom row 0, 0, 0, 1, as the loop fills just the upper three. The
    // eye goes into the last column as the translation.
    m = Math::kMatIdentity;
    const Vec3 columns[4] = {r, u, f, eye};
    for (int column = 0; column < 4; ++column) {
        m.m[0][column] = columns[column].x;
        m.m[1][column] = columns[column].y;
        m.m[2][column] = columns[column].z;
    }
}

// The values are constant, so the environment does not vary from one frame to the next.
bool DaylightEnvironment(Graphics::EnvironmentRecords& records)
{
    records = Graphics::EnvironmentRecords{{24.0f, 60.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 0.0f},
                                           {0.8f, 0.8f, 0.8f, 1.0f},   {1.1f, 1.1f, 1.1f, 1.0f},
                                           14};
    return true;
}

}  // namespace

// The floor has 9 × 9 = 81 blocks and 8 more stand on it, so m_cubeCount is 89, with 2136 vertices
// and 3204 indices.
CHarnessScene::CHarnessScene(CGpuWorld& world) : m_world(world)
{
    std::vector<Block> blocks;
    for (int x = -4; x <= 4; ++x) {
        for (int z = -4; z <= 4; ++z) {
            blocks.push_back({x, 0, z, 4, 3, 2, 0});
        }
    }
    blocks.push_back({-2, 1, -1, 1, 1, 1, 0});   // stone
    blocks.push_back({-2, 2, -1, 1, 1, 1, 0});
    blocks.push_back({-1, 1, -1, 1, 1, 1, 0});
    blocks.push_back({2, 1, 1, 12, 13, 13, 0});  // a log
    blocks.push_back({2, 2, 1, 12, 13, 13, 0});
    blocks.push_back({2, 3, 1, 12, 13, 13, 0});
    blocks.push_back({0, 1, 2, 0, 0, 0, 10});    // a beacon, painted with its glowing palette colour
    blocks.push_back({1, 1, -2, 16, 16, 16, 0});  // sand
    std::vector<ChunkVertex> vertices;
    std::vector<uint32_t> indices;
    for (const Block& block : blocks) {
        AddBlock(block, vertices, indices);
    }
    m_cubeCount = static_cast<uint32_t>(blocks.size());
    const std::vector<Graphics::ChunkVertex> packed = Packed(vertices.data(), vertices.size());
    m_cubes.Make(Graphics::kTopologyTriangles, packed.data(), static_cast<uint32_t>(packed.size()),
                 sizeof(Graphics::ChunkVertex), indices.data(), static_cast<uint32_t>(indices.size()), 4);
    m_cubes.renderer.m_material = CGpuWorld::Material("world_chunk_default");

    LookAt(m_camera, {-6.0f, 6.5f, -9.0f}, {0.5f, 0.5f, 0.5f});
    m_camera.UpdateView();
    // The aspect ratio is taken once, so a scene that lives through a Resize keeps the old one.
    m_camera.SetProjection(m_world.Backend().GetAspectRatio());
    // Saved before UseCamera replaces it, so the destructor can put it back.
    m_savedCamera = App::CFrameContext::Get().m_camera;
    CGpuWorld::UseCamera(&m_camera);
    Graphics::SetEnvironmentReader(DaylightEnvironment);
}

// Must run while m_camera still exists: UseCamera also clears the pointers to it that world
// materials kept.
CHarnessScene::~CHarnessScene()
{
    CGpuWorld::UseCamera(m_savedCamera);
    Graphics::SetEnvironmentReader({});
}

void CHarnessScene::DrawCubes()
{
    m_cubes.renderer.Draw(false);
}

void CHarnessScene::RenderFrame()
{
    // Both are queued before the frame is rendered, and again for each frame.
    if (m_queueEffects) {
        // The beacon's signal and the cracks of the stone block being struck.
        m_world.m_post.m_sourceSignal.AddSource(Math::VectorInt3{0, 0, 0}, m_camera, (0u << 12) | (2u << 8) | 254u,
                                                4.0f);
        // The first three numbers are the middle of the stone block at -2, 1, -1.
        m_world.m_post.m_blockBreak.AddMark(Graphics::BlockBreakMark{-1.5f, 1.5f, -0.5f, 1.0f, 1.0f, 1.0f, 0.7f});
    }
    m_world.RenderGameFrame([this] { DrawCubes(); });
}

}  // namespace TestSupport
