/*
 * Exercises the list of saved worlds against real folders on disk, where a world is a folder
 * holding an info file and, once played, a universe file. The tests write info files byte by byte,
 * let Refresh read them into m_entries, then compare the entries, the files left behind and the
 * notices given. They cover the binary layout, migration of older versions, sorting, repair of
 * damaged files, locked files, and finding, making and renaming worlds. UpdateWorld acts on
 * m_selected, which the tests point at an element of m_entries first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "gameinfo/game_world_list.h"
#include "gameinfo/safe_file_name.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"

namespace {

using App::CGameWorldList;
using App::WorldEntry;
using TestFiles::Bytes;

// A complete entry that UpdateWorld accepts. The seed text is built from the name, so a mixed-up
// entry shows, and the two passwords differ so that swapped digests would fail a comparison.
WorldEntry Entry(const std::u16string& name)
{
    WorldEntry entry;
    entry.m_name = name;
    entry.m_seedText = u"seed of " + name;
    entry.m_hostUserName = u"Host";
    entry.m_worldType = 1;
    entry.m_range = 6;
    entry.m_port = 17000;
    entry.m_maxPlayers = 4;
    entry.m_joinPasswordFlag = 1;
    entry.m_joinPassword = {1, 2};
    entry.m_userPassword = {3, 4};
    return entry;
}

// Sets the access and modified times to a fixed second, so the sorting test does not depend on how
// fast its files are written. The ASSERT leaves only this helper on failure; the calling test runs
// on.
void SetModified(const std::filesystem::path& path, time_t when)
{
    struct utimbuf times {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// The names in a folder, in order.
std::vector<std::string> Entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The folder is declared before the list because members are built in that order and the list
// takes its path from the folder.
struct WorldsFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    CGameWorldList list{folder.WidePath()};

    // Writes the information bytes as given, without going through the list, so a test can plant
    // old, cut or oversized files. Returns the world's folder.
    std::filesystem::path MakeWorld(const std::string& name, const std::vector<uint8_t>& info)
    {
        const std::filesystem::path world = folder.Path() / name;
        std::filesystem::create_directories(world);
        TestFiles::WriteBytes(world / "info", info);
        return world;
    }
};

TEST(SafeFileName, ReplacesUnitsAFileNameCannotCarryAndKeepsTheLength)
{
    EXPECT_EQ(Util::MakeSafeFileName(u"A/B: test?"), u"A_B__test_");
    // The literal is split before b because b is a hex digit and would otherwise be taken into the
    // \x1F escape. Nine units are replaced one for one, giving nine underscores.
    EXPECT_EQ(Util::MakeSafeFileName(u"a\"%*<>\\|\x01\x1F" u"b"), u"a_________b");
    EXPECT_EQ(Util::MakeSafeFileName(u"Ünïcode.world"), u"Ünïcode.world");
    // Names that would be the worlds folder or its parent stay inside it.
    EXPECT_EQ(Util::MakeSafeFileName(u".."), u"__");
    EXPECT_EQ(Util::MakeSafeFileName(u"."), u"_");
    // Three dots are an ordinary file name, unlike one or two, so they pass unchanged.
    EXPECT_EQ(Util::MakeSafeFileName(u"..."), u"...");
}

TEST(GameWorldList, DateTextReadsMonthPaddedDayYearAndTime)
{
    Util::LocalDate date;
    date.year = 2021;
    // The month counts from zero, so 2 is March, while the day is printed as it stands, padded to
    // 07.
    date.month = 2;
    date.day = 7;
    date.hour = 9;
    date.minute = 5;
    EXPECT_EQ(App::FormatWorldDate(date), u"March 07, 2021 09:05");
}

TEST_F(WorldsFixture, SavedInformationHasTheVersion4LayoutAndReadsBack)
{
    const WorldEntry entry = Entry(u"A/B: test?");
    // The folder carries the safe form of the name: the slash, colon, space and question mark of
    // "A/B: test?" each become an underscore.
    std::filesystem::create_directories(folder.Path() / "A_B__test_");
    ASSERT_TRUE(list.SaveWorldInfo(entry, false));

    Bytes expected;
    // The fixed part is 15 bytes: a two-byte version, seven single bytes ending in world type 1
    // and range 6, a two-byte port and a four-byte player count. The digests follow, join password
    // first and user password last, with the one Entry leaves unset between them, and then the
    // three texts.
    expected.U16(4).U8(1).U8(1).U8(0).U8(0).U8(1).U8(1).U8(6).U16(17000).U32(4);
    expected.Digest(1, 2).Digest(0, 0).Digest(3, 4);
    expected.Str("A/B: test?").Str("seed of A/B: test?").Str("Host");
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "A_B__test_" / "info"), expected.m_bytes);

    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.m_entries.size(), 1u);
    WorldEntry loaded = list.m_entries.front();
    EXPECT_EQ(loaded.m_folder, folder.Wide("A_B__test_"));
    EXPECT_FALSE(loaded.m_dateText.empty());
    // The folder, date text and sort time come from the disk and are not stored in the file, so
    // they are cleared before the whole entry is compared with the one saved.
    loaded.m_folder.clear();
    loaded.m_dateText.clear();
    loaded.m_sortTime = 0;
    EXPECT_EQ(loaded, entry);
}

TEST_F(WorldsFixture, OlderVersionsAreMigratedAndRewritten)
{
    // Version 2 has four single bytes, one digest and two texts. It holds no host name, user
    // password or world type, so those must come out as "Untitled", zero and 0.
    Bytes version2;
    version2.U16(2).U8(1).U8(1).U8(0).U8(9).U16(16000).U32(12).Digest(5, 6).Str("Alpha").Str("alpha seed");
    Bytes version3;
    // Version 3 has the three digests and the host name, but six single bytes where version 4 has
    // seven: the world type is absent and must read as 0.
    version3.U16(3).U8(0).U8(0).U8(1).U8(1).U8(1).U8(3).U16(16001).U32(2);
    version3.Digest(0, 0).Digest(7, 8).Digest(9, 10).Str("Beta").Str("beta seed").Str("Boss");
    MakeWorld("Alpha", version2.m_bytes);
    MakeWorld("Beta", version3.m_bytes);

    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.m_entries.size(), 2u);
    for (const WorldEntry& entry : list.m_entries) {
        EXPECT_EQ(entry.m_version, 4);
        EXPECT_EQ(entry.m_worldType, 0);
        if (entry.m_name == u"Alpha") {
            EXPECT_EQ(entry.m_hostUserName, u"Untitled");
            EXPECT_EQ(entry.m_userPasswordFlag, 0);
            EXPECT_EQ(entry.m_hostKnownUserPassword, Util::PasswordDigest{});
            EXPECT_EQ(entry.m_range, 9);
            EXPECT_EQ(entry.m_maxPlayers, 12u);
            EXPECT_EQ(entry.m_joinPassword, (Util::PasswordDigest{5, 6}));
            EXPECT_EQ(entry.m_seedText, u"alpha seed");
        } else {
            EXPECT_EQ(entry.m_name, u"Beta");
            EXPECT_EQ(entry.m_hostUserName, u"Boss");
            EXPECT_EQ(entry.m_hostKnownUserPasswordFlag, 1);
            EXPECT_EQ(entry.m_range, 3);
            EXPECT_EQ(entry.m_userPassword, (Util::PasswordDigest{9, 10}));
        }
    }
    for (const char* name : {"Alpha", "Beta"}) {
        // The version is stored low byte first, so the first byte alone tells whether Refresh
        // rewrote the file as version 4.
        const std::vector<uint8_t> rewritten = TestFiles::ReadBytes(folder.Path() / name / "info");
        ASSERT_GE(rewritten.size(), 2u);
        EXPECT_EQ(rewritten[0], 4) << name;
    }
    // A fresh list reads the rewritten files, which shows that the migrated form loads again.
    CGameWorldList again(folder.WidePath());
    ASSERT_TRUE(again.Refresh());
    ASSERT_EQ(again.m_entries.size(), 2u);
}

TEST_F(WorldsFixture, NewestFirstByUniverseFileElseInformationFile)
{
    Bytes info;
    info.U16(4).Fill(7, 0).U16(1).U32(1).Fill(48, 0);
    const auto world = [&](const std::string& name) {
        // Copied for each world because Str appends to the object it is called on; without the
        // copy the texts of earlier worlds would pile up in info.
        Bytes bytes = info;
        return MakeWorld(name, bytes.Str(name).Str("").Str("Host").m_bytes);
    };
    SetModified(world("Old") / "info", 1'000'000);
    const std::filesystem::path played = world("Played");
    // Played has the oldest information file but the newest universe file. Sorted by information
    // files alone the order would be Newer, Old, Played; the universe time of 3,000,000 must bring
    // it to the front.
    SetModified(played / "info", 500'000);
    TestFiles::WriteBytes(played / "universe", {3, 0});
    SetModified(played / "universe", 3'000'000);
    SetModified(world("Newer") / "info", 2'000'000);

    ASSERT_TRUE(list.Refresh());
    std::vector<std::u16string> order;
    for (const WorldEntry& entry : list.m_entries) {
        order.push_back(entry.m_name);
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Played", u"Newer", u"Old"}));
}

// A damaged information file does not hide its world: the file is set aside, the world is listed with what could be
// read (the texts it lacks rebuilt from the folder's name) and a new file holds it. A later version's file, and a
// folder without one, are left out and untouched.
TEST_F(WorldsFixture, DamagedInformationIsSetAsideAndItsWorldListedWithWhatCouldBeRead)
{
    // Builds a whole version 4 file with world type 1. The defaults are valid, so a case changes
    // just the field it is about.
    const auto version4 = [](const char* name, const char* host = "Ann", uint8_t range = 6, uint32_t players = 5) {
        Bytes b;
        b.U16(4).U8(1).U8(0).U8(0).U8(0).U8(1).U8(1).U8(range).U16(16555).U32(players).Fill(48, 0);
        return b.Str(name).Str("its seed").Str(host);
    };
    struct Case {
        const char* folder;
        std::vector<uint8_t> info;
        const char16_t* name;
        const char16_t* seed;
        const char16_t* host;
        uint8_t worldType;
        uint8_t range;
        uint32_t players;
    };
    std::vector<uint8_t> cutInHost = version4("Cut Host").m_bytes;
    // Drops the last two letters of "Ann". The name and seed before it are complete and kept, and
    // the host becomes "Untitled" rather than "A".
    cutInHost.resize(cutInHost.size() - 2);
    std::vector<uint8_t> cutInFlags = version4("").m_bytes;
    // Two version bytes and six single bytes remain, so world type 1 survives while the range and
    // player count behind it fall back to 8.
    cutInFlags.resize(8);  // the world type is the last field read
    std::vector<uint8_t> grown = version4("Grown").m_bytes;
    // Each field reads well here, but three bytes are left over, and that alone marks the file as
    // damaged.
    grown.insert(grown.end(), {1, 2, 3});
    const Case cases[] = {
        {"Good", version4("Good").m_bytes, u"Good", u"its seed", u"Ann", 1, 6, 5},
        {"Cut_Host", cutInHost, u"Cut Host", u"its seed", u"Untitled", 1, 6, 5},
        {"CutFlags", cutInFlags, u"CutFlags", u"CutFlags", u"Untitled", 1, 8, 8},
        {"Empty", {}, u"Empty", u"Empty", u"Untitled", 0, 8, 8},
        {"Zeroed", std::vector<uint8_t>(90, 0), u"Zeroed", u"Zeroed", u"Untitled", 0, 8, 8},
        {"CutOld", Bytes().U16(2).U8(1).U8(1).m_bytes, u"CutOld", u"CutOld", u"Untitled", 0, 8, 8},
        {"Grown", grown, u"Grown", u"its seed", u"Ann", 1, 6, 5},
        // Fields the world's own edit refuses: damaged, each put right, the rest of the file kept.
        {"NoName", version4("").m_bytes, u"NoName", u"its seed", u"Ann", 1, 6, 5},
        {"NoHost", version4("No Host", "").m_bytes, u"No Host", u"its seed", u"Untitled", 1, 6, 5},
        {"NoRange", version4("No Range", "Ann", 0).m_bytes, u"No Range", u"its seed", u"Ann", 1, 8, 5},
        {"NoPlayers", version4("No Players", "Ann", 6, 0).m_bytes, u"No Players", u"its seed", u"Ann", 1, 6, 8},
    };
    for (const Case& c : cases) {
        MakeWorld(c.folder, c.info);
    }
    std::filesystem::create_directories(folder.Path() / "NoInfo");
    const std::vector<uint8_t> later = Bytes().U16(9).Fill(80, 1).m_bytes;
    MakeWorld("Later", later);

    TestSupport::CNoticeLines notices;
    ASSERT_TRUE(list.Refresh());
    // Neither NoInfo nor Later may be counted: the list holds exactly the worlds of the table.
    ASSERT_EQ(list.m_entries.size(), std::size(cases));
    EXPECT_EQ(notices.Count({"Later/info: belongs to a later version (9)"}), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::filesystem::path world = folder.Path() / c.folder;
        // Worlds are looked up by folder because the list is sorted by time and these files are
        // written almost together. The name would not do either, since it is one of the values
        // under test.
        const WorldEntry* pEntry = nullptr;
        for (const WorldEntry& entry : list.m_entries) {
            pEntry = entry.m_folder == folder.WidePath() + std::u16string(c.folder, c.folder + std::strlen(c.folder))
                         ? &entry
                         : pEntry;
        }
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(pEntry->m_name, c.name);
        EXPECT_EQ(pEntry->m_seedText, c.seed);
        EXPECT_EQ(pEntry->m_hostUserName, c.host);
        EXPECT_EQ(pEntry->m_worldType, c.worldType);
        EXPECT_EQ(pEntry->m_range, c.range);
        EXPECT_EQ(pEntry->m_maxPlayers, c.players);
        const bool damaged = std::string(c.folder) != "Good";
        EXPECT_EQ(std::filesystem::exists(world / "info.bad"), damaged);
        if (damaged) {
            // The bytes set aside must be the original ones, not the repaired form.
            EXPECT_EQ(TestFiles::ReadBytes(world / "info.bad"), c.info);
            EXPECT_EQ(notices.Count({c.folder, "kept as info.bad, the world is listed as"}), 1u);
            // The new file lists the world as it is now, and nothing more is set aside.
            CGameWorldList again{folder.WidePath()};
            again.Refresh();
            // With info.bad taken, a second file set aside would be named info.bad1, so its
            // absence shows that the new file was read as undamaged.
            EXPECT_EQ(std::filesystem::exists(world / "info.bad1"), false);
        }
    }
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "Later" / "info"), later);
}

// A world whose folder or information file cannot be written is still the player's: it is listed as it reads, said
// in a line, and nothing of it is rewritten or set aside (an older version's file too); an edit is refused, never
// fatal.
TEST_F(WorldsFixture, AWorldWhoseFilesCannotBeWrittenIsListedAndNothingOfItRewritten)
{
    namespace fs = std::filesystem;
    Bytes version3;
    // The fixed part is 14 bytes, followed by 48 bytes of digests and the texts.
    version3.U16(3).U8(1).U8(0).U8(0).U8(0).U8(1).U8(6).U16(16001).U32(5).Fill(48, 0);
    const std::vector<uint8_t> old = version3.Str("Old").Str("old seed").Str("Ann").m_bytes;
    // Twenty bytes end six bytes into the first digest, before the name, so this world can only be
    // listed under its folder's name.
    const std::vector<uint8_t> cut(old.begin(), old.begin() + 20);
    // The execute bit lets a folder still be entered, so the information in it can be read while
    // nothing can be created, renamed or removed there.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    struct Case {
        const char* folder;
        std::vector<uint8_t> info;
        bool folderReadOnly;
        const char16_t* name;
    };
    const Case cases[] = {
        {"LockedFolder", old, true, u"Old"},
        {"LockedInfo", old, false, u"Old"},
        {"LockedCut", cut, false, u"LockedCut"},
    };
    for (const Case& c : cases) {
        const fs::path world = MakeWorld(c.folder, c.info);
        // Where only the file is locked, its folder still accepts new files. The list must not use
        // that to replace or rename the locked file.
        fs::permissions(c.folderReadOnly ? world : world / "info", readOnly);
    }
    TestSupport::CNoticeLines notices;
    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.m_entries.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path world = folder.Path() / c.folder;
        EXPECT_EQ(TestFiles::ReadBytes(world / "info"), c.info);
        // A lone info file shows that no set-aside copy and no half-written file was left beside
        // it.
        EXPECT_EQ(Entries(world), (std::vector<std::string>{"info"}));
        EXPECT_EQ(notices.Count({c.folder, "cannot be written; the world \"", "is listed but cannot be played"}), 1u);
        const auto found = std::find_if(list.m_entries.begin(), list.m_entries.end(), [&](const WorldEntry& entry) {
            return entry.m_folder == folder.Wide(c.folder);
        });
        ASSERT_NE(found, list.m_entries.end());
        EXPECT_EQ(found->m_name, c.name);
    }
    // LockedCut is both damaged and locked, so it gets this line besides the one about writing.
    EXPECT_EQ(notices.Count({"LockedCut/info: is cut short; the world is listed with what could be read"}), 1u);

    for (WorldEntry& entry : list.m_entries) {
        list.m_selected = &entry;
        // A copy is edited, not the selected entry itself. The name stays the same, so no folder
        // move is involved and the refusal comes from the locked files.
        WorldEntry edited = entry;
        edited.m_port = 17001;
        EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateFailed);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / c.folder / "info"), c.info);
    }
}

// Hosting a world by name finds a world rebuilt under its folder's name, and never makes a new world over a file the
// list could not take.
TEST_F(WorldsFixture, FindOrMakeFindsTheRebuiltWorldAndWritesOverNoInformation)
{
    // Version 4 and a single byte more: the name is lost and the world is rebuilt as "Cut_Host".
    // Looking for "Cut Host" must still find it, as both have the same safe form; a comparison of
    // the plain names would miss it.
    MakeWorld("Cut_Host", {4, 0, 1});
    const std::vector<uint8_t> later = Bytes().U16(9).Fill(80, 1).m_bytes;
    MakeWorld("Later", later);
    WorldEntry made = Entry(u"Cut Host");
    WorldEntry* pFound = list.FindOrMake(made);
    ASSERT_NE(pFound, nullptr);
    EXPECT_EQ(pFound->m_folder, folder.WidePath() + u"Cut_Host");
    // Later is not in the list, yet its folder exists. Null tells the caller that the name is
    // taken by a file that must not be written over.
    EXPECT_EQ(list.FindOrMake(Entry(u"Later")), nullptr);
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "Later" / "info"), later);
    WorldEntry* pNew = list.FindOrMake(Entry(u"New World"));
    ASSERT_NE(pNew, nullptr);
    // A world that is not found is made from the entry passed in, so it carries that entry's seed.
    EXPECT_EQ(pNew->m_seedText, u"seed of New World");
}

// Runs one world through the outcomes of UpdateWorld in turn. The steps build on each other: the
// rename starts from the folder saved in place, and the last refusal from the renamed one.
TEST_F(WorldsFixture, UpdateWorldMovesTheFolderOrRefuses)
{
    std::filesystem::create_directories(folder.Path() / "Home");
    ASSERT_TRUE(list.SaveWorldInfo(Entry(u"Home"), false));
    TestFiles::WriteBytes(folder.Path() / "Home" / "universe", {3, 0});
    ASSERT_TRUE(list.Refresh());

    EXPECT_EQ(list.UpdateWorld(Entry(u"X")), CGameWorldList::kUpdateFailed);  // nothing selected
    list.m_selected = &list.m_entries.front();
    WorldEntry incomplete = Entry(u"X");
    // A player count of zero and an empty name are reported as incomplete, apart from
    // kUpdateFailed, so a caller can tell bad input from a failed save.
    incomplete.m_maxPlayers = 0;
    EXPECT_EQ(list.UpdateWorld(incomplete), CGameWorldList::kUpdateIncomplete);
    incomplete = Entry(u"");
    EXPECT_EQ(list.UpdateWorld(incomplete), CGameWorldList::kUpdateIncomplete);

    // Same safe form: saved in place.
    WorldEntry edited = Entry(u"Home");
    edited.m_range = 12;
    EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateDone);
    // The selection must still be usable after the update and show the edit: range 12, where Entry
    // gave 6.
    EXPECT_EQ(list.m_selected->m_range, 12);

    // A new name moves the folder with everything in it.
    edited.m_name = u"New Home";
    EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateDone);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Home"));
    // The universe file was written by the test, so finding it here shows that the folder was
    // moved and not made anew with just a fresh information file.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "New_Home" / "universe"));
    EXPECT_EQ(list.m_selected->m_name, u"New Home");

    // Never onto another world's folder, not even an empty one.
    std::filesystem::create_directories(folder.Path() / "Taken");
    edited.m_name = u"Taken";
    EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateFailed);
    // A refused rename leaves the world where it was.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "New_Home" / "info"));
}

}  // namespace
