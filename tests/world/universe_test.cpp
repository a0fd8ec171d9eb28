/*
 * Drives CUniverse through its start, save, load and stop against a real temporary world folder.
 * Fixture callbacks stand in for the world clock, the creature counter and the chunk convertor, so
 * a test sets those values before a save and reads them back after a load. Several tests patch the
 * saved file at fixed byte offsets and check what the load accepts, migrates, replaces by a
 * default or sets aside. Start() brings the world into the state by itself; tests that call
 * LoadUniverseFile() or ConvertChunkFiles() directly fill m_state.m_world first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/hash_name.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"
#include "world/played_world.h"
#include "world/universe.h"
#include "world/world_gen_noise.h"

namespace {

using TestFiles::ReadBytes;
using TestFiles::WriteBytes;

using namespace Multiverse;

// A version record followed by a play time of `seconds` and a half.
TestFiles::Bytes PlayTimeFile(uint16_t version, uint64_t seconds)
{
    // Packs 18 bytes: version at 0, fraction at 2, a zero word at 6, whole seconds at 10.
    // 0x3F000000 is the bit pattern of 0.5f. This is a complete version-0 file, and the other
    // versions begin with the same bytes, so callers append what their version adds.
    TestFiles::Bytes bytes;
    bytes.U16(version).U32(0x3F000000).U32(0).U64(seconds);
    return bytes;
}

// A hosted universe over a temporary world, with a clock, a creature counter and a convertor that record.
struct UniverseFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    std::filesystem::path worldPath;
    App::WorldEntry world;
    CUniverse universe;
    WorldTime clock;
    int32_t creatureCounter = 0;
    std::vector<std::u16string> converted;

    // The world folder is created here but nothing inside it, so whatever a test finds there later
    // came from the universe or from the test itself.
    void SetUp() override
    {
        worldPath = folder.Path() / "Home";
        std::filesystem::create_directories(worldPath);
        world.m_name = u"Home";
        world.m_seedText = u"seed";
        world.m_folder = folder.WidePath() + u"Home";
        universe.m_isHost = true;
        // The universe holds a plain pointer, so the entry has to outlive its use; here it is a
        // member of the same fixture.
        universe.m_currentWorld = &world;
        // The read callbacks supply what a save writes and the write callbacks receive what a load
        // restores. They capture the fixture, so they are valid only as long as it lives.
        universe.m_links.m_readClock = [this] { return clock; };
        universe.m_links.m_writeClock = [this](const WorldTime& time) { clock = time; };
        universe.m_links.m_readCreatureCounter = [this] { return creatureCounter; };
        universe.m_links.m_writeCreatureCounter = [this](int32_t value) { creatureCounter = value; };
        universe.m_links.m_convertChunkFile = [this](const std::u16string& path) { converted.push_back(path); };
    }
    void TearDown() override
    {
        // The played world outlives the fixture, so the folder and play time source are cleared to
        // keep them from reaching the next test.
        GetPlayedWorld().SetFolder(u"");
        GetPlayedWorld().SetPlayTimeSource({});
    }
    std::filesystem::path FilePath() const { return worldPath / "universe"; }
    // Adds one chunk file with a valid name, so a conversion walk shows up as exactly one recorded
    // path. Its content does not matter, because the recording convertor never opens it.
    void AddChunkFile()
    {
        std::filesystem::create_directories(worldPath / "regions" / "r0_0_0");
        WriteBytes(worldPath / "regions" / "r0_0_0" / "1_0_1.chk", {0});
    }
};

// The hash is 64-bit FNV-1a: start at 0xcbf29ce484222325, XOR in a unit, then multiply by
// 0x100000001b3. The text is hashed as typed, so a change of letter case alone gives another seed.
TEST(Universe, SeedIsFnvOfTheSeedTextsUnits)
{
    EXPECT_EQ(CUniverse::SeedFromText(u"Orrivane"), CUniverse::SeedFromText(u"Orrivane"));
    EXPECT_NE(CUniverse::SeedFromText(u"orrivane"), CUniverse::SeedFromText(u"Orrivane"));
    EXPECT_EQ(CUniverse::SeedFromText(u""), 0xcbf29ce484222325ull);
    // One XOR per 16-bit unit, zero-extended: a unit above 0xFF is not split into bytes.
    EXPECT_EQ(CUniverse::SeedFromText(u"\u0100"), (0xcbf29ce484222325ull ^ 0x100) * 0x100000001b3ull);
}

TEST_F(UniverseFixture, FirstHostedStartWritesA42ByteFileAndSeedsTheGenerator)
{
    universe.Start();
    EXPECT_EQ(GetWorldGenerator().m_seed, CUniverse::SeedFromText(u"seed"));
    EXPECT_TRUE(std::filesystem::is_directory(worldPath / "users"));
    EXPECT_TRUE(std::filesystem::exists(worldPath / "utils" / "wgen_rand"));
    const std::vector<uint8_t> file = ReadBytes(FilePath());
    // The fixed part of a version-3 file: 18 bytes of version and play time, 14 of clock, then the
    // converted flag at 32, the creature counter and the source block count. No source block
    // entries follow yet.
    ASSERT_EQ(file.size(), 42u);
    EXPECT_EQ(file[0], 3);
    EXPECT_EQ(file[18 + 3], 2);   // weekday of the start clock
    EXPECT_EQ(file[18 + 12], 79);  // day of year
    EXPECT_EQ(file[32], 1);       // converted
    EXPECT_TRUE(converted.empty());
}

TEST_F(UniverseFixture, SaveAndLoadRestoreClockPlayTimeCounterAndSourceBlocks)
{
    universe.Start();
    // Two steps make the fraction carry: 2.75 + 0.5 = 3.25, stored as 3 whole seconds and 0.25.
    universe.AdvancePlayTime(2.75f);
    universe.AdvancePlayTime(0.5f);
    EXPECT_EQ(universe.CopyPlayTime().m_seconds, 3u);
    EXPECT_FLOAT_EQ(universe.CopyPlayTime().m_fraction, 0.25f);
    clock.m_hour = 13;
    clock.m_year = 2;
    creatureCounter = 77;
    universe.m_state.m_sourceBlocks.Insert({1, 2, 3}, 10);
    // A negative coordinate checks that positions keep their sign through the file.
    universe.m_state.m_sourceBlocks.Insert({-5, 60, 9}, 20);
    // Copied before Stop(), so the later comparison does not depend on what Stop() leaves in the
    // state.
    const PlayTimeStamp played = universe.CopyPlayTime();
    universe.Stop();
    // Each source block takes 14 bytes, three 32-bit coordinates and a 16-bit id, so two add 28.
    EXPECT_EQ(std::filesystem::file_size(FilePath()), 42u + 28u);

    // A second universe with its own clock and counter: matching values can only have come from
    // the file.
    CUniverse again;
    WorldTime loadedClock;
    int32_t loadedCounter = 0;
    again.m_isHost = true;
    again.m_currentWorld = &world;
    again.m_links.m_writeClock = [&](const WorldTime& time) { loadedClock = time; };
    again.m_links.m_writeCreatureCounter = [&](int32_t value) { loadedCounter = value; };
    again.Start();
    EXPECT_EQ(again.CopyPlayTime(), played);
    EXPECT_EQ(loadedClock, clock);
    EXPECT_EQ(loadedCounter, 77);
    EXPECT_EQ(again.m_state.m_sourceBlocks.Size(), 2u);
    uint16_t id = 0;
    EXPECT_TRUE(again.m_state.m_sourceBlocks.VisitDirect({-5, 60, 9}, [&](uint16_t value) { id = value; }));
    EXPECT_EQ(id, 20);
}

// The same CUniverse object hosts both worlds, so Start() must clear what the previous world left
// in memory when the new folder has no universe file to load.
TEST_F(UniverseFixture, AWorldHostedNextStartsWithoutTheLastOnesPlayTimeOrSourceBlocks)
{
    universe.Start();
    universe.AdvancePlayTime(5.5f);
    universe.m_state.m_sourceBlocks.Insert({1, 2, 3}, 10);
    universe.Stop();

    std::filesystem::create_directories(folder.Path() / "Other");
    App::WorldEntry other = world;
    other.m_name = u"Other";
    other.m_folder = folder.WidePath() + u"Other";
    // Switched only after Stop(), so the first world's play time and block are already in its own
    // file.
    universe.m_currentWorld = &other;
    universe.Start();
    EXPECT_EQ(universe.CopyPlayTime(), PlayTimeStamp{});
    EXPECT_EQ(universe.m_state.m_sourceBlocks.Size(), 0u);
    universe.Stop();
    // The first world's file still has its own.
    universe.m_currentWorld = &world;
    universe.Start();
    EXPECT_EQ(universe.CopyPlayTime().m_seconds, 5u);
    EXPECT_EQ(universe.m_state.m_sourceBlocks.Size(), 1u);
}

TEST_F(UniverseFixture, OlderVersionsAreMigratedWithOrWithoutAConversionWalk)
{
    AddChunkFile();
    struct Case {
        const char* m_what;
        std::vector<uint8_t> m_file;
        bool m_walks;
    };
    // Version 0 ends after the play time, version 1 adds a 16-bit converted flag and version 2 a
    // further 32-bit creature id. Only a missing or zero flag calls for the walk. The seconds run
    // from 40 upward so that each case can be told apart by its index.
    const std::vector<Case> cases = {
        {"version 0", PlayTimeFile(0, 40).m_bytes, true},
        {"version 1 converted", PlayTimeFile(1, 41).U16(1).m_bytes, false},
        {"version 1 not converted", PlayTimeFile(1, 42).U16(0).m_bytes, true},
        {"version 2", PlayTimeFile(2, 43).U16(1).U32(999).m_bytes, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_what);
        WriteBytes(FilePath(), test.m_file);
        converted.clear();
        // Old files hold neither clock, counter nor source blocks, so values set before the load
        // must survive it and go into the rewritten file.
        clock.m_minute = 33;
        creatureCounter = 5;
        universe.m_state.m_sourceBlocks.Clear();
        universe.m_state.m_sourceBlocks.Insert({7, 7, 7}, 10);
        universe.m_state.m_world = world;
        universe.LoadUniverseFile();
        EXPECT_EQ(converted.size(), test.m_walks ? 1u : 0u);
        EXPECT_FLOAT_EQ(universe.CopyPlayTime().m_fraction, 0.5f);
        // The index comes from the element's address: the third case has index 2 and expects 42
        // seconds.
        EXPECT_EQ(universe.CopyPlayTime().m_seconds, 40u + static_cast<uint64_t>(&test - cases.data()));
        EXPECT_EQ(clock.m_minute, 33);        // the clock keeps its value
        EXPECT_EQ(creatureCounter, 5);        // a version-2 creature id is dropped
        EXPECT_EQ(universe.m_state.m_sourceBlocks.Size(), 1u);
        const std::vector<uint8_t> rewritten = ReadBytes(FilePath());
        // The 14 bytes past the fixed part are the block inserted before the load.
        ASSERT_EQ(rewritten.size(), 42u + 14u);
        EXPECT_EQ(rewritten[0], 3);
        EXPECT_EQ(rewritten[32], 1);
    }
}

TEST_F(UniverseFixture, Version3NotConvertedWalksOnceAndIsRewrittenConverted)
{
    AddChunkFile();
    universe.m_state.m_world = world;
    ASSERT_TRUE(universe.SaveUniverseFile());
    std::vector<uint8_t> file = ReadBytes(FilePath());
    // Clears the low byte of the little-endian converted flag, which a fresh save writes as 1.
    file[32] = 0;
    WriteBytes(FilePath(), file);
    universe.LoadUniverseFile();
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0], folder.WidePath() + u"Home/regions/r0_0_0/1_0_1.chk");
    EXPECT_EQ(ReadBytes(FilePath())[32], 1);
    // The first load wrote the flag back as 1, so the second finds nothing to convert and the
    // count stays at 1.
    universe.LoadUniverseFile();
    EXPECT_EQ(converted.size(), 1u);
}

// The conversion takes chunk files only: a damaged one kept beside, a save cut off and anything else in a region
// folder are left as they are.
TEST_F(UniverseFixture, TheConversionWalkTakesChunkFilesOnly)
{
    const std::filesystem::path region = worldPath / "regions" / "r0_0_-1";
    std::filesystem::create_directories(region);
    // A chunk name is three integers, each with an optional minus, joined by single underscores
    // and ending in exactly .chk. The last names each break one part of that: too few numbers, a
    // letter, too many numbers, an empty number, a minus without digits.
    for (const char* name : {"1_0_1.chk", "-3_0_-9.chk", "1_0_1.chk.bad", "2_0_1.chk.bad1", "2_0_1.chk.saving",
                             "notes.txt", "1_0.chk", "a_0_1.chk", "1_0_1_2.chk", "1__0_1.chk", "-_0_1.chk"}) {
        WriteBytes(region / name, {0});
    }
    universe.m_state.m_world = world;
    universe.ConvertChunkFiles();
    // Directory order is unspecified, so the paths are sorted before comparing; '-' sorts before
    // '1'.
    std::sort(converted.begin(), converted.end());
    const std::u16string inRegion = folder.WidePath() + u"Home/regions/r0_0_-1/";
    EXPECT_EQ(converted, (std::vector<std::u16string>{inRegion + u"-3_0_-9.chk", inRegion + u"1_0_1.chk"}));
}

// A damaged or foreign universe file is kept aside, the state stays as it was and a new file is written.
TEST_F(UniverseFixture, DamagedOrUnknownFilesAreSetAside)
{
    universe.m_state.m_world = world;
    universe.AdvancePlayTime(5.0f);
    universe.m_state.m_sourceBlocks.Insert({1, 1, 1}, 10);
    ASSERT_TRUE(universe.SaveUniverseFile());
    const std::vector<uint8_t> good = ReadBytes(FilePath());

    std::vector<std::vector<uint8_t>> bad;
    // The cuts fall inside the version, inside the clock just before its day of year, and inside
    // the last source block entry.
    bad.emplace_back(good.begin(), good.begin() + 1);
    bad.emplace_back(good.begin(), good.begin() + 30);
    bad.emplace_back(good.begin(), good.end() - 1);
    std::vector<uint8_t> hugeCount = good;
    // Byte 41 is the top byte of the block count, so the file claims over a billion entries while
    // holding one.
    hugeCount[41] = 0x40;
    bad.push_back(hugeCount);
    bad.push_back(PlayTimeFile(1, 1).m_bytes);
    // Ten bytes end just before the whole seconds, so no play time can be recovered.
    bad.back().resize(10);
    bad.push_back(PlayTimeFile(9, 1).m_bytes);
    // Zero-filled, the file would pass for a version-0 one of no play time.
    bad.emplace_back(good.size(), 0);
    bad.emplace_back(18, 0);

    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        TestSupport::CNoticeLines notices;
        WriteBytes(FilePath(), bad[i]);
        // The previous round's copy is removed, so the one checked below must come from this load.
        std::filesystem::remove(FilePath().string() + ".bad");
        universe.LoadUniverseFile();
        EXPECT_EQ(notices.Count({"universe: ", "kept as universe.bad"}), 1u);
        EXPECT_EQ(ReadBytes(FilePath().string() + ".bad"), bad[i]);
        EXPECT_EQ(universe.CopyPlayTime().m_seconds, 5u);
        EXPECT_EQ(universe.m_state.m_sourceBlocks.Size(), 1u);
        // Byte equality shows that nothing in the state moved, as the new file is written from it.
        EXPECT_EQ(ReadBytes(FilePath()), good);
    }
    // A file cut short after its play time keeps it: drops and chunks are stamped with it.
    TestFiles::Bytes cut = PlayTimeFile(3, 77);
    // 18 + 6 = 24 bytes, which ends inside the clock. The 77 seconds differ from the 5 in memory,
    // so this shows the play time being taken from the file, which the cut copies of the good file
    // cannot show.
    cut.Fill(6, 0);
    WriteBytes(FilePath(), cut.m_bytes);
    std::filesystem::remove(FilePath().string() + ".bad");
    universe.LoadUniverseFile();
    EXPECT_EQ(ReadBytes(FilePath().string() + ".bad"), cut.m_bytes);
    EXPECT_EQ(universe.CopyPlayTime(), (PlayTimeStamp{0.5f, 0, 77}));
}

// Garbage in the play time or the clock would run the clock on it and be stamped into every chunk file saved from
// then on: a value the clock cannot hold is refused at load, its default takes its place, the rest is kept.
TEST_F(UniverseFixture, APlayTimeOrClockThatCannotBeLoadsAsItsDefault)
{
    universe.m_state.m_world = world;
    universe.AdvancePlayTime(3.25f);
    clock.m_hour = 13;
    clock.m_year = 2;
    creatureCounter = 77;
    universe.m_state.m_sourceBlocks.Insert({1, 1, 1}, 10);
    ASSERT_TRUE(universe.SaveUniverseFile());
    const std::vector<uint8_t> good = ReadBytes(FilePath());
    const WorldTime savedClock = clock;

    // Each case overwrites bytes of a good file in place, so its length stays right and only the
    // value itself can be refused.
    struct Case {
        const char* name;
        size_t offset;
        TestFiles::Bytes value;
        bool playTimeKept;
        bool clockKept;
    };
    // Offset 2 is the play time fraction, which must lie from 0 to below 1. The clock has its
    // minute at 19, year at 22, fraction at 26 and day of year at 30, where 365 is already out of
    // range.
    const Case cases[] = {
        {"sound", 0, TestFiles::Bytes().U16(3), true, true},
        {"a play time that is no number", 2, TestFiles::Bytes().F32(std::nanf("")), false, true},
        {"a play time past its second", 2, TestFiles::Bytes().F32(1.5f), false, true},
        {"a play time below 0", 2, TestFiles::Bytes().F32(-0.5f), false, true},
        {"a clock fraction that is no number", 26, TestFiles::Bytes().F32(std::nanf("")), true, false},
        {"a year before the first", 22, TestFiles::Bytes().U32(static_cast<uint32_t>(-2000000000)), true, false},
        {"a minute past the hour", 19, TestFiles::Bytes().U8(200), true, false},
        {"a day past the year", 30, TestFiles::Bytes().U16(365), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CNoticeLines notices;
        std::vector<uint8_t> bytes = good;
        std::copy(c.value.m_bytes.begin(), c.value.m_bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        WriteBytes(FilePath(), bytes);
        // Reset before each load, so the saved clock and the 77 can only reappear by being read
        // from the file.
        clock = WorldTime{};
        creatureCounter = 0;
        universe.LoadUniverseFile();
        // A fraction that cannot be costs only the fraction: the whole seconds every drop and chunk is stamped with
        // stay, or every drop lying in the world would be stamped later than the play time.
        EXPECT_EQ(universe.CopyPlayTime(), (PlayTimeStamp{c.playTimeKept ? 0.25f : 0.0f, 0, 3}));
        EXPECT_EQ(clock, c.clockKept ? savedClock : WorldTime{});
        EXPECT_EQ(creatureCounter, 77);
        EXPECT_EQ(universe.m_state.m_sourceBlocks.Size(), 1u);
        EXPECT_EQ(notices.Count({"universe: holds a fraction of a second of play time that cannot be",
                                 "the 3 whole seconds are kept"}),
                  c.playTimeKept ? 0u : 1u);
        EXPECT_EQ(notices.Count({"universe: holds a world clock that cannot be"}), c.clockKept ? 0u : 1u);
    }
    // An old file's play time is checked as well.
    TestFiles::Bytes old = PlayTimeFile(1, 9);
    old.U16(1);
    std::vector<uint8_t> oldBytes = old.m_bytes;
    TestFiles::Bytes nan;
    nan.F32(std::nanf(""));
    // Offset 2 holds the fraction in version 1 too; the 9 whole seconds behind it must survive.
    std::copy(nan.m_bytes.begin(), nan.m_bytes.end(), oldBytes.begin() + 2);
    WriteBytes(FilePath(), oldBytes);
    universe.LoadUniverseFile();
    EXPECT_EQ(universe.CopyPlayTime(), (PlayTimeStamp{0.0f, 0, 9}));
}

// Bytes past what a file's version holds are no part of it: what it holds is loaded, and a copy of the whole file is
// kept before it is written again.
TEST_F(UniverseFixture, AGrownFileLoadsWhatItHoldsAndKeepsACopy)
{
    universe.m_state.m_world = world;
    universe.AdvancePlayTime(3.25f);
    universe.m_state.m_sourceBlocks.Insert({1, 1, 1}, 10);
    ASSERT_TRUE(universe.SaveUniverseFile());
    TestFiles::Bytes grown3;
    grown3.m_bytes = ReadBytes(FilePath());
    // Five bytes after the last entry make 42 + 14 + 5 = 61, while the block count still says one.
    grown3.Fill(5, 0xEE);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        PlayTimeStamp loaded;
    };
    const Case cases[] = {
        {"version 3", grown3.m_bytes, {0.25f, 0, 3}},
        {"version 1", PlayTimeFile(1, 7).U16(1).Fill(3, 0xEE).m_bytes, {0.5f, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CNoticeLines notices;
        WriteBytes(FilePath(), c.file);
        std::filesystem::remove(FilePath().string() + ".bad");
        universe.LoadUniverseFile();
        EXPECT_EQ(universe.CopyPlayTime(), c.loaded);
        EXPECT_EQ(notices.Count({"universe: holds ", " bytes past ", "a copy is kept as universe.bad"}), 1u);
        EXPECT_EQ(ReadBytes(FilePath().string() + ".bad"), c.file);
        // Saving again drops the extra bytes. Both cases end at one entry, since the version-1
        // file holds no blocks and leaves the one in memory alone.
        ASSERT_TRUE(universe.SaveUniverseFile());
        EXPECT_EQ(ReadBytes(FilePath()).size(), 42u + 14u);
    }
}

// A client still runs its start hook, but Start() and Stop() must neither create the users folder
// nor write a universe file, even with a current world set.
TEST_F(UniverseFixture, ClientGameTouchesNoFile)
{
    universe.m_isHost = false;
    bool started = false;
    universe.m_startHook = [&] { started = true; };
    universe.Start();
    universe.Stop();
    EXPECT_TRUE(started);
    EXPECT_FALSE(std::filesystem::exists(worldPath / "users"));
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

}  // namespace
