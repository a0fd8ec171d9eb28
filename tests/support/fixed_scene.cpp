/*
 * Builds one repeatable world scene on the shared GPU test device, for tests that compare
 * pictures. The constructor generates a world from a fixed seed, waits until its chunks are
 * meshed, places the camera above the ground and marks the scene ready once two frames match.
 * Clock and random numbers are set anew before each frame, so a picture changes only through the
 * world, the camera or the settings. Tests then switch effects, edit blocks or draw single items.
 * The device, frame context and settings source are shared by the process, so the destructor puts
 * them back.
 */
#include "support/fixed_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/frame_context.h"
#include "core/random.h"
#include "gameinfo/game_settings.h"
#include "graphics/camera_data.h"
#include "graphics/post_inputs.h"
#include "graphics/vk_graphics.h"
#include "hud/hud_inv_item.h"
#include "resources/resource_pack.h"
#include "support/gpu_world.h"
#include "support/temp_folder.h"
#include "world/environment.h"
#include "world/game_loader.h"
#include "world/u_worker.h"
#include "world/universe.h"
#include "world/world_client.h"
#include "world/world_fixture.h"
#include "world/world_gen_noise.h"

namespace TestSupport {

namespace {

// The random generator is seeded with this before each draw, so effects that use random numbers
// repeat exactly.
constexpr uint64_t kRandomSeed = 0x5EED;
constexpr float kClockTime = 12.5f;
constexpr float kSpot[3] = {8.5f, 80.0f, 8.5f};

// A camera at the eye looking at the target, with y up.
void LookAt(CCameraData& camera, const float eye[3], const float target[3])
{
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& c : f) {
        c /= fl;
    }
    // This is the cross product of the y axis and the forward vector, so the right vector stays
    // level. Looking along +z gives right (1, 0, 0) and up (0, 1, 0).
    float r[3] = {f[2], 0.0f, -f[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    camera.m_world = Math::kMatIdentity;
    for (int row = 0; row < 3; ++row) {
        // The columns hold right, up, forward and position; EyeRay reads them back in this order.
        camera.m_world.m[row][0] = r[row];
        camera.m_world.m[row][1] = u[row];
        camera.m_world.m[row][2] = f[row];
        camera.m_world.m[row][3] = eye[row];
    }
    camera.SetProjection(static_cast<float>(CFixedScene::kWidth) / static_cast<float>(CFixedScene::kHeight));
    camera.UpdateView();
}

// The height of the highest block of the world column at (x, z).
int GroundHeight(WorldTest::TestWorld& t, int x, int z)
{
    // The shift rounds down for negative numbers too: x = -1 is in chunk -1, at column -1 & 15 =
    // 15.
    Multiverse::CWorldChunk* chunk = t.Chunk(x >> 4, z >> 4);
    if (chunk == nullptr) {
        return 64;
    }
    for (int y = kChunkHeight - 1; y > 0; --y) {
        if (chunk->m_physics.ReadCell(MakeCellIndex(x & 15, y, z & 15)).m_blockId != 0) {
            return y;
        }
    }
    return 0;
}

// This is true only for the moment of the call, as a finished job may lead to another. Callers
// therefore ask again on each frame and combine it with other signs.
bool PoolIdle()
{
    const Multiverse::CUWorker& pool = App::CGameLoader::Get().m_pool;
    for (int priority = 0; priority < Multiverse::CUWorker::kPriorityCount; ++priority) {
        if (pool.Pending(priority) != 0 || pool.Queued(priority) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Members are destroyed from the last to the first: the pawn before the world, the world before
// the loader, and the settings before the folder they were given.
struct CFixedScene::Parts {
    CCameraData camera;
    CCameraData* savedCamera = nullptr;
    CTempFolder folder;
    App::CGameSettings settings{folder.Wide("settings")};
    Multiverse::CEnvironment environment;
    std::unique_ptr<WorldTest::LoaderScope> loader;
    std::unique_ptr<WorldTest::TestWorld> world;
    std::shared_ptr<WorldTest::CTestPawn> pawn;
};

CFixedScene::CFixedScene() : m_parts(std::make_unique<Parts>())
{
    CGpuWorld& gpu = CGpuWorld::Get();
    // Without a device the item list is still created, but the constructor ends before the scene
    // is marked ready.
    if (!gpu.Ready()) {
        WorldTest::ItemListEnvironment::Get();
        return;
    }
    Parts& p = *m_parts;
    gpu.MakeCurrent();
    // The scene keeps its world and item models to the end of the process, and the driver the blocks behind them.
    HoldSoftwareDriverLoaded();
    // The item types upload their models on an open list, as in the start-up pass.
    gpu.RenderFrame([] { WorldTest::ItemListEnvironment::Get(); });
    // The camera of the frame context is kept so that the destructor can restore it; the one set
    // here lives in Parts and dies with it.
    p.savedCamera = App::CFrameContext::Get().m_camera;
    App::CFrameContext::Get().m_camera = &p.camera;
    ApplyQuality(kDefaultSettings);
    gpu.Resize(kWidth, kHeight);
    gpu.RenderFrame([&] { p.environment.Init(); });
    p.environment.Load();
    p.environment.Reset();
    p.environment.Start();
    p.settings.m_viewDistance = kViewDistance;

    p.loader = std::make_unique<WorldTest::LoaderScope>();
    // The world's own GPU objects are made on an open list, as in the start-up pass.
    gpu.RenderFrame([&] { p.world = std::make_unique<WorldTest::TestWorld>(true, kViewDistance); });
    // The generator is seeded before the pawn is registered, so the chunks made for the pawn come
    // from this seed.
    Multiverse::WorldGenerator& generator = Multiverse::GetWorldGenerator();
    generator.m_seed = Multiverse::CUniverse::SeedFromText(u"Benchmark");
    generator.m_noise.Seed(generator.m_seed);
    p.pawn = std::make_shared<WorldTest::CTestPawn>(0, true, kSpot[0], kSpot[1], kSpot[2]);
    if (!p.world->world.RegisterWorldClient(p.pawn)) {
        return;
    }

    // The ground around the pawn, every chunk in view meshed and drawn.
    const uint64_t meshed = uint64_t{2 * kViewDistance} * (2 * kViewDistance);
    // The ground is not known yet, so the camera first looks from the pawn's own height. It is
    // moved once the column below can be read.
    const float lookFrom[3] = {kSpot[0], kSpot[1], kSpot[2]};
    const float lookAt[3] = {kSpot[0], kSpot[1] - 2.0f, kSpot[2] + 40.0f};
    LookAt(p.camera, lookFrom, lookAt);
    // Every chunk live, and then no job of the pool queued or running: a chunk is meshed again when a neighbour
    // arrives, and on a busy machine the last of those jobs end long after the last chunk came alive.
    const bool meshedAll = WorldTest::WaitUntil(
        [&] {
            p.world->Tick();
            DrawFrame();
            return p.world->world.ChunkMap().LiveChunkCount() >= meshed &&
                   App::CGameLoader::Get().m_pending.load() == 0 && PoolIdle();
        },
        std::chrono::seconds(600));
    if (!meshedAll) {
        return;
    }

    // The eye goes 8 blocks above the ground and looks at a point 2 above it and 40 ahead, a
    // gentle slope down over the terrain.
    const int ground = GroundHeight(*p.world, static_cast<int>(kSpot[0]), static_cast<int>(kSpot[2]));
    const float eye[3] = {kSpot[0], static_cast<float>(ground) + 8.0f, kSpot[2]};
    const float target[3] = {kSpot[0], static_cast<float>(ground) + 2.0f, kSpot[2] + 40.0f};
    LookAt(p.camera, eye, target);
    Multiverse::WorldTime time;
    time.m_hour = 9;
    time.m_minute = 30;
    // Advance runs after seeding, so random numbers it may draw on this thread are the same in
    // each run.
    Math::SeedThreadRandom(kRandomSeed);
    p.environment.Advance(time, 0.0f, 1.0f, p.settings);

    // The finished meshes reach the frame through the chunks' own steps: the scene is ready once two frames in a
    // row are the same picture.
    std::vector<uint8_t> previous;
    const bool settled = WorldTest::WaitUntil(
        [&] {
            p.world->Tick();
            DrawFrame();
            uint32_t width = 0;
            uint32_t height = 0;
            std::vector<uint8_t> frame = ReadFrame(width, height);
            // An empty frame never counts as a match; otherwise a failed read would equal the
            // empty vector the comparison starts with.
            const bool same = !frame.empty() && frame == previous && PoolIdle();
            previous = std::move(frame);
            return same;
        },
        std::chrono::seconds(600));
    m_ready = settled;
}

// The GPU must be done with the last frames before the world and its buffers go. If the device was
// not ready, the constructor replaced nothing and there is nothing to restore.
CFixedScene::~CFixedScene()
{
    CGpuWorld& gpu = CGpuWorld::Get();
    if (!gpu.Ready()) {
        return;
    }
    Parts& p = *m_parts;
    gpu.Backend().WaitForGpu();
    p.pawn.reset();
    p.world.reset();
    p.loader.reset();
    p.environment.Stop();
    p.environment.Release();
    // The source points at m_video, a member of this object, so it is cleared before the object
    // ends. The effects are then applied again and no longer depend on the scene's settings.
    Graphics::SetVideoSettingsSource(nullptr);
    gpu.Backend().WaitForGpu();
    gpu.m_post.ApplySettings();
    gpu.m_chaos.ApplySettings();
    gpu.Resize(CGpuWorld::kWidth, CGpuWorld::kHeight);
    App::CFrameContext::Get().m_camera = p.savedCamera;
}

// A number outside 0 to 3 selects no preset and keeps the default settings, apart from the view
// distance.
void CFixedScene::ApplyQuality(int preset)
{
    m_video = App::VideoSettings{};
    m_video.m_viewDistance = kViewDistance;
    if (preset >= 0 && preset < 4) {
        // The values are taken by position, so these lines must follow the order of a row in the
        // preset table.
        const uint8_t* values = App::kQualityPresets[preset];
        m_video.m_preset = static_cast<uint8_t>(preset);
        m_video.m_presetValue5 = values[0];
        m_video.m_antiAliasing = values[1];
        m_video.m_bloom = values[2];
        m_video.m_ambientOcclusion = values[3];
        m_video.m_presetValue9 = values[4];
        m_video.m_edgeDetection = values[5];
        m_video.m_presetFlag11 = values[6];
        m_video.m_softParticles = values[7];
    }
    ApplyVideo();
}

// Each call starts from default settings, so effects chosen by an earlier call do not carry over.
void CFixedScene::ApplyEffects(uint8_t antiAliasing, uint8_t bloom, uint8_t ambientOcclusion, uint8_t edgeDetection)
{
    m_video = App::VideoSettings{};
    m_video.m_viewDistance = kViewDistance;
    m_video.m_preset = App::kPresetCustom;
    m_video.m_antiAliasing = antiAliasing;
    m_video.m_bloom = bloom;
    m_video.m_ambientOcclusion = ambientOcclusion;
    m_video.m_edgeDetection = edgeDetection;
    ApplyVideo();
}

// The effects read the settings through the source, so it is set first. The wait keeps them from
// changing while the GPU still works on an earlier frame.
void CFixedScene::ApplyVideo()
{
    Graphics::SetVideoSettingsSource(&m_video);
    CGpuWorld& gpu = CGpuWorld::Get();
    gpu.Backend().WaitForGpu();
    gpu.m_post.ApplySettings();
    gpu.m_chaos.ApplySettings();
}

void CFixedScene::DrawFrame()
{
    Parts& p = *m_parts;
    // With a fixed time and a step of zero, animations stand still, and two calls on an unchanged
    // world give the same picture.
    App::CFrameContext::Get().m_frameClock.m_time = kClockTime;
    App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
    Math::SeedThreadRandom(kRandomSeed);
    CGpuWorld::Get().RenderGameFrame([&] {
        p.environment.Render();
        if (p.world != nullptr) {
            p.world->world.Render();
        }
    });
}

// Draws only the environment and the world into the targets of the 3-D pass, without the rest of a
// game frame.
void CFixedScene::DrawGBuffer()
{
    Parts& p = *m_parts;
    App::CFrameContext::Get().m_frameClock.m_time = kClockTime;
    App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
    Math::SeedThreadRandom(kRandomSeed);
    CGpuWorld& gpu = CGpuWorld::Get();
    Resources::CResourcePack::Get().Tick(false);
    gpu.RenderFrame([&] {
        gpu.m_post.m_quad.BeginRender(Graphics::kClearAll);
        // What the whole frame's 3-D pass leaves out, this one leaves out too.
        App::CFrameContext::Get().m_unseen = gpu.m_post.Unseen();
        p.environment.Render();
        if (p.world != nullptr) {
            p.world->world.Render();
        }
        // The setting is global, so it is reset here or it would also hide surfaces in later
        // passes.
        App::CFrameContext::Get().m_unseen = App::UnseenSurfaces{};
        gpu.m_post.m_quad.EndRender();
    });
}

// Gives 0 when there is no world or no local client, which looks the same as a client that left
// nothing out.
uint32_t CFixedScene::RunsLeftOut() const
{
    const std::shared_ptr<Multiverse::CWorldClient> local =
        m_parts->world != nullptr ? m_parts->world->world.LocalClient() : nullptr;
    return local != nullptr ? local->RunsLeftOut() : 0;
}

void CFixedScene::ForgetHiddenRuns()
{
    const std::shared_ptr<Multiverse::CWorldClient> local =
        m_parts->world != nullptr ? m_parts->world->world.LocalClient() : nullptr;
    if (local != nullptr) {
        local->ForgetHiddenRuns();
    }
}

void CFixedScene::MarkBreaking(const PlacedBlock& block, float progress)
{
    Graphics::BlockBreakMark mark;
    // The mark is placed by its centre, half a block in from the corner: block (3, 70, 5) gives
    // (3.5, 70.5, 5.5).
    mark.x = static_cast<float>(block.x) + 0.5f;
    mark.y = static_cast<float>(block.y) + 0.5f;
    mark.z = static_cast<float>(block.z) + 0.5f;
    mark.extentX = 1.0f;
    mark.extentY = 1.0f;
    mark.extentZ = 1.0f;
    mark.progress = progress;
    CGpuWorld::Get().m_post.m_blockBreak.AddMark(mark);
}

// Walks from the eye through a point of the picture and returns the first solid blocks in order,
// at most count of them. The point is given as fractions from the left and the top: (0.5, 0.5) is
// straight ahead, and (0, 0) is the top left corner.
std::vector<CFixedScene::PlacedBlock> CFixedScene::EyeRay(float across, float down, size_t count)
{
    Parts& p = *m_parts;
    const CCameraData& camera = p.camera;
    const float slope = std::tan(camera.m_fov * 0.5f);
    const float x = (2.0f * across - 1.0f) * slope * camera.m_aspect;
    const float y = (1.0f - 2.0f * down) * slope;
    float direction[3];
    for (int a = 0; a < 3; ++a) {
        // The direction is not normalised: its forward part is 1, so t measures depth along the
        // view, and a step near the edge of the picture is a little longer than 1/64.
        direction[a] = camera.m_world.m[a][2] + x * camera.m_world.m[a][0] + y * camera.m_world.m[a][1];
    }
    std::vector<PlacedBlock> blocks;
    constexpr float kStep = 1.0f / 64.0f;
    // A height of -1 is outside the world, so the first cell is not mistaken for one already
    // visited.
    int last[3] = {0, -1, 0};
    for (float t = 0.0f; t < 200.0f && blocks.size() < count; t += kStep) {
        PlacedBlock block;
        block.x = static_cast<int>(std::floor(camera.m_world.m[0][3] + t * direction[0]));
        block.y = static_cast<int>(std::floor(camera.m_world.m[1][3] + t * direction[1]));
        block.z = static_cast<int>(std::floor(camera.m_world.m[2][3] + t * direction[2]));
        if (block.x == last[0] && block.y == last[1] && block.z == last[2]) {
            continue;
        }
        last[0] = block.x;
        last[1] = block.y;
        last[2] = block.z;
        Multiverse::CWorldChunk* pChunk = p.world->Chunk(block.x >> 4, block.z >> 4);
        // The walk goes on here, since the ray may enter the world or a loaded chunk further
        // along. The height is checked before it is used in a cell index.
        if (pChunk == nullptr || block.y < 0 || block.y >= kChunkHeight) {
            continue;
        }
        const BlockCell cell = pChunk->m_physics.ReadCell(MakeCellIndex(block.x & 15, block.y, block.z & 15));
        // Air before the first block is passed over, and air after it ends the list, so the result
        // is one run of blocks without an air gap.
        if (cell.m_blockId == 0 && !blocks.empty()) {
            break;
        }
        if (cell.m_blockId != 0) {
            block.id = cell.m_blockId;
            block.data = cell.m_data;
            blocks.push_back(block);
        }
    }
    return blocks;
}

// Writes the blocks, waits for the picture to settle and returns the smallest number of runs left
// out in a frame on the way. That minimum shows a drop that lasted a single frame.
uint32_t CFixedScene::WriteBlocks(const std::vector<PlacedBlock>& blocks)
{
    Parts& p = *m_parts;
    std::vector<Multiverse::CWorldChunk*> touched;
    // Keeps each chunk once, so many blocks in one chunk lead to one request for a new mesh.
    const auto touch = [&](int x, int z) {
        Multiverse::CWorldChunk* pChunk = p.world->Chunk(x >> 4, z >> 4);
        if (pChunk != nullptr && std::find(touched.begin(), touched.end(), pChunk) == touched.end()) {
            touched.push_back(pChunk);
        }
    };
    for (const PlacedBlock& block : blocks) {
        Multiverse::CWorldChunk* pChunk = p.world->Chunk(block.x >> 4, block.z >> 4);
        if (pChunk == nullptr) {
            continue;
        }
        pChunk->m_physics.SetBlock(MakeCellIndex(block.x & 15, block.y, block.z & 15), block.id, block.data);
        // A block at a column's edge shows faces of the neighbour's cells too.
        for (const auto& [dx, dz] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            // A block at x = 15 also touches x = 16, which is in the next chunk; one at x = 7 and
            // z = 7 stays within its own.
            touch(block.x + dx, block.z + dz);
        }
    }
    // The requests come after the last write, so a mesh is not started from a half-written set of
    // blocks.
    for (Multiverse::CWorldChunk* pChunk : touched) {
        pChunk->RequestSolidRemesh();
    }
    // The new meshes are swapped in by the network pass after their jobs end: the picture has settled once the
    // pool is idle and three frames in a row are the same.
    uint32_t fewest = ~0u;
    std::vector<uint8_t> previous;
    int same = 0;
    WorldTest::WaitUntil(
        [&] {
            p.world->Tick();
            DrawFrame();
            fewest = std::min(fewest, RunsLeftOut());
            uint32_t width = 0;
            uint32_t height = 0;
            std::vector<uint8_t> frame = ReadFrame(width, height);
            // Counts frames equal to the one before and falls back to 0 on a difference, a failed
            // read or a busy pool. The first frame has nothing to match, so at least four are
            // drawn.
            same = !frame.empty() && frame == previous && PoolIdle() ? same + 1 : 0;
            previous = std::move(frame);
            return same >= 3;
        },
        std::chrono::seconds(600));
    return fewest;
}

std::vector<uint8_t> CFixedScene::ReadFrame(uint32_t& width, uint32_t& height)
{
    return CGpuWorld::Get().ReadBackBuffer(width, height);
}

// Draws the picture of one item as the HUD does and returns its pixels, or an empty vector if no
// picture was made. The spin is set by passing the seconds as one frame step to Update.
std::vector<uint8_t> CFixedScene::DrawItemPreview(uint16_t itemId, float spinSeconds)
{
    CGpuWorld& gpu = CGpuWorld::Get();
    Actors::CHUDInvItem icon;
    gpu.RenderFrame([&] { icon.Init(); });
    icon.Load();
    icon.SetSlot(Actors::ItemSlot{1, itemId});
    App::CFrameContext::Get().m_frameClock.m_delta = spinSeconds;
    icon.Update();
    Math::SeedThreadRandom(kRandomSeed);
    gpu.RenderFrame([&] { icon.RenderIcon(); });
    std::vector<uint8_t> pixels;
    if (icon.Picture() != nullptr) {
        pixels = gpu.ReadColour(icon.Picture(), Actors::CHUDInvItem::kIconSide, Actors::CHUDInvItem::kIconSide, 4);
    }
    // The icon is released only after the GPU has finished with it.
    gpu.Backend().WaitForGpu();
    icon.Release();
    // The step goes back to zero so that the spin does not carry over into later updates.
    App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
    return pixels;
}

}  // namespace TestSupport
