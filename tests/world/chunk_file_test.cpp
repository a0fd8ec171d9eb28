/*
 * Saves chunks from plain in-memory stores, reads them back, and compares the bytes on disk and
 * what the load hands on. The fixture's file object takes its data from stores the test fills, and
 * Save writes them below a temporary world folder. A separate CChunkFile then loads the result,
 * and its callbacks collect the pieces in a Received. The world folder and the play-time clock
 * belong to the shared played world, so they must be set before a save or load and put back
 * afterwards. Damaged input is made by editing the bytes of a good save, and the packet test goes
 * through the same callbacks without a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"
#include "world/air_chunk.h"
#include "world/chunk_file.h"
#include "world/stone_drop.h"
#include "world/played_world.h"

namespace {

using TestFiles::ReadBytes;
using TestFiles::WriteBytes;

using namespace Multiverse;

// Drops and creatures as plain lists.
struct FakeActors : IChunkDropRecords, IChunkLostRecords {
    std::vector<ItemDropRecord> m_drops;
    std::vector<LostRecord> m_losts;
    void RestoreItemDrop(const ItemDropRecord& record) { m_drops.push_back(record); }
    void RestoreLost(const LostRecord& record) override { m_losts.push_back(record); }
    // Replaces what out held instead of adding to it, as does CollectLosts.
    void CollectItemDrops(std::vector<ItemDropRecord>& out) const override { out = m_drops; }
    void CollectLosts(std::vector<LostRecord>& out) const override { out = m_losts; }
};

// What a load hands on.
struct Received {
    std::vector<GrowthEntry> m_growth;
    std::vector<StorageEntry> m_storages;
    FakeActors m_actors;
    std::vector<uint32_t> m_words;

    // The callbacks capture this and the words are reached by pointer, so this object must stay
    // where it is for as long as the file may load.
    void Bind(CChunkFile& file)
    {
        file.m_codingWords = &m_words;
        file.m_onGrowth = [this](uint16_t cell, const BlockGrowthData& g) { m_growth.push_back({cell, g}); };
        file.m_onStorage = [this](uint16_t cell, const Actors::BlockStorageData& s) { m_storages.push_back({cell, s}); };
        file.m_onItemDrop = [this](const ItemDropRecord& r) { m_actors.RestoreItemDrop(r); };
        file.m_onLost = [this](const LostRecord& r) { m_actors.RestoreLost(r); };
    }
    // Counts the block words too, so a refused load passes only if it handed on nothing at all,
    // not even blocks decoded before the damage was met.
    bool Empty() const
    {
        return m_growth.empty() && m_storages.empty() && m_actors.m_drops.empty() && m_actors.m_losts.empty() &&
               m_words.empty();
    }
};

using WorldTest::StoneDrop;

// The stores are declared before the file that points at them, so the file is destroyed first.
// Tests that read back use a CChunkFile of their own, so nothing they find can be left over from
// the save.
struct ChunkFileFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    Physics::CCellMap<BlockGrowthData> growth;
    Physics::CCellMap<Actors::BlockStorageData> storages;
    FakeActors actors;
    std::vector<uint32_t> words;
    CChunkFile file;

    void SetUp() override
    {
        GetPlayedWorld().SetFolder(folder.WidePath() + u"world");
        std::filesystem::create_directories(folder.Path() / "world");
        // A fixed time makes the header predictable: its three values appear byte for byte in
        // SmallChunkSavesToTheseBytes.
        GetPlayedWorld().SetPlayTimeSource([] { return PlayTimeStamp{0.5f, 0, 0x0102030405060708ull}; });
        file.m_codingWords = &words;
        file.m_growthSource = &growth;
        file.m_storageSource = &storages;
        file.m_dropSource = &actors;
        file.m_lostSource = &actors;
    }
    // The played world outlives the test, so a folder or clock left set here would carry over into
    // the next one.
    void TearDown() override
    {
        GetPlayedWorld().SetPlayTimeSource({});
        GetPlayedWorld().SetFolder(u"");
    }
};

TEST_F(ChunkFileFixture, PathsUseRegionFoldersTruncatedTowardZero)
{
    const std::u16string world = folder.WidePath() + u"world";
    // The expected names fit a division by 8 that drops the fraction: -1 gives region 0 and -9
    // gives -1, where rounding down would give -1 and -2. Changing the rounding would make
    // existing saves unfindable.
    EXPECT_EQ(CChunkFile::MakePath({-1, 0, -9}), world + u"/regions/r0_0_-1/-1_0_-9.chk");
    EXPECT_EQ(CChunkFile::MakePath({15, 0, 8}), world + u"/regions/r1_0_1/15_0_8.chk");
    // Nothing has been saved yet, so asking for the path is what creates the region folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "world" / "regions" / "r1_0_1"));
}

TEST_F(ChunkFileFixture, SmallChunkSavesToTheseBytes)
{
    words = {7, 300};
    growth.Set(0x0102, BlockGrowthData{15, 3});
    Actors::BlockStorageData storage;
    storage.m_bytes[0] = 9;
    storage.m_bytes[179] = 0xAB;
    storages.Set(0x0304, storage);
    actors.m_drops = {StoneDrop(0x11)};
    actors.m_losts = {};
    file.m_dropSerial = 0x0506;
    file.m_fileState = 2;
    ASSERT_TRUE(file.Save(Math::VectorInt3{1, 0, 2}));

    // The header is 21 bytes: four zeros, the play time (0.5f is 00 00 00 3F, then a zero value,
    // then the 64-bit number lowest byte first) and the state byte. That byte is 1 although the
    // state was 2 before the save.
    std::vector<uint8_t> expected = {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 1};
    // A section opens with a four-byte tag. Here a two-byte count and four-byte words follow,
    // lowest byte first, so 300 (0x012C) is stored as 2C 01 00 00.
    const std::vector<uint8_t> blocks = {1, 0, 0, 0, 2, 0, 7, 0, 0, 0, 0x2C, 0x01, 0, 0};
    const std::vector<uint8_t> growthSection = {2, 0, 0, 0, 1, 0, 0x02, 0x01, 15, 0, 3};
    expected.insert(expected.end(), blocks.begin(), blocks.end());
    expected.insert(expected.end(), growthSection.begin(), growthSection.end());
    // Storages have tag 5 but are written between growth (2) and drops (3), so the order in the
    // file is not the order of the tags.
    expected.insert(expected.end(), {5, 0, 0, 0, 1, 0, 0x04, 0x03});
    expected.insert(expected.end(), std::begin(storage.m_bytes), std::end(storage.m_bytes));
    // The drop section counts in one byte, followed by the two-byte drop serial, so 0x0506 becomes
    // 06 05.
    expected.insert(expected.end(), {3, 0, 0, 0, 1, 0x06, 0x05});
    expected.insert(expected.end(), actors.m_drops[0].begin(), actors.m_drops[0].end());
    // The section for lost records is written even when there are none, with a count of 0.
    expected.insert(expected.end(), {4, 0, 0, 0, 0});
    EXPECT_EQ(ReadBytes(folder.Path() / "world/regions/r0_0_0/1_0_2.chk"), expected);
    EXPECT_EQ(file.m_fileState, 1);
}

TEST_F(ChunkFileFixture, EverySectionRoundTripsAndLargeStoresSpillIntoMoreSections)
{
    words = WorldTest::AirChunkWords();
    for (uint16_t cell = 0; cell < 300; ++cell) {
        growth.Set(cell, BlockGrowthData{15, static_cast<uint8_t>(cell % 5)});
    }
    Actors::BlockStorageData storage;
    storage.m_bytes[7] = 42;
    storages.Set(77, storage);
    // One more than 255 no longer fits the drop section's one-byte count, so 300 force a second
    // section. The growth count has two bytes and holds 300 in one.
    for (int i = 0; i < 300; ++i) {
        actors.m_drops.push_back(StoneDrop(static_cast<uint16_t>(i)));
    }
    actors.m_losts = {LostRecord{}, LostRecord{}};
    // Two different records, so a swapped order or a record read twice would show.
    actors.m_losts[1].fill(0x5A);
    file.m_dropSerial = 321;
    file.m_fileState = 2;
    ASSERT_TRUE(file.Save(Math::VectorInt3{-3, 0, 4}));

    CChunkFile loaded;
    Received received;
    received.Bind(loaded);
    ASSERT_TRUE(loaded.Load(Math::VectorInt3{-3, 0, 4}));
    EXPECT_EQ(received.m_words, words);
    EXPECT_EQ(loaded.m_fileState, 1);
    EXPECT_EQ(loaded.m_dropSerial, 321);
    EXPECT_EQ(loaded.m_playTime, (PlayTimeStamp{0.5f, 0, 0x0102030405060708ull}));
    EXPECT_EQ(received.m_growth.size(), 300u);
    ASSERT_EQ(received.m_storages.size(), 1u);
    EXPECT_EQ(received.m_storages[0].m_cell, 77);
    EXPECT_EQ(received.m_storages[0].m_storage.m_bytes[7], 42);
    // 300 drops are kept in full: a section of 255 and one of 45.
    EXPECT_EQ(received.m_actors.m_drops, actors.m_drops);
    EXPECT_EQ(received.m_actors.m_losts, actors.m_losts);
}

// A storage's slots are checked as an inventory's: a stack above 64 or an item that does not exist never reaches a
// player. Those slots are emptied, a drop record that only damage writes is left out, the rest of the chunk loads,
// and a copy of the file keeps what was refused.
TEST_F(ChunkFileFixture, StorageSlotsOfMoreThanAStackOrOfNoItemAndDamagedDropsAreLeftOutAndTheFileCopied)
{
    words = WorldTest::AirChunkWords();
    Actors::BlockStorageData storage;
    storage.SetSlot(0, {200, Actors::Stone});
    storage.SetSlot(1, {5, 9999});
    storage.SetSlot(2, {64, Actors::Dirt});
    storage.SetSlot(35, {3, Actors::Terminal});
    storages.Set(77, storage);
    // Sound drops (a live one and one fading out), then one damaged field each.
    const auto changed = [](uint16_t serial, size_t at, TestFiles::Bytes value) {
        ItemDropRecord record = StoneDrop(serial);
        std::copy(value.m_bytes.begin(), value.m_bytes.end(), record.begin() + static_cast<ptrdiff_t>(at));
        return record;
    };
    const std::vector<ItemDropRecord> sound = {StoneDrop(1), changed(2, 0, TestFiles::Bytes().U8(0))};
    actors.m_drops = sound;
    for (const auto& [at, value] : std::vector<std::pair<size_t, TestFiles::Bytes>>{
             {0, TestFiles::Bytes().U8(7)},                // neither live nor fading
             {1, TestFiles::Bytes().U8(0)},                // no units
             {1, TestFiles::Bytes().U8(65)},               // more than a stack
             {18, TestFiles::Bytes().U32(9999)},           // an item that does not exist
             {2, TestFiles::Bytes().F32(1.5f)},            // a fraction of a second past its second
             {28, TestFiles::Bytes().F32(std::nanf(""))},  // at no point
         }) {
        actors.m_drops.push_back(changed(static_cast<uint16_t>(10 + at), at, value));
    }
    file.m_fileState = 1;
    // Save writes the bad slots and records as they are; the checks under test are made by Load.
    ASSERT_TRUE(file.Save(Math::VectorInt3{2, 0, 2}));
    const std::filesystem::path path = folder.Path() / "world/regions/r0_0_0/2_0_2.chk";
    const std::vector<uint8_t> saved = ReadBytes(path);

    TestSupport::CNoticeLines notices;
    CChunkFile loaded;
    Received received;
    received.Bind(loaded);
    ASSERT_TRUE(loaded.Load(Math::VectorInt3{2, 0, 2}));
    EXPECT_EQ(received.m_words, words);
    ASSERT_EQ(received.m_storages.size(), 1u);
    const Actors::BlockStorageData& read = received.m_storages[0].m_storage;
    // A refused slot is emptied in place, so the slots after it keep their numbers.
    EXPECT_EQ(read.GetSlot(0).m_count, 0);
    EXPECT_EQ(read.GetSlot(1).m_count, 0);
    EXPECT_EQ(read.GetSlot(2).m_count, 64);
    EXPECT_EQ(read.GetSlot(2).m_itemId, Actors::Dirt);
    EXPECT_EQ(read.GetSlot(35).m_itemId, Actors::Terminal);
    EXPECT_EQ(received.m_actors.m_drops, sound);
    // The file itself stays where it is, unlike one refused whole, which is renamed.
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(ReadBytes(path.string() + ".bad"), saved);
    // One notice covers the whole load: two slots (200 units, item 9999) and the six damaged
    // records.
    EXPECT_EQ(notices.Count({"2_0_2.chk: 2 storage slots hold more than a stack", "and 6 item-drop records are damaged",
                             "a copy is kept as 2_0_2.chk.bad"}),
              1u);
}

TEST_F(ChunkFileFixture, BlockStreamTooLongForItsSectionIsNotSavedAndTheOldFileStays)
{
    words = WorldTest::AirChunkWords();
    ASSERT_TRUE(file.Save(Math::VectorInt3{0, 0, 0}));
    const std::filesystem::path path = folder.Path() / "world/regions/r0_0_0/0_0_0.chk";
    const std::vector<uint8_t> before = ReadBytes(path);
    // A section's two-byte word count ends at 65535, so 70000 words cannot be written. The refusal
    // has to come before the existing file is touched.
    words.assign(70000, 1);
    EXPECT_FALSE(file.Save(Math::VectorInt3{0, 0, 0}));
    EXPECT_EQ(ReadBytes(path), before);
}

// Every damaged file is refused whole: nothing reaches the chunk and the file is renamed, never overwritten.
TEST_F(ChunkFileFixture, CutOrCorruptFilesAreRefusedAndSetAside)
{
    words = WorldTest::AirChunkWords();
    growth.Set(5, BlockGrowthData{});
    actors.m_drops = {StoneDrop(1)};
    actors.m_losts = {LostRecord{}};
    file.m_fileState = 2;
    ASSERT_TRUE(file.Save(Math::VectorInt3{2, 0, 2}));
    const std::filesystem::path path = folder.Path() / "world/regions/r0_0_0/2_0_2.chk";
    const std::vector<uint8_t> good = ReadBytes(path);
    const size_t blocks = 21;  // where section 1 starts
    // Six bytes of tag and count, then four for each word; the growth section's tag starts here.
    const size_t afterBlocks = blocks + 6 + 4 * words.size();

    struct Damage {
        const char* m_what;
        std::vector<uint8_t> m_bytes;
    };
    std::vector<Damage> cases;
    // The cuts fall within the header, between the two bytes of the block count, among the block
    // words, inside the growth tag and near the end. Losing only the last byte must be enough for
    // a refusal.
    for (size_t cut : {size_t{1}, size_t{3}, size_t{10}, blocks + 5, blocks + 100, afterBlocks + 3,
                       good.size() - 40, good.size() - 1}) {
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut))});
    }
    const auto flipped = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    cases.push_back({"unknown tag", flipped(afterBlocks, 9)});
    cases.push_back({"block count too large", flipped(blocks + 5, 0xFF)});
    cases.push_back({"block count too small", flipped(blocks + 4, 3)});
    // Changes the third byte of word 20 and leaves tags and counts intact, so the sections still
    // line up and only decoding the blocks can find the damage.
    cases.push_back({"code from nowhere", flipped(blocks + 6 + 4 * 20 + 2, 0x7F)});
    // The section holds one entry but now claims 240.
    cases.push_back({"growth count too large", flipped(afterBlocks + 4, 0xF0)});
    cases.push_back({"state byte", flipped(20, 7)});
    std::vector<uint8_t> noHeader(good.begin() + blocks, good.end());
    cases.push_back({"no header", noHeader});

    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.m_what);
        // A copy left by the previous case would make the load pick another name, and the
        // comparison below would read the old bytes.
        std::filesystem::remove(path.string() + ".bad");
        WriteBytes(path, damage.m_bytes);
        CChunkFile loaded;
        Received received;
        received.Bind(loaded);
        EXPECT_FALSE(loaded.Load(Math::VectorInt3{2, 0, 2}));
        // Holds even for the file short of its last byte, so a load may hand nothing on until it
        // has read to the end.
        EXPECT_TRUE(received.Empty());
        EXPECT_EQ(loaded.m_fileState, 255);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadBytes(path.string() + ".bad"), damage.m_bytes);
    }

    // A second bad file does not replace the first one set aside.
    WriteBytes(path, {1});
    CChunkFile loaded;
    EXPECT_FALSE(loaded.Load(Math::VectorInt3{2, 0, 2}));
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".bad1"));
}

// Load returns false here just as for a damaged file, so the result alone does not tell a caller
// which it was.
TEST_F(ChunkFileFixture, AbsentFileIsNotAnError)
{
    CChunkFile loaded;
    Received received;
    received.Bind(loaded);
    EXPECT_FALSE(loaded.Load(Math::VectorInt3{9, 0, 9}));
    EXPECT_TRUE(received.Empty());
}

TEST(ChunkFilePacket, TakesWholeChunksWithTheirDropsAndCreatures)
{
    CChunkFile file;
    Received received;
    received.Bind(file);
    const std::vector<uint32_t> air = WorldTest::AirChunkWords();
    std::vector<uint8_t> bytes;
    for (uint32_t word : air) {
        // Packet words travel lowest byte first, as in the file.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    const std::vector<ItemDropRecord> drops = {StoneDrop(3), StoneDrop(4)};
    const std::vector<LostRecord> losts(1);

    ChunkPayload payload;
    EXPECT_FALSE(file.LoadFromPacket(payload));
    // 400 bytes are exactly 100 words, so this is refused for being an incomplete chunk and not
    // for an odd length.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 400);
    payload.m_blockBytes = cut;
    EXPECT_FALSE(file.LoadFromPacket(payload));
    EXPECT_TRUE(received.Empty());

    bytes.push_back(0xAA);  // a stray byte that is not a whole word is left out
    payload.m_blockBytes = bytes;
    payload.m_hasDrops = true;
    payload.m_drops = drops;
    payload.m_hasLosts = true;
    payload.m_losts = losts;
    // The same file object accepts a good payload after refusing two, so a refusal must leave
    // nothing behind that spoils the next load.
    ASSERT_TRUE(file.LoadFromPacket(payload));
    EXPECT_EQ(received.m_words, air);
    EXPECT_EQ(received.m_actors.m_drops, drops);
    EXPECT_EQ(received.m_actors.m_losts.size(), 1u);
}

}  // namespace
