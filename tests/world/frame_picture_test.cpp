// The whole game frame of one fixed scene, at every quality preset and at the default settings, against the
// pictures the renderer drew before: how a frame is scheduled and drawn may change, what a player sees may not.
// The scene is a generated world streamed, decorated and meshed by the job pool around a pawn at a fixed spot, lit
// at a fixed hour, seen from a fixed eye, with the frame clock and the main thread's random draws fixed. Every
// channel of every pixel must stay within 2 of the reference in tests/world/pictures/. Each frame is also written
// to build/frame_<setting>.png, with the reference's difference beside it when it differs, for people to look at.
//
// A reference is written where none exists when ORRIVANE_WRITE_FRAME_PICTURES=1 is set (only to record a change of
// the picture that was meant). Runs in a process of its own: the job pool's threads take their graphics builders
// from the device present when the pool first starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_context.h"
#include "core/random.h"
#include "gameinfo/game_settings.h"
#include "graphics/camera_data.h"
#include "graphics/post_inputs.h"
#include "graphics/vk_graphics.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "support/temp_folder.h"
#include "world/environment.h"
#include "world/world_gen_noise.h"
#include "world/universe.h"
#include "world/world_fixture.h"

namespace {

using TestSupport::CGpuWorld;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kViewDistance = 6;
constexpr int kTolerance = 2;
constexpr uint64_t kRandomSeed = 0x5EED;
constexpr float kClockTime = 12.5f;

struct QualitySetting {
    const char* name;
    int preset;  // -1: the default settings
};
constexpr QualitySetting kSettings[] = {
    {"defaults", -1}, {"preset0", 0}, {"preset1", 1}, {"preset2", 2}, {"preset3", 3},
};

// The video block of a setting, as the video page writes it.
App::VideoSettings VideoOf(const QualitySetting& setting)
{
    App::VideoSettings video;
    video.m_viewDistance = kViewDistance;
    if (setting.preset >= 0) {
        const uint8_t* values = App::kQualityPresets[setting.preset];
        video.m_preset = static_cast<uint8_t>(setting.preset);
        video.m_presetValue5 = values[0];
        video.m_antiAliasing = values[1];
        video.m_bloom = values[2];
        video.m_ambientOcclusion = values[3];
        video.m_presetValue9 = values[4];
        video.m_edgeDetection = values[5];
        video.m_presetFlag11 = values[6];
        video.m_softParticles = values[7];
    }
    return video;
}

// A camera at the eye looking at the target, with y up.
void LookAt(CCameraData& camera, const float eye[3], const float target[3])
{
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& c : f) {
        c /= fl;
    }
    float r[3] = {f[2], 0.0f, -f[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    camera.m_world = Math::kMatIdentity;
    for (int row = 0; row < 3; ++row) {
        camera.m_world.m[row][0] = r[row];
        camera.m_world.m[row][1] = u[row];
        camera.m_world.m[row][2] = f[row];
        camera.m_world.m[row][3] = eye[row];
    }
    camera.SetProjection(static_cast<float>(kWidth) / static_cast<float>(kHeight));
    camera.UpdateView();
}

struct Comparison {
    int largest = 0;       // the largest difference of one channel
    size_t beyond = 0;     // pixels with a channel beyond the tolerance
    std::vector<uint8_t> difference;  // black where equal, the difference scaled up elsewhere
};

Comparison Compare(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& reference)
{
    Comparison result;
    result.difference.assign(picture.size(), 255);
    for (size_t i = 0; i + 3 < picture.size(); i += 4) {
        int pixelLargest = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int{picture[i + c]} - int{reference[i + c]});
            pixelLargest = std::max(pixelLargest, d);
            result.difference[i + c] = static_cast<uint8_t>(std::min(255, d * 32));
        }
        result.largest = std::max(result.largest, pixelLargest);
        result.beyond += pixelLargest > kTolerance ? 1 : 0;
    }
    return result;
}

class FramePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorldTest::ItemListEnvironment::Get();
        CGpuWorld& gpu = CGpuWorld::Get();
        ASSERT_TRUE(gpu.Ready()) << "no Vulkan device or no baked package";
        gpu.MakeCurrent();
        m_savedCamera = App::CFrameContext::Get().m_camera;
        App::CFrameContext::Get().m_camera = &m_camera;
        m_video = VideoOf(kSettings[0]);
        Graphics::SetVideoSettingsSource(&m_video);
        gpu.Resize(kWidth, kHeight);
        ApplyVideo();
        gpu.RenderFrame([this] { m_environment.Init(); });
        m_environment.Load();
        m_environment.Reset();
        m_environment.Start();
        m_settings.m_viewDistance = kViewDistance;
    }
    void TearDown() override
    {
        CGpuWorld& gpu = CGpuWorld::Get();
        gpu.Backend().WaitForGpu();
        m_environment.Stop();
        m_environment.Release();
        Graphics::SetVideoSettingsSource(nullptr);
        ApplyVideo();
        gpu.Resize(CGpuWorld::kWidth, CGpuWorld::kHeight);
        App::CFrameContext::Get().m_camera = m_savedCamera;
    }

    static void ApplyVideo()
    {
        CGpuWorld& gpu = CGpuWorld::Get();
        gpu.Backend().WaitForGpu();
        gpu.m_post.ApplySettings();
        gpu.m_chaos.ApplySettings();
    }

    // One frame of the scene with the clock and the random draws fixed.
    void DrawFrame(WorldTest::TestWorld& t)
    {
        App::CFrameContext::Get().m_frameClock.m_time = kClockTime;
        App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
        Math::SeedThreadRandom(kRandomSeed);
        CGpuWorld::Get().RenderGameFrame([&] {
            m_environment.Render();
            t.world.Render();
        });
    }

    // The height of the highest block of the world column at (x, z).
    static int GroundHeight(WorldTest::TestWorld& t, int x, int z)
    {
        const int cx = x >> 4;
        const int cz = z >> 4;
        Multiverse::CWorldChunk* chunk = t.Chunk(cx, cz);
        if (chunk == nullptr) {
            return 64;
        }
        for (int y = kChunkHeight - 1; y > 0; --y) {
            if (chunk->m_physics.m_cells[MakeCellIndex(x & 15, y, z & 15)].m_blockId != 0) {
                return y;
            }
        }
        return 0;
    }

    CCameraData m_camera;
    CCameraData* m_savedCamera = nullptr;
    App::VideoSettings m_video;
    TestSupport::CTempFolder m_folder;
    App::CGameSettings m_settings{m_folder.Wide("settings")};
    Multiverse::CEnvironment m_environment;
};

TEST_F(FramePicture, EveryQualitySettingDrawsTheSamePictureAsBefore)
{
    WorldTest::LoaderScope loader;
    // The world's own GPU objects are made on an open list, as in the start-up pass.
    std::unique_ptr<WorldTest::TestWorld> world;
    CGpuWorld::Get().RenderFrame([&] { world = std::make_unique<WorldTest::TestWorld>(true, kViewDistance); });
    WorldTest::TestWorld& t = *world;
    Multiverse::WorldGenerator& generator = Multiverse::GetWorldGenerator();
    generator.m_seed = Multiverse::CUniverse::SeedFromText(u"Benchmark");
    generator.m_noise.Seed(generator.m_seed);
    // A spot with trees, a stone arch and the hills beyond it in view, the eye above the ground looking north.
    constexpr float kSpot[3] = {8.5f, 80.0f, 8.5f};
    auto pawn = std::make_shared<WorldTest::CTestPawn>(0, true, kSpot[0], kSpot[1], kSpot[2]);
    ASSERT_TRUE(t.world.RegisterWorldClient(pawn));

    // The ground around the pawn, every chunk in view meshed and drawn.
    const uint64_t meshed = uint64_t{2 * kViewDistance} * (2 * kViewDistance);
    const float placeholderEye[3] = {kSpot[0], kSpot[1], kSpot[2]};
    const float placeholderTarget[3] = {kSpot[0] + 10.0f, kSpot[1] - 2.0f, kSpot[2] + 10.0f};
    LookAt(m_camera, placeholderEye, placeholderTarget);
    ASSERT_TRUE(WorldTest::WaitUntil(
        [&] {
            t.Tick(0.05f);
            DrawFrame(t);
            return t.world.ChunkMap().LiveChunkCount() >= meshed && App::CGameLoader::Get().m_pending.load() == 0;
        },
        std::chrono::seconds(600)))
        << t.world.ChunkMap().LiveChunkCount() << " of " << meshed << " chunks meshed";

    const int ground = GroundHeight(t, static_cast<int>(kSpot[0]), static_cast<int>(kSpot[2]));
    const float eye[3] = {kSpot[0], static_cast<float>(ground) + 8.0f, kSpot[2]};
    const float target[3] = {kSpot[0], static_cast<float>(ground) + 2.0f, kSpot[2] + 40.0f};
    LookAt(m_camera, eye, target);
    Multiverse::WorldTime time;
    time.m_hour = 9;
    time.m_minute = 30;
    Math::SeedThreadRandom(kRandomSeed);
    m_environment.Advance(time, 0.0f, 1.0f, m_settings);

    const bool writeReferences = std::getenv("ORRIVANE_WRITE_FRAME_PICTURES") != nullptr;
    const std::filesystem::path references = std::filesystem::path(ORRIVANE_WORLD_TEST_DIR) / "pictures";
    for (const QualitySetting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        m_video = VideoOf(setting);
        ApplyVideo();
        // The first frame after a change may still clear targets the setting switched off.
        DrawFrame(t);
        DrawFrame(t);
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> frame = CGpuWorld::Get().ReadBackBuffer(width, height);
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        const std::string name = std::string("frame_") + setting.name + ".png";
        TestSupport::WritePng("../" + name, frame, width, height);

        const std::filesystem::path referencePath = references / name;
        if (writeReferences && !std::filesystem::exists(referencePath)) {
            std::filesystem::create_directories(references);
            ASSERT_TRUE(TestSupport::WritePng(referencePath.string(), frame, width, height));
        }
        uint32_t referenceWidth = 0;
        uint32_t referenceHeight = 0;
        const std::vector<uint8_t> reference = TestSupport::ReadPng(referencePath.string(), referenceWidth, referenceHeight);
        ASSERT_FALSE(reference.empty()) << "no reference picture " << referencePath;
        ASSERT_EQ(referenceWidth, width);
        ASSERT_EQ(referenceHeight, height);
        const Comparison comparison = Compare(frame, reference);
        EXPECT_LE(comparison.largest, kTolerance) << comparison.beyond << " pixels differ by more than " << kTolerance;
        if (comparison.largest > kTolerance) {
            TestSupport::WritePng("../frame_" + std::string(setting.name) + "_difference.png", comparison.difference,
                                  width, height);
        }
    }
    pawn.reset();
}

}  // namespace
