/*
 * Packs whole chunks of cells into LZW words and unpacks them again, checking both the exact words
 * and the cells that come back. Cells go in one at a time between a reset and a flush; the decoder
 * hands them back through a callback, as an index and a packed value. The helpers carry every
 * round trip, while the tests supply the content: uniform, terrain, noise, colliding strings, and
 * streams that are too long, cut or broken.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "world/chunk_coding.h"

namespace {

using Multiverse::CChunkCoding;

std::vector<uint32_t> Encode(CChunkCoding& coding, const std::vector<BlockCell>& cells)
{
    // Reset must come first, since one coder is used for several chunks; the flush after the last
    // cell writes out what is still pending.
    coding.Reset();
    for (const BlockCell& cell : cells) {
        coding.EncodeCell(cell);
    }
    coding.Flush();
    return coding.m_words;
}

std::vector<BlockCell> Decode(const CChunkCoding& coding, uint32_t& delivered)
{
    // The filler is a cell that no encoded input here uses as a whole, so a cell the decoder never
    // delivered stays recognisable.
    std::vector<BlockCell> cells(kChunkCells, BlockCell{0xEE, 0xEE, 0xEEEE});
    delivered = 0;
    coding.DecodeLZW([&](uint32_t cell, uint32_t value) {
        // Cells must arrive in index order without gaps, which lets the running count double as
        // the next expected index.
        EXPECT_EQ(cell, delivered);
        cells[cell] = CellFromWord(value);
        ++delivered;
    });
    return cells;
}

void ExpectRoundTrip(const std::vector<BlockCell>& cells)
{
    CChunkCoding coding;
    const std::vector<uint32_t> words = Encode(coding, cells);
    // Stops this helper before words[0] is read from an empty vector.
    ASSERT_FALSE(words.empty());
    // No string is in the table yet at the first word, so it can only be a single byte.
    EXPECT_LT(words[0], 256u);
    EXPECT_TRUE(CChunkCoding::IsWholeChunk(words));
    uint32_t delivered = 0;
    EXPECT_EQ(Decode(coding, delivered), cells);
    EXPECT_EQ(delivered, static_cast<uint32_t>(kChunkCells));
}

std::vector<BlockCell> Filled(BlockCell cell)
{
    return std::vector<BlockCell>(kChunkCells, cell);
}

// Stone below a wavy surface, some water and a scatter of ores: the shape a generated chunk has.
std::vector<BlockCell> TerrainLike()
{
    std::vector<BlockCell> cells(kChunkCells, BlockCell{0, 0x20, 0});
    std::mt19937 random(7);
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            // Surfaces run from 60 to 70. Water fills up to 63, so column 0,0 with surface 60 gets
            // three water cells, and column 1,1 with surface 68 gets none.
            const int surface = 60 + (x * 3 + z * 5) % 11;
            for (int y = 0; y < 256; ++y) {
                BlockCell& cell = cells[MakeCellIndex(x, y, z)];
                if (y <= surface) {
                    cell = BlockCell{0x80, 0x20, static_cast<uint16_t>(y == 0 ? 4 : y == surface ? 3 : 1)};
                    if (random() % 97 == 0) {
                        cell.m_blockId = 5;
                    }
                } else if (y < 64) {
                    cell = BlockCell{0, 0x0F, 21};
                }
            }
        }
    }
    return cells;
}

TEST(ChunkCoding, AllAirChunkCodesTo1446Words)
{
    CChunkCoding coding;
    const std::vector<uint32_t> words = Encode(coding, Filled(BlockCell{0, 0x20, 0}));
    EXPECT_EQ(words.size(), 1446u);
    // The cell's bytes are 0 0 32 0 and new strings take codes from 256 up: 256 is 0 0, 257 is 0
    // 32, 258 is 32 0, 259 is 0 0 0. The fourth word thus joins the last byte of one cell to the
    // first of the next.
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 8),
              (std::vector<uint32_t>{0, 0, 32, 256, 257, 259, 258, 256}));
    ExpectRoundTrip(Filled(BlockCell{0, 0x20, 0}));
}

TEST(ChunkCoding, StoneWithSkyBitCodesTo1447Words)
{
    CChunkCoding coding;
    const std::vector<uint32_t> words = Encode(coding, Filled(BlockCell{0x80, 0x20, 1}));
    EXPECT_EQ(words.size(), 1447u);
    // Here the bytes are 1 0 32 128, so 256 is 1 0, 258 is 32 128, 260 is 1 0 32, and 259 is 128 1
    // across the cell border.
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 8),
              (std::vector<uint32_t>{1, 0, 32, 128, 256, 258, 260, 259}));
    ExpectRoundTrip(Filled(BlockCell{0x80, 0x20, 1}));
}

TEST(ChunkCoding, TerrainAndNoiseChunksRoundTrip)
{
    ExpectRoundTrip(TerrainLike());
    std::vector<BlockCell> noise(kChunkCells);
    std::mt19937 random(11);
    for (BlockCell& cell : noise) {
        // The mask leaves 16 bits free, so values seldom repeat and the table gets few long
        // strings to reuse.
        cell = CellFromWord(static_cast<uint32_t>(random()) & 0x8F3F001F);
    }
    ExpectRoundTrip(noise);
}

TEST(ChunkCoding, TheCodeTableGoesOnceTheChunkIsCodedAndComesBackForTheNext)
{
    CChunkCoding coding;
    const std::vector<BlockCell> cells = TerrainLike();
    coding.Reset();
    for (const BlockCell& cell : cells) {
        coding.EncodeCell(cell);
    }
    EXPECT_GT(coding.TableBytes(), 0u);
    coding.Flush();
    EXPECT_EQ(coding.TableBytes(), 0u);
    const std::vector<uint32_t> first = coding.m_words;
    // The same coder must rebuild its table from nothing; any string left over from the first pass
    // would change the words.
    EXPECT_EQ(Encode(coding, cells), first);
}

// F5 00 17 and 15 00 F7 share their hash; a table that took the hash for the string would hand one the other's code.
TEST(ChunkCoding, StringsWithTheSameHashKeepTheirOwnCodes)
{
    const auto hash = [](std::initializer_list<uint8_t> bytes) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (uint8_t b : bytes) {
            h = Multiverse::CodingHashStep(h, b);
        }
        return h;
    };
    // Without this collision the round trip below would pass and prove nothing about equal hashes.
    ASSERT_EQ(hash({0xF5, 0x00, 0x17}), hash({0x15, 0x00, 0xF7}));

    // Cells whose bytes run F5 00 17 15 | 00 F7 ..: both three-byte strings enter the table.
    std::vector<BlockCell> cells(kChunkCells);
    for (int i = 0; i < kChunkCells; ++i) {
        cells[i] = (i % 3 == 0)   ? BlockCell{0x15, 0x17, 0x00F5}
                   : (i % 3 == 1) ? BlockCell{0x17, 0x15, 0xF700}
                                  : BlockCell{static_cast<uint8_t>(i), 0x00, 0x1500};
    }
    ExpectRoundTrip(cells);
}

TEST(ChunkCoding, DecoderStopsAtOneChunkAndAtTheEndOfTheStream)
{
    CChunkCoding coding;
    const std::vector<uint32_t> air = Encode(coding, Filled(BlockCell{0, 0x20, 0}));

    // Extra words past the last cell are ignored.
    coding.m_words = air;
    // Decoding ignores the surplus, but IsWholeChunk demands a stream that ends exactly with the
    // last cell.
    coding.m_words.insert(coding.m_words.end(), {1, 2, 3, 300, 301});
    uint32_t delivered = 0;
    EXPECT_EQ(Decode(coding, delivered), Filled(BlockCell{0, 0x20, 0}));
    EXPECT_EQ(delivered, static_cast<uint32_t>(kChunkCells));
    EXPECT_FALSE(CChunkCoding::IsWholeChunk(coding.m_words));

    // A cut stream writes only the whole cells it holds.
    coding.m_words.assign(air.begin(), air.begin() + 10);
    // The first eight words alone expand to 14 bytes, which is three whole cells and half of a
    // fourth.
    std::vector<BlockCell> cells = Decode(coding, delivered);
    EXPECT_GT(delivered, 0u);
    EXPECT_LT(delivered, static_cast<uint32_t>(kChunkCells));
    EXPECT_EQ(cells[delivered - 1], (BlockCell{0, 0x20, 0}));
    EXPECT_EQ(cells[delivered], (BlockCell{0xEE, 0xEE, 0xEEEE}));
    EXPECT_FALSE(CChunkCoding::IsWholeChunk(coding.m_words));

    // Codes from nowhere: a first word beyond the single bytes delivers nothing; a later one is not a whole chunk.
    coding.m_words = {400, 1, 2};
    Decode(coding, delivered);
    EXPECT_EQ(delivered, 0u);
    EXPECT_FALSE(CChunkCoding::IsWholeChunk(coding.m_words));
    std::vector<uint32_t> skipping = air;
    // The sixth word can name no code above 260, because each earlier word adds at most one
    // string.
    skipping[5] = 100000;
    EXPECT_FALSE(CChunkCoding::IsWholeChunk(skipping));
    coding.m_words = skipping;
    Decode(coding, delivered);
    EXPECT_LE(delivered, static_cast<uint32_t>(kChunkCells));
    EXPECT_FALSE(CChunkCoding::IsWholeChunk({}));
}

// An empty input still yields one word, so the stream is never empty after a flush.
TEST(ChunkCoding, FlushWithoutInputWritesTheAbsentCode)
{
    CChunkCoding coding;
    coding.Reset();
    coding.Flush();
    EXPECT_EQ(coding.m_words, (std::vector<uint32_t>{CChunkCoding::kAbsentCode}));
}

}  // namespace
