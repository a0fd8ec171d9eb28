/*
 * Checks the reader and writer of font files against one small font built in memory. The same
 * bytes are read back as written, then with their 4-byte words reversed, then damaged so that the
 * sizes in the header disagree with the length of the file. The expected numbers come from the
 * four records of the sample, so a change to the sample has to be carried into the tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "resources/font_file.h"

namespace {

UI::GlyphRecord Glyph(int32_t code, int32_t height, int32_t bearingY, float uWidth)
{
    UI::GlyphRecord glyph;
    glyph.code = code;
    glyph.u = 0.25f;
    glyph.v = 0.5f;
    glyph.uWidth = uWidth;
    glyph.vHeight = uWidth * 2;
    glyph.width = 5;
    glyph.height = height;
    glyph.advance = 6;
    glyph.bearingX = 1;
    glyph.bearingY = bearingY;
    return glyph;
}

std::vector<uint8_t> SampleFont()
{
    UI::UfaHeader header;
    header.atlasWidth = 4;
    header.atlasHeight = 2;
    header.pixelSize = 32;
    header.padding = 200;  // 3 whole pixels
    const std::vector<UI::GlyphRecord> glyphs = {Glyph(26, 10, 8, 0.1f), Glyph('A', 12, 12, 0.2f),
                                                 Glyph('g', 12, 7, 0.15f), Glyph(200, 30, 1, 0.3f)};
    // The atlas holds atlasWidth × atlasHeight = 4 × 2 = 8 bytes, one for each pixel.
    const std::vector<uint8_t> atlas = {0, 1, 2, 3, 4, 5, 6, 7};
    return UI::WriteUfaFile(header, glyphs, atlas);
}

// The record with code 200 gives the descent, 30 - 1 = 29, and both texture maxima, 0.3 and twice
// that. The 'A' gives the ascent: bearing 12 plus 3 pixels of padding is 15.
TEST(FontFile, ReadsSlotsMaximaAndAtlas)
{
    UI::FontFileContents font;
    std::string error;
    ASSERT_TRUE(UI::ReadUfaFile(SampleFont(), font, &error)) << error;
    EXPECT_EQ(font.header.pixelSize, 32u);
    EXPECT_EQ(font.header.glyphCount, 4u);
    EXPECT_EQ(font.slots[0].code, 26);
    // A slot is the code minus 31, so 'A' (65) lands in slot 34. Code 26 is the exception and
    // takes slot 0.
    EXPECT_EQ(font.slots[34].code, 'A');
    EXPECT_EQ(font.slots['g' - 31].bearingY, 7);
    EXPECT_EQ(font.slots[1].code, -1);  // no record for the blank: an empty slot
    // The record without a slot still counts toward the maxima; the ascent includes the whole-pixel padding.
    EXPECT_EQ(font.metrics.maxDescent, 29);
    EXPECT_EQ(font.metrics.maxAscent, 15);
    EXPECT_FLOAT_EQ(font.maxUWidth, 0.3f);
    EXPECT_FLOAT_EQ(font.maxVHeight, 0.6f);
    EXPECT_EQ(font.atlas, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(UI::SlotOfCode(31), -1);
    EXPECT_EQ(UI::SlotOfCode(127), -1);
}

TEST(FontFile, ReversedByteOrderReadsTheSame)
{
    std::vector<uint8_t> swapped = SampleFont();
    swapped[0] = 0;
    // The first byte tells the byte order and belongs to no word, so the words start at 1. The
    // last 8 bytes are the atlas, single bytes without an order, and stay as they are.
    for (size_t at = 1; at + 4 <= swapped.size() - 8; at += 4) {
        std::swap(swapped[at], swapped[at + 3]);
        std::swap(swapped[at + 1], swapped[at + 2]);
    }
    UI::FontFileContents a;
    UI::FontFileContents b;
    ASSERT_TRUE(UI::ReadUfaFile(SampleFont(), a, nullptr));
    ASSERT_TRUE(UI::ReadUfaFile(swapped, b, nullptr));
    EXPECT_EQ(b.slots[34].advance, a.slots[34].advance);
    EXPECT_FLOAT_EQ(b.slots[34].uWidth, a.slots[34].uWidth);
    EXPECT_EQ(b.metrics.maxAscent, a.metrics.maxAscent);
    EXPECT_EQ(b.atlas, a.atlas);
}

TEST(FontFile, RefusesFilesWhoseCountsDisagreeWithTheirSize)
{
    const std::vector<uint8_t> good = SampleFont();
    std::vector<std::vector<uint8_t>> cases;
    cases.emplace_back(good.begin(), good.begin() + 24);  // header cut short
    cases.emplace_back(good.begin(), good.end() - 1);     // atlas cut short
    cases.push_back(good);
    cases.back().push_back(0);                            // trailing bytes
    cases.push_back(good);
    cases.back()[21] = 0xFF;                              // glyph count far too large
    cases.push_back(good);
    cases.back()[1] = 0x00;
    cases.back()[3] = 0x01;                               // atlas width 65536
    cases.push_back(good);
    // Width and height both become 4294967295; in 32 bits their product wraps to 1 and would pass
    // for a tiny atlas.
    for (int i = 1; i < 9; ++i) {
        cases.back()[i] = 0xFF;                           // 4G × 4G atlas: must not overflow
    }
    for (const auto& bytes : cases) {
        UI::FontFileContents font;
        std::string error;
        EXPECT_FALSE(UI::ReadUfaFile(bytes, font, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(font.atlas.empty());
    }
    UI::FontFileContents font;
    EXPECT_FALSE(UI::ReadUfaFile("/nonexistent/font.ufa", font, nullptr));
}

}  // namespace
