// The whole game frame of the fixed scene (see support/fixed_scene.h), at every quality preset and at the default
// settings, against the pictures the renderer drew before: how a frame is scheduled and drawn may change, what a
// player sees may not. Every channel of every pixel must stay within 2 of the reference in tests/world/pictures/.
// Each frame is also written to build/frame_<setting>.png, with its difference from the reference beside it when
// it differs, for people to look at.
//
// A reference is written where none exists when ORRIVANE_WRITE_FRAME_PICTURES=1 is set (only to record a change of
// the picture that was meant).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/item_id.h"
#include "support/fixed_scene.h"
#include "support/gpu_readback.h"

namespace {

using TestSupport::CFixedScene;

constexpr int kTolerance = 2;

struct QualitySetting {
    const char* name;
    int preset;
};
constexpr QualitySetting kSettings[] = {
    {"defaults", CFixedScene::kDefaultSettings}, {"preset0", 0}, {"preset1", 1}, {"preset2", 2}, {"preset3", 3},
};

struct Comparison {
    int largest = 0;                  // the largest difference of one channel
    size_t beyond = 0;                // pixels with a channel beyond the tolerance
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

// The picture against its reference in tests/world/pictures/<name>.png (written first when asked to and missing); the
// picture goes to build/<name>.png, and where it differs its difference to build/<name>_difference.png.
void ExpectLikeReference(const std::string& name, const std::vector<uint8_t>& picture, uint32_t width, uint32_t height)
{
    ASSERT_EQ(picture.size(), size_t{width} * height * 4);
    TestSupport::WritePng("../" + name + ".png", picture, width, height);
    const std::filesystem::path references = std::filesystem::path(ORRIVANE_WORLD_TEST_DIR) / "pictures";
    const std::filesystem::path referencePath = references / (name + ".png");
    if (std::getenv("ORRIVANE_WRITE_FRAME_PICTURES") != nullptr && !std::filesystem::exists(referencePath)) {
        std::filesystem::create_directories(references);
        ASSERT_TRUE(TestSupport::WritePng(referencePath.string(), picture, width, height));
    }
    uint32_t referenceWidth = 0;
    uint32_t referenceHeight = 0;
    const std::vector<uint8_t> reference = TestSupport::ReadPng(referencePath.string(), referenceWidth, referenceHeight);
    ASSERT_FALSE(reference.empty()) << "no reference picture " << referencePath;
    ASSERT_EQ(referenceWidth, width);
    ASSERT_EQ(referenceHeight, height);
    const Comparison comparison = Compare(picture, reference);
    EXPECT_LE(comparison.largest, kTolerance) << comparison.beyond << " pixels differ by more than " << kTolerance;
    if (comparison.largest > kTolerance) {
        TestSupport::WritePng("../" + name + "_difference.png", comparison.difference, width, height);
    }
}

class FramePicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_scene = new CFixedScene(); }
    static void TearDownTestSuite()
    {
        delete s_scene;
        s_scene = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_scene->Ready()) << "no Vulkan device, no baked package, or the ground never finished meshing";
    }
    static CFixedScene* s_scene;
};

CFixedScene* FramePicture::s_scene = nullptr;

TEST_F(FramePicture, EveryQualitySettingDrawsTheSamePictureAsBefore)
{
    CFixedScene& scene = *s_scene;
    for (const QualitySetting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        scene.ApplyQuality(setting.preset);
        // The first frame after a change may still clear targets the setting switched off.
        scene.DrawFrame();
        scene.DrawFrame();
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> frame = scene.ReadFrame(width, height);
        ASSERT_EQ(width, CFixedScene::kWidth);
        ASSERT_EQ(height, CFixedScene::kHeight);
        ExpectLikeReference(std::string("frame_") + setting.name, frame, width, height);
    }
}

// An eye that stands still: one frame tests the chunk meshes' parts against what it drew, and once its counts are
// back the frames leave out the parts found hidden, with the same picture.
TEST_F(FramePicture, AStillEyeLeavesOutTheHiddenPartsWithTheSamePicture)
{
    CFixedScene& scene = *s_scene;
    scene.ApplyQuality(CFixedScene::kDefaultSettings);
    for (int frame = 0; frame < 8 && scene.RunsLeftOut() == 0; ++frame) {
        scene.DrawFrame();
    }
    // Drawn as the quality test draws its frames, which the grain's pattern depends on.
    scene.ApplyQuality(CFixedScene::kDefaultSettings);
    scene.DrawFrame();
    scene.DrawFrame();
    EXPECT_GT(scene.RunsLeftOut(), 0u) << "no part of the scene was left out";
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> frame = scene.ReadFrame(width, height);
    ExpectLikeReference("frame_defaults", frame, width, height);
}

// Blocks taken away before a still eye: what they hid shows in the very frames their new meshes are drawn, while
// the parts of the scene no change could uncover stay left out. The frames kept from before the change are the
// frames drawn with everything tested afresh, to the byte. The blocks are put back after.
TEST_F(FramePicture, BlocksChangedUnderAStillEyeUncoverWhatTheyHid)
{
    CFixedScene& scene = *s_scene;
    const auto drawSettled = [&scene](bool forgetting) {
        scene.ApplyQuality(CFixedScene::kDefaultSettings);
        for (int frame = 0; frame < 2; ++frame) {
            if (forgetting) {
                scene.ForgetHiddenRuns();
            }
            scene.DrawFrame();
        }
        uint32_t width = 0;
        uint32_t height = 0;
        return scene.ReadFrame(width, height);
    };
    scene.ApplyQuality(CFixedScene::kDefaultSettings);
    for (int frame = 0; frame < 8 && scene.RunsLeftOut() == 0; ++frame) {
        scene.DrawFrame();
    }
    const std::vector<uint8_t> before = drawSettled(false);
    // A tunnel through the pillar of the stone arch.
    const std::vector<CFixedScene::PlacedBlock> tunnel = scene.EyeRay(0.38f, 0.35f, 64);
    ASSERT_FALSE(tunnel.empty());
    ASSERT_LT(tunnel.size(), 64u) << "the ray never came out of the stone";
    std::vector<CFixedScene::PlacedBlock> dug = tunnel;
    for (CFixedScene::PlacedBlock& block : dug) {
        block.id = 0;
        block.data = 0;
    }
    EXPECT_GT(scene.WriteBlocks(dug), 0u) << "a change forgot everything found hidden";
    const std::vector<uint8_t> kept = drawSettled(false);
    EXPECT_GT(scene.RunsLeftOut(), 0u);
    const std::vector<uint8_t> whole = drawSettled(true);
    EXPECT_EQ(scene.RunsLeftOut(), 0u);
    EXPECT_NE(whole, before) << "the tunnel changed nothing on the screen";
    size_t differing = 0;
    for (size_t i = 0; i < std::min(kept.size(), whole.size()); i += 4) {
        differing += std::equal(kept.begin() + static_cast<std::ptrdiff_t>(i),
                                kept.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                whole.begin() + static_cast<std::ptrdiff_t>(i))
                         ? 0
                         : 1;
    }
    EXPECT_EQ(kept.size(), whole.size());
    EXPECT_EQ(differing, 0u) << "pixels drawn otherwise than with every run tested afresh";
    if (differing != 0) {
        TestSupport::WritePng("../frame_tunnel_kept.png", kept, CFixedScene::kWidth, CFixedScene::kHeight);
        TestSupport::WritePng("../frame_tunnel_whole.png", whole, CFixedScene::kWidth, CFixedScene::kHeight);
    }
    scene.WriteBlocks(tunnel);
    EXPECT_EQ(drawSettled(true), before) << "the blocks put back drew another picture";
}

// A block being broken shows its cracks: they are drawn into a target of their own, by which the lighting darkens
// the block's faces.
TEST_F(FramePicture, ABlockBeingBrokenShowsItsCracks)
{
    CFixedScene& scene = *s_scene;
    scene.ApplyQuality(CFixedScene::kDefaultSettings);
    const std::vector<CFixedScene::PlacedBlock> struck = scene.EyeRay(0.38f, 0.35f, 1);
    ASSERT_FALSE(struck.empty());
    scene.DrawFrame();
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> whole = scene.ReadFrame(width, height);
    scene.MarkBreaking(struck.front(), 0.6f);
    scene.DrawFrame();
    const std::vector<uint8_t> breaking = scene.ReadFrame(width, height);
    ExpectLikeReference("frame_cracks", breaking, width, height);
    ASSERT_EQ(whole.size(), breaking.size());
    size_t darker = 0;
    for (size_t i = 0; i < whole.size(); i += 4) {
        darker += breaking[i] + breaking[i + 1] + breaking[i + 2] + 24 < whole[i] + whole[i + 1] + whole[i + 2] ? 1 : 0;
    }
    EXPECT_GT(darker, 100u) << "the cracks darken too few pixels";
    // The marks last one frame, as the strikes that make them do.
    scene.DrawFrame();
    EXPECT_EQ(scene.ReadFrame(width, height), whole);
}

// Settings of the shading effects that no preset combines, each against the picture the renderer drew before: the
// half-size ambient occlusion, the occlusion without the edges, and pictures without glow with the smaller
// occlusions and the edges.
TEST_F(FramePicture, EffectSettingsOutsideThePresetsDrawTheSamePicturesAsBefore)
{
    const struct {
        const char* name;
        uint8_t antiAliasing;
        uint8_t bloom;
        uint8_t ambientOcclusion;
        uint8_t edgeDetection;
    } cases[] = {
        {"frame_aa0_bloom1_ao1_edges0", 0, 1, 1, 0},
        {"frame_aa0_bloom3_ao3_edges0", 0, 3, 3, 0},
        {"frame_aa1_bloom0_ao2_edges1", 1, 0, 2, 1},
        {"frame_aa2_bloom0_ao1_edges1", 2, 0, 1, 1},
    };
    CFixedScene& scene = *s_scene;
    for (const auto& setting : cases) {
        SCOPED_TRACE(setting.name);
        scene.ApplyEffects(setting.antiAliasing, setting.bloom, setting.ambientOcclusion, setting.edgeDetection);
        scene.DrawFrame();
        scene.DrawFrame();
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> frame = scene.ReadFrame(width, height);
        ExpectLikeReference(setting.name, frame, width, height);
    }
}

// The head-up display's item previews have a chain of their own: a stone, a glowing beacon and a terminal, each
// turned part way, side by side.
TEST_F(FramePicture, ItemPreviewsDrawTheSamePicturesAsBefore)
{
    constexpr uint32_t kSide = 64;
    struct Preview {
        uint16_t item;
        float spin;
    };
    // The second strip's items shine above the bloom's threshold at these angles, so their glow is drawn; the first
    // strip's do not, so the bloom draws nothing.
    const struct {
        const char* name;
        std::vector<Preview> previews;
    } strips[] = {
        {"item_previews", {{Actors::Stone, 0.4f}, {Actors::Beacon, 1.3f}, {Actors::Terminal, 2.2f}}},
        {"item_previews_glowing", {{Actors::Crystal, 0.9f}, {Actors::Gold, 0.9f}, {Actors::Terminal, 0.9f}}},
    };
    for (const auto& [name, previews] : strips) {
        SCOPED_TRACE(name);
        const auto count = static_cast<uint32_t>(previews.size());
        std::vector<uint8_t> strip(size_t{kSide} * count * kSide * 4);
        for (uint32_t k = 0; k < count; ++k) {
            const std::vector<uint8_t> preview = s_scene->DrawItemPreview(previews[k].item, previews[k].spin);
            ASSERT_EQ(preview.size(), size_t{kSide} * kSide * 4) << previews[k].item;
            for (uint32_t y = 0; y < kSide; ++y) {
                std::copy_n(preview.begin() + static_cast<std::ptrdiff_t>(size_t{y} * kSide * 4), kSide * 4,
                            strip.begin() +
                                static_cast<std::ptrdiff_t>((size_t{y} * kSide * count + size_t{k} * kSide) * 4));
            }
        }
        ExpectLikeReference(name, strip, kSide * count, kSide);
    }
}

}  // namespace

// Read only by sanitizer builds (see frame_pictures.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORRIVANE_WORLD_TEST_DIR "/frame_pictures.supp";
}
