/*
 * Builds small icon files in memory and checks how they decode to RGBA pixels. MakeIcon writes a
 * complete file from a list of image descriptions, and the tests decode it as it stands, cut it
 * short, overwrite single fields or pass it through a real file. The byte offsets used to damage a
 * file rely on the layout MakeIcon writes: a 6-byte header, 16 bytes per directory entry, then the
 * image bodies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/icon_file.h"
#include "support/temp_folder.h"

namespace {

// Icon fields are little-endian, so 0x1234 is written as 0x34, 0x12 whatever the host's byte
// order.
void Put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// An icon file with one image per entry: side x side pixels at the bit depth, every pixel the BGR(A) colour, the
// mask marking the top-left pixel transparent.
struct IconSpec {
    uint8_t side;
    uint16_t bitsPerPixel;
    uint8_t blue, green, red, alpha;
};

// The bodies are built first because each directory entry must state the size and offset of its
// image.
std::vector<uint8_t> MakeIcon(const std::vector<IconSpec>& images)
{
    std::vector<std::vector<uint8_t>> bodies;
    for (const IconSpec& spec : images) {
        std::vector<uint8_t> body;
        Put32(body, 40);
        Put32(body, spec.side);
        // The height in an icon's bitmap header covers the colour rows and the mask rows together,
        // hence twice the side.
        Put32(body, spec.side * 2u);
        Put16(body, 1);
        Put16(body, spec.bitsPerPixel);
        for (int i = 0; i < 6; ++i) {
            Put32(body, 0);
        }
        // Rows are padded to a multiple of four bytes. For side 8 at 24 bits that is (192 + 31) /
        // 32 = 6 words, or 24 bytes; the one-bit mask row of the same image takes 4 bytes.
        const size_t colourStride = ((spec.side * spec.bitsPerPixel + 31u) / 32u) * 4u;
        for (uint32_t row = 0; row < spec.side; ++row) {
            std::vector<uint8_t> line;
            for (uint32_t x = 0; x < spec.side; ++x) {
                line.insert(line.end(), {spec.blue, spec.green, spec.red});
                if (spec.bitsPerPixel == 32) {
                    line.push_back(spec.alpha);
                }
            }
            line.resize(colourStride, 0);
            body.insert(body.end(), line.begin(), line.end());
        }
        const size_t maskStride = ((spec.side + 31u) / 32u) * 4u;
        for (uint32_t row = 0; row < spec.side; ++row) {
            std::vector<uint8_t> line(maskStride, 0);
            if (row == spec.side - 1u) {  // rows are stored bottom-up: the last one is the top row
                // The highest bit of a mask byte is its leftmost pixel.
                line[0] = 0x80;
            }
            body.insert(body.end(), line.begin(), line.end());
        }
        bodies.push_back(body);
    }
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<uint16_t>(images.size()));
    // The first body follows the whole directory: at 22 for one image, at 54 for three.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        file.insert(file.end(), {images[i].side, images[i].side, 0, 0});
        Put16(file, 1);
        Put16(file, images[i].bitsPerPixel);
        Put32(file, static_cast<uint32_t>(bodies[i].size()));
        Put32(file, offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const auto& body : bodies) {
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

TEST(IconFileTest, PicksTheImageNearestTheStandardSizeAndConvertsToRgba)
{
    const std::vector<uint8_t> file = MakeIcon({{16, 32, 1, 2, 3, 200}, {32, 32, 10, 20, 30, 255}, {48, 24, 5, 6, 7, 0}});
    App::IconImage image;
    ASSERT_TRUE(App::DecodeIcon(file, image));
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    ASSERT_EQ(image.rgba.size(), 32u * 32u * 4u);
    // Stored blue, green, red 10, 20, 30 come out as red, green, blue 30, 20, 10. The mask marks
    // this pixel transparent, yet its alpha is 255: a 32-bit image takes its transparency from its
    // own alpha bytes.
    EXPECT_EQ((std::vector<uint8_t>(image.rgba.begin(), image.rgba.begin() + 4)), (std::vector<uint8_t>{30, 20, 10, 255}));
}

TEST(IconFileTest, TwentyFourBitImagesTakeTheirTransparencyFromTheMask)
{
    const std::vector<uint8_t> file = MakeIcon({{8, 24, 5, 6, 7, 0}});
    App::IconImage image;
    ASSERT_TRUE(App::DecodeIcon(file, image));
    EXPECT_EQ(image.rgba[3], 0);    // top-left pixel masked out
    EXPECT_EQ(image.rgba[7], 255);  // its neighbour opaque
    EXPECT_EQ(image.rgba[4], 7);
}

TEST(IconFileTest, BrokenFilesAreRefusedWithoutReadingPastTheirEnd)
{
    const std::vector<uint8_t> good = MakeIcon({{16, 32, 1, 2, 3, 255}});
    App::IconImage image;
    // The whole file has 1150 bytes: 22 before the body, 40 of bitmap header, 1024 of colour and
    // 64 of mask. The cuts fall before the 6-byte header is complete, one byte short of the
    // directory entry, inside the bitmap header, and inside the colour rows at 950.
    for (size_t cut : {size_t{0}, size_t{5}, size_t{21}, size_t{60}, good.size() - 200}) {
        EXPECT_FALSE(App::DecodeIcon(std::span(good.data(), cut), image)) << "cut at " << cut;
    }
    std::vector<uint8_t> badOffset = good;
    // The offset is the last field of the entry, at 6 + 12 = 18; these two bytes turn 22 into
    // 65535.
    badOffset[18] = 0xFF;  // image offset far past the end
    badOffset[19] = 0xFF;
    EXPECT_FALSE(App::DecodeIcon(badOffset, image));
    std::vector<uint8_t> hugeWidth = good;
    hugeWidth[22 + 4 + 2] = 0x10;  // width 16 + 0x100000
    EXPECT_FALSE(App::DecodeIcon(hugeWidth, image));
    std::vector<uint8_t> png = good;
    const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
    // The signature replaces the bitmap header's size field at the start of the body, so an
    // embedded PNG is refused.
    std::copy(std::begin(signature), std::end(signature), png.begin() + 22);
    EXPECT_FALSE(App::DecodeIcon(png, image));
    EXPECT_TRUE(image.rgba.empty());
}

TEST(IconFileTest, ReadsFromAFileAndAnswersFalseWhenItIsMissing)
{
    TestSupport::CTempFolder folder;
    const std::vector<uint8_t> good = MakeIcon({{16, 32, 1, 2, 3, 255}});
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read.
    std::ofstream(folder.Path() / "icon.ico", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    App::IconImage image;
    EXPECT_TRUE(App::ReadIconFile(folder.Wide("icon.ico"), image));
    EXPECT_EQ(image.width, 16u);
    EXPECT_FALSE(App::ReadIconFile(folder.Wide("missing.ico"), image));
}

}  // namespace
