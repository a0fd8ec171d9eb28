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

TEST(FramePicture, EveryQualitySettingDrawsTheSamePictureAsBefore)
{
    CFixedScene scene;
    ASSERT_TRUE(scene.Ready()) << "no Vulkan device, no baked package, or the ground never finished meshing";
    const bool writeReferences = std::getenv("ORRIVANE_WRITE_FRAME_PICTURES") != nullptr;
    const std::filesystem::path references = std::filesystem::path(ORRIVANE_WORLD_TEST_DIR) / "pictures";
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
        const std::string name = std::string("frame_") + setting.name;
        TestSupport::WritePng("../" + name + ".png", frame, width, height);

        const std::filesystem::path referencePath = references / (name + ".png");
        if (writeReferences && !std::filesystem::exists(referencePath)) {
            std::filesystem::create_directories(references);
            ASSERT_TRUE(TestSupport::WritePng(referencePath.string(), frame, width, height));
        }
        uint32_t referenceWidth = 0;
        uint32_t referenceHeight = 0;
        const std::vector<uint8_t> reference =
            TestSupport::ReadPng(referencePath.string(), referenceWidth, referenceHeight);
        ASSERT_FALSE(reference.empty()) << "no reference picture " << referencePath;
        ASSERT_EQ(referenceWidth, width);
        ASSERT_EQ(referenceHeight, height);
        const Comparison comparison = Compare(frame, reference);
        EXPECT_LE(comparison.largest, kTolerance) << comparison.beyond << " pixels differ by more than " << kTolerance;
        if (comparison.largest > kTolerance) {
            TestSupport::WritePng("../" + name + "_difference.png", comparison.difference, width, height);
        }
    }
}

}  // namespace
