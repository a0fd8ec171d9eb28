#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

#include "gameinfo/game_world_list.h"
#include "gameinfo/safe_file_name.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using App::CGameWorldList;
using App::WorldEntry;
using TestFiles::Bytes;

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

void SetModified(const std::filesystem::path& path, time_t when)
{
    struct utimbuf times {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

struct WorldsFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    CGameWorldList list{folder.WidePath()};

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
    EXPECT_EQ(Util::MakeSafeFileName(u"a\"%*<>\\|\x01\x1F" u"b"), u"a_________b");
    EXPECT_EQ(Util::MakeSafeFileName(u"Ünïcode.world"), u"Ünïcode.world");
    // Names that would be the worlds folder or its parent stay inside it.
    EXPECT_EQ(Util::MakeSafeFileName(u".."), u"__");
    EXPECT_EQ(Util::MakeSafeFileName(u"."), u"_");
    EXPECT_EQ(Util::MakeSafeFileName(u"..."), u"...");
}

TEST(GameWorldList, DateTextReadsMonthPaddedDayYearAndTime)
{
    Util::LocalDate date;
    date.year = 2021;
    date.month = 2;
    date.day = 7;
    date.hour = 9;
    date.minute = 5;
    EXPECT_EQ(App::FormatWorldDate(date), u"March 07, 2021 09:05");
}

TEST_F(WorldsFixture, SavedInformationHasTheVersion4LayoutAndReadsBack)
{
    const WorldEntry entry = Entry(u"A/B: test?");
    std::filesystem::create_directories(folder.Path() / "A_B__test_");
    ASSERT_TRUE(list.SaveWorldInfo(entry, false));

    Bytes expected;
    expected.U16(4).U8(1).U8(1).U8(0).U8(0).U8(1).U8(1).U8(6).U16(17000).U32(4);
    expected.Digest(1, 2).Digest(0, 0).Digest(3, 4);
    expected.Str("A/B: test?").Str("seed of A/B: test?").Str("Host");
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "A_B__test_" / "info"), expected.m_bytes);

    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.m_entries.size(), 1u);
    WorldEntry loaded = list.m_entries.front();
    EXPECT_EQ(loaded.m_folder, folder.Wide("A_B__test_"));
    EXPECT_FALSE(loaded.m_dateText.empty());
    loaded.m_folder.clear();
    loaded.m_dateText.clear();
    loaded.m_sortTime = 0;
    EXPECT_EQ(loaded, entry);
}

TEST_F(WorldsFixture, OlderVersionsAreMigratedAndRewritten)
{
    Bytes version2;
    version2.U16(2).U8(1).U8(1).U8(0).U8(9).U16(16000).U32(12).Digest(5, 6).Str("Alpha").Str("alpha seed");
    Bytes version3;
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
        const std::vector<uint8_t> rewritten = TestFiles::ReadBytes(folder.Path() / name / "info");
        ASSERT_GE(rewritten.size(), 2u);
        EXPECT_EQ(rewritten[0], 4) << name;
    }
    CGameWorldList again(folder.WidePath());
    ASSERT_TRUE(again.Refresh());
    ASSERT_EQ(again.m_entries.size(), 2u);
}

TEST_F(WorldsFixture, NewestFirstByUniverseFileElseInformationFile)
{
    Bytes info;
    info.U16(4).Fill(7, 0).U16(1).U32(1).Fill(48, 0);
    const auto world = [&](const std::string& name) {
        Bytes bytes = info;
        return MakeWorld(name, bytes.Str(name).Str("").Str("Host").m_bytes);
    };
    SetModified(world("Old") / "info", 1'000'000);
    const std::filesystem::path played = world("Played");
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

// Damaged or foreign information files leave their world out of the list and are not rewritten.
TEST_F(WorldsFixture, MissingEmptyCutOrUnknownInformationIsNotListed)
{
    Bytes good;
    good.U16(4).Fill(7, 0).U16(1).U32(1).Fill(48, 0).Str("Good").Str("").Str("Host");
    MakeWorld("Good", good.m_bytes);
    std::filesystem::create_directories(folder.Path() / "NoInfo");
    MakeWorld("Empty", {});
    std::vector<uint8_t> cut = good.m_bytes;
    cut.resize(cut.size() - 2);
    MakeWorld("Cut", cut);
    std::vector<uint8_t> cutOld = Bytes().U16(2).U8(1).U8(1).m_bytes;
    MakeWorld("CutOld", cutOld);
    const std::vector<uint8_t> later = Bytes().U16(9).Fill(80, 1).m_bytes;
    MakeWorld("Later", later);

    ASSERT_TRUE(list.Refresh());
    ASSERT_EQ(list.m_entries.size(), 1u);
    EXPECT_EQ(list.m_entries.front().m_name, u"Good");
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "Cut" / "info"), cut);
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "CutOld" / "info"), cutOld);
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "Later" / "info"), later);
}

TEST_F(WorldsFixture, UpdateWorldMovesTheFolderOrRefuses)
{
    std::filesystem::create_directories(folder.Path() / "Home");
    ASSERT_TRUE(list.SaveWorldInfo(Entry(u"Home"), false));
    TestFiles::WriteBytes(folder.Path() / "Home" / "universe", {3, 0});
    ASSERT_TRUE(list.Refresh());

    EXPECT_EQ(list.UpdateWorld(Entry(u"X")), CGameWorldList::kUpdateFailed);  // nothing selected
    list.m_selected = &list.m_entries.front();
    WorldEntry incomplete = Entry(u"X");
    incomplete.m_maxPlayers = 0;
    EXPECT_EQ(list.UpdateWorld(incomplete), CGameWorldList::kUpdateIncomplete);
    incomplete = Entry(u"");
    EXPECT_EQ(list.UpdateWorld(incomplete), CGameWorldList::kUpdateIncomplete);

    // Same safe form: saved in place.
    WorldEntry edited = Entry(u"Home");
    edited.m_range = 12;
    EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateDone);
    EXPECT_EQ(list.m_selected->m_range, 12);

    // A new name moves the folder with everything in it.
    edited.m_name = u"New Home";
    EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateDone);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Home"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "New_Home" / "universe"));
    EXPECT_EQ(list.m_selected->m_name, u"New Home");

    // Never onto another world's folder, not even an empty one.
    std::filesystem::create_directories(folder.Path() / "Taken");
    edited.m_name = u"Taken";
    EXPECT_EQ(list.UpdateWorld(edited), CGameWorldList::kUpdateFailed);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "New_Home" / "info"));
}

}  // namespace
