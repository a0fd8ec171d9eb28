#include <gtest/gtest.h>

#include <filesystem>

#include "blocks/item_id.h"
#include "gameinfo/save_file_io.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "world/air_chunk.h"
#include "world/chunk_convertor.h"
#include "world/chunk_file.h"
#include "world/item_drops.h"
#include "world/stone_drop.h"
#include "world/played_world.h"
#include "world/universe.h"

namespace {

using namespace Multiverse;

using WorldTest::StoneDrop;

void Section(App::CByteWriter& writer, uint16_t tag)
{
    writer.U16(tag);
    writer.U16(0);
}

void Drops(App::CByteWriter& writer, const std::vector<ItemDropRecord>& drops)
{
    Section(writer, CChunkFile::kTagDrops);
    writer.U8(static_cast<uint8_t>(drops.size()));
    writer.U16(9);
    for (const ItemDropRecord& record : drops) {
        writer.Bytes(record.data(), record.size());
    }
}

// A header in the state given, then the blocks of an all-air chunk.
void HeaderAndAir(App::CByteWriter& writer, uint8_t state)
{
    Section(writer, CChunkFile::kTagHeader);
    writer.F32(0.25f);
    writer.U32(0);
    writer.U64(60);
    writer.U8(state);
    const std::vector<uint32_t> air = WorldTest::AirChunkWords();
    Section(writer, CChunkFile::kTagBlocks);
    writer.U16(static_cast<uint16_t>(air.size()));
    for (uint32_t word : air) {
        writer.U32(word);
    }
}

void Growth(App::CByteWriter& writer, uint16_t cell, uint8_t stepsLeft)
{
    Section(writer, CChunkFile::kTagGrowth);
    writer.U16(1);
    writer.U16(cell);
    writer.U16(Actors::Sapling);
    writer.U8(stepsLeft);
}

// A file as an older writer may have left it: the sections out of order, the header's state 2, the growth and drop
// sections repeated (the same drop twice, and one fading), and a block section that a later one replaces.
std::vector<uint8_t> OlderLayout()
{
    App::CByteWriter writer;
    Drops(writer, {StoneDrop(3), StoneDrop(4, 0)});
    Section(writer, CChunkFile::kTagBlocks);
    writer.U16(1);
    writer.U32(7);
    Growth(writer, 7, 4);
    HeaderAndAir(writer, 2);
    Growth(writer, 7, 2);
    Section(writer, CChunkFile::kTagLosts);
    writer.U8(1);
    const LostRecord creature = {};
    writer.Bytes(creature.data(), creature.size());
    Section(writer, CChunkFile::kTagStorages);
    writer.U16(1);
    writer.U16(11);
    Actors::BlockStorageData storage;
    storage.m_bytes[0] = 9;
    writer.Bytes(storage.m_bytes, sizeof(storage.m_bytes));
    Drops(writer, {StoneDrop(3)});
    return writer.m_bytes;
}

// The section tags of a file in their order.
std::vector<uint16_t> Tags(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> tags;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint16_t tag = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        tags.push_back(tag);
        at += 4;
        const auto u16 = [&](size_t offset) { return static_cast<size_t>(bytes[offset] | bytes[offset + 1] << 8); };
        switch (tag) {
        case CChunkFile::kTagHeader: at += 17; break;
        case CChunkFile::kTagBlocks: at += 2 + 4 * u16(at); break;
        case CChunkFile::kTagGrowth: at += 2 + 5 * u16(at); break;
        case CChunkFile::kTagStorages: at += 2 + 182 * u16(at); break;
        case CChunkFile::kTagDrops: at += 3 + 50 * static_cast<size_t>(bytes[at]); break;
        default: at += 1 + 36 * static_cast<size_t>(bytes[at]); break;
        }
    }
    return tags;
}

struct ChunkConvertorFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    std::filesystem::path regionPath;

    void SetUp() override
    {
        regionPath = folder.Path() / "Home" / "regions" / "r0_0_0";
        std::filesystem::create_directories(regionPath);
        GetPlayedWorld().SetPlayTimeSource([] { return PlayTimeStamp{0.5f, 0, 90}; });
    }
    void TearDown() override { GetPlayedWorld().SetPlayTimeSource({}); }
};

TEST_F(ChunkConvertorFixture, AnOlderLayoutIsRewrittenInTheCurrentOneWithEverythingItHeld)
{
    const std::filesystem::path path = regionPath / "1_0_1.chk";
    TestFiles::WriteBytes(path, OlderLayout());
    // The universe of a world whose chunk files are not converted hands each to the convertor.
    CUniverse universe;
    universe.m_state.m_world.m_folder = folder.WidePath() + u"Home";
    universe.ConvertChunkFiles();

    const std::vector<uint8_t> bytes = TestFiles::ReadBytes(path);
    EXPECT_EQ(Tags(bytes), (std::vector<uint16_t>{0, 1, 2, 5, 3, 4}));
    CChunkFile file;
    std::vector<uint32_t> words;
    std::vector<std::pair<uint16_t, uint8_t>> growth;
    std::vector<uint16_t> storages;
    std::vector<Actors::CItemDrops::SaveData> drops;
    int creatures = 0;
    file.m_codingWords = &words;
    file.m_onGrowth = [&](uint16_t cell, const BlockGrowthData& g) { growth.emplace_back(cell, g.m_stepsLeft); };
    file.m_onStorage = [&](uint16_t cell, const Actors::BlockStorageData&) { storages.push_back(cell); };
    file.m_onItemDrop = [&](const ItemDropRecord& r) { drops.push_back(Actors::CItemDrops::SaveData::FromRecord(r)); };
    file.m_onLost = [&](const LostRecord&) { ++creatures; };
    ASSERT_TRUE(file.Load(folder.WidePath() + u"Home/regions/r0_0_0/1_0_1.chk"));
    EXPECT_EQ(file.m_fileState, 1);
    EXPECT_EQ(bytes[20], 1);  // the state byte as stored
    EXPECT_EQ(file.m_dropSerial, 9);
    EXPECT_EQ(words, WorldTest::AirChunkWords());
    EXPECT_EQ(growth, (std::vector<std::pair<uint16_t, uint8_t>>{{7, 2}}));
    EXPECT_EQ(storages, (std::vector<uint16_t>{11}));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].m_key.m_serial, 3);
    EXPECT_EQ(drops[0].m_count, 5);
    EXPECT_EQ(creatures, 1);
}

TEST_F(ChunkConvertorFixture, AFileThatCannotBeReadIsNotWrittenAndTheNextStartsClean)
{
    // A block stream that decodes to no chunk: the chunk file refuses it and sets it aside; the convertor writes
    // nothing in its place, and nothing of it reaches the next file.
    const std::filesystem::path damaged = regionPath / "2_0_2.chk";
    std::vector<uint8_t> bytes = OlderLayout();
    bytes.resize(bytes.size() / 2);
    TestFiles::WriteBytes(damaged, bytes);
    EXPECT_FALSE(GetChunkConvertor().Convert(folder.WidePath() + u"Home/regions/r0_0_0/2_0_2.chk"));
    EXPECT_FALSE(std::filesystem::exists(damaged));

    const std::filesystem::path plain = regionPath / "3_0_3.chk";
    App::CByteWriter writer;
    HeaderAndAir(writer, 1);
    TestFiles::WriteBytes(plain, writer.m_bytes);
    EXPECT_TRUE(GetChunkConvertor().Convert(folder.WidePath() + u"Home/regions/r0_0_0/3_0_3.chk"));
    const std::vector<uint8_t> converted = TestFiles::ReadBytes(plain);
    EXPECT_EQ(Tags(converted), (std::vector<uint16_t>{0, 1, 2, 5, 3, 4}));
    // Every record section empty: no growth, storage, drop or creature of the refused file came along.
    const size_t records = 4 + 17 + 4 + 2 + 4 * WorldTest::AirChunkWords().size();
    EXPECT_EQ(std::vector<uint8_t>(converted.begin() + static_cast<std::ptrdiff_t>(records), converted.end()),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
}

}  // namespace
