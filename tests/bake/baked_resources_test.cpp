/*
 * Checks the files the baker wrote by feeding them to the readers and checkers that go with them.
 * Textures, the icon, the robot and the fonts are read as loose files below kRoot, while sounds
 * and shaders are looked up in the resource package. The bake has to run before these tests, since
 * they only read its output. Each test opens what it needs itself, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bake/baker.h"
#include "bake/dds_check.h"
#include "resources/font_file.h"
#include "resources/point_cloud_loader.h"
#include "resources/resource_pack.h"

namespace {

// The directory comes from the build and is joined to paths that begin with a slash.
const std::string kRoot = ORRIVANE_RESOURCES_DIR;

// Binary mode keeps bytes from being translated on platforms that convert line ends. A file that
// can't be opened yields an empty vector and no error, so callers notice it through their own
// checks.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every texture the game registers, by its loose path under Textures/.
constexpr const char* kTextures[] = {
    "Universe/Life/AvatarGrid.DDS", "Universe/World/blockbreak_cubemap.DDS",
    "Universe/Life/pixel_dissolve_cubemap.DDS", "Defaults/default_particle.DDS",
    "Universe/Environment/star_point.DDS", "Universe/Environment/sun.DDS", "Universe/Environment/moon.DDS",
    "Universe/Environment/sky_gradient.DDS", "Universe/Environment/sunrise_gradient.DDS", "Utilities/rand_gray.DDS",
    "Utilities/rand_normal.DDS", "Utilities/BlueNoise/64_64/LDR_LLL.DDS", "Utilities/BlueNoise/64_64/LDR_RGB.DDS",
    "UI/HUD/Frames/HUDThickFrame.DDS", "UI/HUD/Frames/HUDFrameThin.DDS", "UI/HUD/Frames/HUDFrame.DDS",
    "UI/HUD/Frames/HUDFrameOpaque.DDS", "UI/HUD/Frames/HUDFrameThickOpaque.DDS",
    "UI/HUD/Frames/HUDFrameRoundedStencil32by32.DDS", "UI/HUD/Frames/HUDFrameRoundedHollow32by32.DDS",
    "UI/HUD/HUDCrosshair.DDS", "UI/Sprites/UICaret000.DDS", "UI/Sprites/UIBoxSheet000.DDS",
    "UI/Frames/bordered_frame_blank_16.DDS", "UI/Frames/bordered_frame_blank_32.DDS",
    "UI/Frames/bordered_frame_blank_64.DDS", "UI/Frames/bordered_frame_16.DDS", "UI/Frames/bordered_frame_32.DDS",
    "UI/Frames/bordered_frame_64.DDS", "UI/Frames/bordered_frame_inv_16.DDS", "UI/Frames/bordered_frame_inv_32.DDS",
    "UI/Frames/bordered_frame_inv_64.DDS", "UI/Frames/bordered_frame_hollow_16.DDS",
    "UI/Frames/bordered_frame_hollow_32.DDS", "UI/Frames/bordered_frame_hollow_64.DDS",
    "UI/Frames/bordered_frame_hollow_thick_64.DDS", "UI/Frames/bordered_frame_hollow_thin_64.DDS",
    "Logos/Orrivane/official_128.DDS", "Logos/Orrivane/official_256.DDS", "Logos/Orrivane/official_512.DDS",
    "Universe/World/blocks_albedo.DDS", "Universe/World/blocks_emissive.DDS", "Universe/World/palette_albedo.DDS",
    "Universe/World/palette_emissive.DDS", "Universe/World/water_albedo.DDS",
    "Universe/World/water_cutout_albedo.DDS", "Universe/World/water_emissive.DDS",
};
// Adding or dropping a texture has to be matched here, so an entry can't vanish from the list
// unnoticed.
static_assert(std::size(kTextures) == 47);

// CheckDds returns the reason for a refusal, or an empty string when the file passes. The loop
// uses EXPECT, so one run reports every bad texture.
TEST(BakedResources, EveryTexturePassesTheLoadersRules)
{
    for (const char* name : kTextures) {
        const std::vector<uint8_t> bytes = ReadBytes(kRoot + "/Textures/" + name);
        BakeTest::DdsInfo info;
        EXPECT_EQ(BakeTest::CheckDds(bytes, info), "") << name;
    }
    BakeTest::DdsInfo info;
    // ASSERT stops the test here on a refusal, because the fields of info are worth reading only
    // after a pass.
    ASSERT_EQ(BakeTest::CheckDds(ReadBytes(kRoot + "/Textures/Universe/World/blockbreak_cubemap.DDS"), info), "");
    EXPECT_TRUE(info.cube);
    ASSERT_EQ(BakeTest::CheckDds(ReadBytes(kRoot + "/Textures/Universe/World/blocks_albedo.DDS"), info), "");
    EXPECT_EQ(info.width, 512u);  // 32 tiles of 16 texels per row
}

// Damages good files in one way at a time, which shows that a pass in the test above means
// something.
TEST(BakedResources, CheckerRefusesBrokenTextures)
{
    std::vector<uint8_t> good = ReadBytes(kRoot + "/Textures/UI/HUD/HUDCrosshair.DDS");
    // The copy of the first 127 bytes below needs a file at least that long.
    ASSERT_GT(good.size(), 128u);
    BakeTest::DdsInfo info;
    // A DDS file starts with a 4-byte magic and a 124-byte header, so 127 bytes is one short of
    // the smallest complete start.
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 127);
    EXPECT_NE(BakeTest::CheckDds(shortFile, info), "");
    // Here the header is whole and the pixel data lacks its last byte, so the checker has to
    // compare the size the header implies with the real one.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_NE(BakeTest::CheckDds(cut, info), "");
    std::vector<uint8_t> partialCube = ReadBytes(kRoot + "/Textures/Universe/World/blockbreak_cubemap.DDS");
    // Bytes 112 to 115 hold the second caps field in little-endian order. The -Z face is bit
    // 0x8000, which is the top bit of byte 113.
    partialCube[113] &= 0x7F;  // drop the -Z face bit
    EXPECT_NE(BakeTest::CheckDds(partialCube, info), "");
}

TEST(BakedResources, IconHoldsThreeImages)
{
    const std::vector<uint8_t> icon = ReadBytes(kRoot + "/" + Bake::kIconPath);
    // The fixed part is a 6-byte header and three directory entries of 16 bytes, 54 bytes in all;
    // the reads below depend on it.
    ASSERT_GE(icon.size(), 6u + 3 * 16);
    // The three 16-bit header words are little-endian: a reserved 0, type 1 for an icon, and the
    // number of images.
    EXPECT_EQ(icon[0] | icon[1] << 8, 0);
    EXPECT_EQ(icon[2] | icon[3] << 8, 1);
    EXPECT_EQ(icon[4] | icon[5] << 8, 3);
    uint32_t end = 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t* entry = icon.data() + 6 + 16 * i;
        // An entry keeps its image's size in bytes 8 to 11 and its file offset in bytes 12 to 15.
        // The top byte is cast to unsigned before the shift, since shifting it as an int could run
        // into the sign bit.
        const uint32_t size = entry[8] | entry[9] << 8 | entry[10] << 16 | static_cast<uint32_t>(entry[11]) << 24;
        const uint32_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | static_cast<uint32_t>(entry[15]) << 24;
        end = std::max(end, offset + size);
    }
    // The image that ends last must end exactly at the end of the file, so nothing is cut off and
    // nothing trails behind.
    EXPECT_EQ(end, icon.size());
}

TEST(BakedResources, RobotLoadsThroughThePointCloudLoader)
{
    const std::vector<uint8_t> bytes = ReadBytes(kRoot + "/" + Bake::kRobotPath);
    Actors::CPointCloudLoader loader;
    std::string error;
    // The count and the bounds below mean something only after a successful parse.
    ASSERT_TRUE(loader.Parse(std::string(bytes.begin(), bytes.end()), &error)) << error;
    EXPECT_GT(loader.m_count, 100u);
    EXPECT_LT(loader.m_maximum.y - loader.m_minimum.y, 20);  // about 1.8 units at 6 voxels a unit
    // 1.8 × 6 is about 11 voxels, so the lower bound sits just under the expected height.
    EXPECT_GE(loader.m_maximum.y - loader.m_minimum.y, 10);
}

TEST(BakedResources, EveryFontFillsAll96Slots)
{
    // Fonts are baked only when their source packages could be fetched, so their absence skips the
    // test and doesn't fail it.
    if (!ORRIVANE_HAVE_FONTS) {
        GTEST_SKIP() << "npm was not available, so no fonts were baked";
    }
    for (const Bake::FontSource& font : Bake::kFontSources) {
        UI::FontFileContents contents;
        std::string error;
        ASSERT_TRUE(UI::ReadUfaFile((kRoot + "/" + font.ufaPath).c_str(), contents, &error)) << error;
        for (size_t slot = 0; slot < UI::kGlyphSlotCount; ++slot) {
            // A code of -1 marks a slot that no glyph filled.
            EXPECT_NE(contents.slots[slot].code, -1) << font.ufaPath << " slot " << slot;
        }
        // A character's slot is its code minus 31: 'A' (65) is in slot 34 and the space (32) in
        // slot 1. The last of the 96 slots, 95, is code 126.
        EXPECT_GT(contents.slots['A' - 31].width, 0);
        EXPECT_GT(contents.slots[' ' - 31].advance, 0);
        EXPECT_GT(contents.metrics.maxAscent, 0);
        EXPECT_LE(contents.maxUWidth, 1.0f);
        EXPECT_LE(contents.maxVHeight, 1.0f);
        // A drawn glyph's quad, (width + padding) × (height + padding) font pixels, covers its atlas rectangle.
        const float padding = static_cast<float>(contents.header.padding) / 64.0f;
        for (const UI::GlyphRecord& glyph : contents.slots) {
            // A zero width in the atlas means nothing is drawn, as for a space. The size rule
            // can't hold there, because the padding alone would make the left side larger than
            // zero.
            if (glyph.uWidth == 0.0f) {
                continue;
            }
            // uWidth is a fraction of the atlas, so multiplying by the atlas width gives texels.
            // With a header padding of 128, which is 2 pixels, a glyph 10 wide needs 12 texels; in
            // an atlas 256 wide its uWidth is 12 / 256.
            EXPECT_FLOAT_EQ(static_cast<float>(glyph.width) + padding,
                            glyph.uWidth * static_cast<float>(contents.header.atlasWidth))
                << font.ufaPath << " code " << glyph.code;
            EXPECT_FLOAT_EQ(static_cast<float>(glyph.height) + padding,
                            glyph.vHeight * static_cast<float>(contents.header.atlasHeight))
                << font.ufaPath << " code " << glyph.code;
        }
    }
}

// A sound file, by its path below the audio directory, and whether it must carry a loop comment.
struct SoundCase {
    const char* path;
    bool loops;
};

// The files behind the game's 28 sound names.
constexpr SoundCase kSounds[] = {
    {"Interface/key_click_005.ogg", false}, {"Interface/splashscreen.ogg", false},
    {"Interface/key_click_004.ogg", false}, {"Interface/invalid_parameters_000.ogg", false},
    {"Effects/HitSounds/Wood_Hit_0.ogg", false}, {"Effects/Breaking/BlockBreaking000.ogg", false},
    {"Effects/PickupSounds/Basic_Pickup_0.ogg", false}, {"Effects/Death/Explosion000.ogg", false},
    {"Effects/Death/Flame000.ogg", false}, {"Ambience/ElectricBuzzDeep000.ogg", true},
    {"Ambience/ElectricBuzzMid001.ogg", true}, {"Ambience/MachineNoiseChaos000.ogg", true},
    {"Ambience/SourceAmbience000.ogg", true}, {"Ambience/Noise/NoisePink000.ogg", true},
    {"Ambience/Exteriors/NightForestInsects000.ogg", true}, {"Ambience/Water/WaterStream000.ogg", true},
    {"Ambience/Water/WaterStream001.ogg", true}, {"Ambience/Water/WaterStream002.ogg", true},
    {"Effects/Water/WaterSplash000.ogg", false}, {"Effects/Water/WaterSplash001.ogg", false},
    {"Effects/Water/WaterEnter000.ogg", false}, {"Effects/Water/WaterEnter001.ogg", false},
};

TEST(BakedResources, EverySoundDecodesFromThePackageWithItsLoopComment)
{
    Resources::CResourcePack pack;
    ASSERT_TRUE(pack.LoadIndex((kRoot + "/" + Bake::kPackagePath).c_str()));
    // The close callback is null, so ov_clear leaves the stream open and the test closes it
    // itself.
    const ov_callbacks callbacks = {Resources::CResourceStream::Read, Resources::CResourceStream::Seek, nullptr,
                                    Resources::CResourceStream::Tell};
    for (const SoundCase& sound : kSounds) {
        Resources::CResourceStream stream;
        ASSERT_TRUE(pack.TryOpen(std::string("../Resources/Audio/") + sound.path, Resources::ResourceKind::Audio,
                                 stream))
            << sound.path;
        OggVorbis_File file;
        ASSERT_EQ(ov_open_callbacks(&stream, &file, nullptr, 0, callbacks), 0) << sound.path;
        const vorbis_info* info = ov_info(&file, -1);
        EXPECT_EQ(info->channels, 1);
        const ogg_int64_t frames = ov_pcm_total(&file, -1);
        EXPECT_GT(frames, 1000) << sound.path;
        const vorbis_comment* comment = ov_comment(&file, -1);
        if (sound.loops) {
            // A looping sound carries exactly two comments: a tag, then 8 raw bytes holding the
            // first and the end frame of the loop.
            ASSERT_EQ(comment->comments, 2) << sound.path;
            // The tag has eight characters, so a length of 9 means its terminating zero is stored
            // and counted too.
            ASSERT_EQ(comment->comment_lengths[0], 9);
            EXPECT_STREQ(comment->user_comments[0], "VevuVuRe");
            ASSERT_EQ(comment->comment_lengths[1], 8);
            int32_t range[2];
            // The range is binary and its first byte is already zero, so it is copied by length
            // and not read as a string. The copy also avoids reading integers through a char
            // pointer that may not be aligned.
            std::memcpy(range, comment->user_comments[1], 8);
            EXPECT_EQ(range[0], 0);
            // The loop ends at the sound's frame count, so the whole sound repeats.
            EXPECT_EQ(range[1], frames) << sound.path;
        } else {
            EXPECT_EQ(comment->comments, 0) << sound.path;
        }
        // Decode the whole sound: the stream's callbacks must deliver exactly the entry.
        char buffer[4096];
        int section = 0;
        long total = 0;
        long got = 0;
        // Asks for little-endian, 16-bit, signed samples. ov_read may return less than a full
        // buffer, so the loop goes on until it returns 0 at the end or a negative error.
        while ((got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0) {
            total += got;
        }
        // The loop also ends on an error; only 0 means the end was reached properly.
        EXPECT_EQ(got, 0) << sound.path;
        // One channel of 16-bit samples takes two bytes a frame, so 1000 frames decode to 2000
        // bytes.
        EXPECT_EQ(total, frames * 2) << sound.path;
        // The decoder reads through the stream, so it is cleared before the stream is closed.
        ov_clear(&file);
        stream.Close();
    }
}

TEST(BakedResources, PackageHoldsTheShaderSources)
{
    Resources::CResourcePack pack;
    ASSERT_TRUE(pack.LoadIndex((kRoot + "/" + Bake::kPackagePath).c_str()));
    EXPECT_FALSE(pack.m_index[static_cast<size_t>(Resources::ResourceKind::Shader)].empty());
    // The counts must match exactly, so a sound packed without an entry in kSounds fails here,
    // just as a missing one does.
    EXPECT_EQ(pack.m_index[static_cast<size_t>(Resources::ResourceKind::Audio)].size(), std::size(kSounds));
}

}  // namespace
