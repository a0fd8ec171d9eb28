/*
 * Pins the server list's file format and what loading and saving do with files that are sound,
 * old, damaged, newer or unwritable. The tests build a file byte by byte or with Save, load it
 * through a list bound to the same path, and compare entries, bytes and side files. Load returns
 * true even for a file it refuses, so a refusal is judged by the list's content and by the files
 * left in the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gameinfo/game_server_list.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"

namespace {

using App::CGameServerList;
using App::ServerEntry;
using TestFiles::Bytes;

// The join digest has eight different bytes in each word, so swapped words or bytes would show in
// the saved file. Fields not set here keep their defaults, which the format test expects as a zero
// flag and a zero digest.
ServerEntry Entry(const std::u16string& name, uint16_t port)
{
    ServerEntry entry;
    entry.m_name = name;
    entry.m_address = u"192.168.0.7";
    entry.m_userName = u"Pilot";
    entry.m_port = port;
    entry.m_joinPasswordFlag = 1;
    entry.m_joinPassword = {0x0102030405060708ull, 0x1112131415161718ull};
    entry.m_userPasswordFlag = 1;
    entry.m_userPassword = {5, 6};
    return entry;
}

// The old layout: version 0, count 2, then per record the port, flag, digest, address and name.
// The address comes before the name, the reverse of version 1, and there is no user name or user
// password.
Bytes Version0File()
{
    Bytes file;
    file.U16(0).U16(2);
    file.U16(16600).U8(1).Digest(7, 8).Str("10.0.0.1").Str("First");
    file.U16(16555).U8(0).Digest(0, 0).Str("host.example").Str("Second");
    return file;
}

TEST(GameServerList, SavedFileHoldsVersionCountAndRecordsWithDigestsFirstWordFirst)
{
    TestSupport::CTempFolder folder;
    CGameServerList list(folder.Wide("serverlist"));
    list.m_entries.push_back(Entry(u"Alpha", 16556));
    ASSERT_TRUE(list.Save());

    Bytes expected;
    // Version 1, one record, then the join flag, an unset flag, the user flag and the port; the
    // three digests follow in the same order as the flags.
    expected.U16(1).U16(1).U8(1).U8(0).U8(1).U16(16556);
    expected.Digest(0x0102030405060708ull, 0x1112131415161718ull).Digest(0, 0).Digest(5, 6);
    expected.Str("Alpha").Str("192.168.0.7").Str("Pilot");
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "serverlist"), expected.m_bytes);

    CGameServerList loaded(folder.Wide("serverlist"));
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.m_entries.size(), 1u);
    EXPECT_EQ(loaded.m_entries.front(), list.m_entries.front());
}

TEST(GameServerList, Version0FileIsMigratedAndRewrittenAsVersion1)
{
    TestSupport::CTempFolder folder;
    TestFiles::WriteBytes(folder.Path() / "serverlist", Version0File().m_bytes);
    CGameServerList list(folder.Wide("serverlist"));
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.m_entries.size(), 2u);
    const ServerEntry& first = list.m_entries.front();
    EXPECT_EQ(first.m_name, u"First");
    EXPECT_EQ(first.m_address, u"10.0.0.1");
    EXPECT_EQ(first.m_port, 16600);
    EXPECT_EQ(first.m_joinPasswordFlag, 1);
    EXPECT_EQ(first.m_joinPassword, (Util::PasswordDigest{7, 8}));
    // Version 0 has no user fields, so migration must fill in "Untitled" and leave the user
    // password unset.
    EXPECT_EQ(first.m_userName, u"Untitled");
    EXPECT_EQ(first.m_userPasswordFlag, 0);
    EXPECT_EQ(first.m_userPassword, Util::PasswordDigest{});
    EXPECT_EQ(list.m_entries.back().m_name, u"Second");

    // Load itself rewrites the file; byte 0 is the low byte of the version. The second load
    // therefore reads version 1 and must give the same entries.
    const std::vector<uint8_t> rewritten = TestFiles::ReadBytes(folder.Path() / "serverlist");
    ASSERT_GE(rewritten.size(), 4u);
    EXPECT_EQ(rewritten[0], 1);
    CGameServerList again(folder.Wide("serverlist"));
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.m_entries, list.m_entries);
}

TEST(GameServerList, LoadReplacesTheListAndAnEmptyFileChangesNothing)
{
    TestSupport::CTempFolder folder;
    CGameServerList writer(folder.Wide("serverlist"));
    for (int i = 0; i < 3; ++i) {
        writer.m_entries.push_back(Entry(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 1));
    }
    ASSERT_TRUE(writer.Save());

    CGameServerList list(folder.Wide("serverlist"));
    // Five entries against three in the file: merging or overwriting in place would leave the
    // wrong count.
    list.Resize(5);
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.m_entries, writer.m_entries);

    // A header with count 0 is a valid empty list and clears the entries, whereas the file of zero
    // bytes below carries no list and leaves both entries in place.
    TestFiles::WriteBytes(folder.Path() / "serverlist", Bytes().U16(1).U16(0).m_bytes);
    ASSERT_TRUE(list.Load());
    EXPECT_TRUE(list.m_entries.empty());

    list.Resize(2);
    TestFiles::WriteBytes(folder.Path() / "serverlist", {});
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.m_entries.size(), 2u);
}

TEST(GameServerList, MissingFileBecomesAnEmptyFileAndAnEmptyList)
{
    TestSupport::CTempFolder folder;
    CGameServerList list(folder.Wide("serverlist"));
    ASSERT_TRUE(list.Load());
    EXPECT_TRUE(list.m_entries.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "serverlist"));
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "serverlist"), 0u);
}

// A cut or a count that claims more than the file holds refuses the file: the list keeps what it had and the file
// is set aside, so saving afterwards cannot destroy what was in it.
TEST(GameServerList, TruncatedOrCorruptFilesAreRefusedAndSetAside)
{
    CGameServerList source;
    source.m_entries.push_back(Entry(u"Alpha", 1));
    source.m_entries.push_back(Entry(u"Beta", 2));
    TestSupport::CTempFolder scratch;
    CGameServerList writer(scratch.Wide("full"));
    writer.m_entries = source.m_entries;
    ASSERT_TRUE(writer.Save());
    const std::vector<uint8_t> full = TestFiles::ReadBytes(scratch.Path() / "full");

    std::vector<std::vector<uint8_t>> bad;
    // The header takes 4 bytes, the flags and port 5 and the digests 48, so the cuts fall in the
    // version, the count, the first digest, the first name and the last string.
    for (size_t cut : {1ul, 3ul, 10ul, 60ul, full.size() - 1}) {
        bad.emplace_back(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    std::vector<uint8_t> hugeCount = full;
    // The count becomes 65535 while only two records follow.
    hugeCount[2] = 0xFF;
    hugeCount[3] = 0xFF;
    bad.push_back(hugeCount);
    std::vector<uint8_t> longString = full;
    longString[3 + 2 + 2 + 48 + 2] = 0xFF;  // the first name claims 255 bytes
    bad.push_back(longString);
    bad.push_back(Version0File().m_bytes);
    // Takes the end off the last name, so that a damaged version 0 file has to be refused as well.
    bad.back().resize(bad.back().size() - 3);

    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        TestSupport::CTempFolder folder;
        TestFiles::WriteBytes(folder.Path() / "serverlist", bad[i]);
        CGameServerList list(folder.Wide("serverlist"));
        // Some bad files still hold a whole first record; finding only this entry shows that
        // nothing read before the error gets into the list.
        list.m_entries.push_back(Entry(u"Kept", 3));
        ASSERT_TRUE(list.Load());
        ASSERT_EQ(list.m_entries.size(), 1u);
        EXPECT_EQ(list.m_entries.front().m_name, u"Kept");
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "serverlist"));
        EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "serverlist.bad"), bad[i]);
    }
}

// A later version's list is not read and not written over: a save keeps it beside the new file.
TEST(GameServerList, FileOfALaterVersionIsLeftAloneAndKeptBesideBySaving)
{
    TestSupport::CTempFolder folder;
    const std::vector<uint8_t> later = Bytes().U16(7).U16(1).Fill(40, 9).m_bytes;
    TestFiles::WriteBytes(folder.Path() / "serverlist", later);
    CGameServerList list(folder.Wide("serverlist"));
    list.Resize(1);
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.m_entries.size(), 1u);
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "serverlist"), later);

    list.m_entries.front() = Entry(u"Added", 4);
    ASSERT_TRUE(list.Save());
    // Saving puts the version 7 file under a name ending in its version number, and the plain name
    // then holds a list that loads.
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "serverlist.v7"), later);
    CGameServerList saved(folder.Wide("serverlist"));
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.m_entries, list.m_entries);
}

// A list file that cannot be written (read-only, or a folder in its place) refuses the save with a line and leaves
// what is there; the program goes on. The missing list that loading makes is refused alike.
TEST(GameServerList, ASaveThatCannotBeWrittenIsRefusedAndTheProgramGoesOn)
{
    for (const bool folderInPlace : {false, true}) {
        SCOPED_TRACE(folderInPlace ? "a folder in its place" : "a read-only file");
        TestSupport::CTempFolder folder;
        const std::filesystem::path path = folder.Path() / "serverlist";
        std::vector<uint8_t> before;
        if (folderInPlace) {
            std::filesystem::create_directory(path);
        } else {
            CGameServerList writer(folder.Wide("serverlist"));
            writer.m_entries.push_back(Entry(u"Kept", 3));
            ASSERT_TRUE(writer.Save());
            before = TestFiles::ReadBytes(path);
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        }
        TestSupport::CNoticeLines notices;
        CGameServerList list(folder.Wide("serverlist"));
        ASSERT_TRUE(list.Load());
        EXPECT_EQ(list.m_entries.size(), folderInPlace ? 0u : 1u);
        list.m_entries.push_back(Entry(u"Added", 4));
        EXPECT_FALSE(list.Save());
        // With a folder in place both Load, which tries to create the missing list, and Save
        // report a failure, so there are two lines; the read-only file loads and only Save fails.
        EXPECT_EQ(notices.Count({"serverlist: cannot be opened for saving", "nothing was saved"}),
                  folderInPlace ? 2u : 1u);
        if (folderInPlace) {
            EXPECT_TRUE(std::filesystem::is_directory(path));
        } else {
            EXPECT_EQ(TestFiles::ReadBytes(path), before);
        }
    }
}

TEST(GameServerList, ResizeKeepsLeadingEntriesAndAppendsDefaults)
{
    CGameServerList list;
    list.m_entries.push_back(Entry(u"A", 1));
    // A raw pointer into the vector: once Resize(0) removes the entry it would dangle, so it must
    // be null by then.
    list.m_selected = &list.m_entries.front();
    list.Resize(3);
    ASSERT_EQ(list.m_entries.size(), 3u);
    EXPECT_EQ(list.m_entries.back(), ServerEntry{});
    EXPECT_EQ(list.m_entries.back().m_port, 16555);
    list.Resize(0);
    EXPECT_TRUE(list.m_entries.empty());
    EXPECT_EQ(list.m_selected, nullptr);
}

}  // namespace
