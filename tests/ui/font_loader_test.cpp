/*
 * Loads synthetic font files and checks the glyph table, the metrics and the atlas texture that
 * come out. The byte images are built in memory, altered where a test needs it, and written to a
 * temporary folder, since the loader reads from a path. Load fills the table and points the
 * texture at the loader's atlas, PostInit drops those pixels and Release zeroes the loader. Three
 * states of a glyph matter throughout: a real code, -1 for an empty slot, and 0 after Release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/hash_name.h"
#include "graphics/graphics_format.h"
#include "graphics/texture.h"
#include "support/temp_folder.h"
#include "ui/font_loader.h"
#include "ui_test_env.h"

namespace {

class FontLoaderTest : public UITest::UiTest {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (m_folder.Path() / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is used.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    TestSupport::CTempFolder m_folder;
};

// Every u32 of the header and of each record reversed, with byte-order flag 0.
std::vector<uint8_t> Reversed(std::vector<uint8_t> bytes, uint32_t glyphCount)
{
    // The flag is a single byte, so the six header words start at the odd offsets 1, 5, 9 up to
    // 21. The vector was passed by value, and the caller's bytes stay as they were.
    bytes[0] = 0;
    auto reverse = [&bytes](size_t at) {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        std::reverse(first, first + 4);
    };
    for (size_t field = 0; field < 6; ++field) {
        reverse(1 + 4 * field);
    }
    for (size_t record = 0; record < glyphCount; ++record) {
        // 13 words are 52 bytes per record. What follows the records is left alone, as the atlas
        // has one byte per pixel and no byte order.
        for (size_t word = 0; word < 13; ++word) {
            reverse(UI::kUfaHeaderSize + record * UI::kGlyphRecordSize + 4 * word);
        }
    }
    return bytes;
}

TEST_F(FontLoaderTest, GlyphLookupFallsBackToTheSubstituteSlot)
{
    UI::CGameFontLoader font;
    ASSERT_EQ(font.Load(UITest::SyntheticFontPath().c_str()), 16u);
    struct Case {
        uint32_t code;
        int32_t slotCode;
    };
    // Codes 32 and 126 are the ends of the range with slots of their own; 31 and 127 lie just
    // outside. 0xFFFFFFFF has the bits of -1, the mark of an empty slot, and must still give the
    // substitute, code 26.
    for (const Case& c : {Case{65, 65}, Case{32, 32}, Case{126, 126}, Case{31, 26}, Case{127, 26}, Case{160, 26},
                          Case{0x263A, 26}, Case{0, 26}, Case{0xFFFFFFFFu, 26}}) {
        EXPECT_EQ(font.GetGlyph(c.code)->code, c.slotCode) << c.code;
    }
    // The slot is the code less 31, 65 - 31 = 34, and slot 0 is the substitute's.
    EXPECT_EQ(font.GetGlyph(65), &font.m_glyphs[34]);
}

TEST_F(FontLoaderTest, ReversedByteOrderLoadsTheSameFontAndTexture)
{
    const std::vector<UI::GlyphRecord> glyphs = UITest::SyntheticGlyphs();
    const std::vector<uint8_t> plain = UITest::SyntheticFontBytes(glyphs);
    UI::CGameFontLoader straight;
    UI::CGameFontLoader swapped;
    straight.Load(Write("plain.ufa", plain).c_str());
    const std::string swappedPath = Write("swapped.ufa", Reversed(plain, static_cast<uint32_t>(glyphs.size())));
    swapped.Load(swappedPath.c_str());

    EXPECT_EQ(swapped.GetMetrics().maxAscent, straight.GetMetrics().maxAscent);
    EXPECT_EQ(swapped.GetMetrics().maxDescent, straight.GetMetrics().maxDescent);
    EXPECT_EQ(swapped.GetMaxGlyphUV().uWidth, straight.GetMaxGlyphUV().uWidth);
    EXPECT_EQ(swapped.GetHeader().pixelSize, straight.GetHeader().pixelSize);
    for (size_t slot = 0; slot < UI::CGameFontLoader::kSlotCount; ++slot) {
        // Compares whole records byte by byte, so a field left unswapped shows up whichever it is.
        EXPECT_EQ(std::memcmp(&swapped.m_glyphs[slot], &straight.m_glyphs[slot], sizeof(UI::GlyphRecord)), 0) << slot;
    }
    Graphics::CTexture* texture = swapped.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_width, 16u);
    EXPECT_EQ(texture->m_height, 8u);
    EXPECT_EQ(texture->m_resourceFormat, Graphics::kFormatR8Unorm);
    EXPECT_EQ(texture->m_viewFormat, Graphics::kFormatR8Unorm);
    EXPECT_EQ(texture->m_pixelStride, 1u);
    // The texture borrows the loader's atlas instead of holding a copy, so the atlas must stay in
    // place until PostInit.
    EXPECT_EQ(texture->m_pixels, swapped.m_atlas.data());
    EXPECT_EQ(swapped.m_textureKey, HashName(std::string_view(swappedPath)));
    // PostInit clears the pointer along with the atlas, so the texture is not left pointing at
    // freed memory.
    swapped.PostInit();
    EXPECT_EQ(texture->m_pixels, nullptr);
    EXPECT_TRUE(swapped.m_atlas.empty());
}

TEST_F(FontLoaderTest, CodesWithoutASlotStayOutOfTheTableButCountInTheMaxima)
{
    // No substitute glyph; codes 0, 31, 127 and a huge one with metrics larger than any other glyph.
    std::vector<UI::GlyphRecord> glyphs = UITest::SyntheticGlyphs({65, 0, 31, 127, 0x7FFFFFFF});
    // Starts at 1 so that 65 keeps its normal metrics, and the larger maxima can come only from
    // the codes without a slot.
    for (size_t i = 1; i < glyphs.size(); ++i) {
        glyphs[i].bearingY = 40;
        glyphs[i].height = 45;
        glyphs[i].uWidth = 0.5f;
    }
    UI::CGameFontLoader font;
    font.Load(Write("odd.ufa", UITest::SyntheticFontBytes(glyphs)).c_str());
    // Less 31, code 31 would give slot 0; the -1 shows that it did not end up there as a
    // substitute.
    EXPECT_EQ(font.m_glyphs[0].code, -1);  // characters without a glyph are skipped, not drawn
    EXPECT_EQ(font.GetGlyph(200)->code, -1);
    EXPECT_EQ(font.GetGlyph(65)->code, 65);
    int filled = 0;
    for (const UI::GlyphRecord& glyph : font.m_glyphs) {
        filled += glyph.code != -1 ? 1 : 0;
    }
    EXPECT_EQ(filled, 1);
    // The maximum ascent carries the padding's whole pixels; the descent does not.
    EXPECT_EQ(font.GetMetrics().maxAscent, 1 + 40);
    // Height less bearing, 45 - 40.
    EXPECT_EQ(font.GetMetrics().maxDescent, 5);
    EXPECT_EQ(font.GetMaxGlyphUV().uWidth, 0.5f);
}

TEST_F(FontLoaderTest, RefusedFilesLeaveEveryGlyphEmpty)
{
    std::vector<uint8_t> truncated = UITest::SyntheticFontBytes(UITest::SyntheticGlyphs());
    // One missing byte is enough for the whole file to be refused.
    truncated.resize(truncated.size() - 1);
    for (const std::string& path : {Write("short.ufa", truncated), (m_folder.Path() / "absent.ufa").string()}) {
        UI::CGameFontLoader font;
        EXPECT_EQ(font.Load(path.c_str()), 0u) << path;
        EXPECT_EQ(font.GetTexture(), nullptr);
        // The lookup still returns a glyph after a failed load, and callers tell it by the code
        // -1.
        EXPECT_EQ(font.GetGlyph(65)->code, -1);
    }
}

TEST_F(FontLoaderTest, ReleaseClearsTheLoaderToZero)
{
    UI::CGameFontLoader font;
    font.Load(UITest::SyntheticFontPath().c_str());
    font.Release();
    EXPECT_EQ(font.GetTexture(), nullptr);
    EXPECT_EQ(font.m_textureKey, 0u);
    EXPECT_EQ(font.GetHeader().pixelSize, 0u);
    // Zeroed, not reset to empty: the code is 0 here, where a refused file leaves -1.
    EXPECT_EQ(font.GetGlyph(65)->code, 0);
    EXPECT_EQ(font.GetGlyph(65)->advance, 0);
}

}  // namespace
