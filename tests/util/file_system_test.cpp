/*
 * Checks folder listing, folder creation, conversion of file times and the layout of the save
 * paths. The folder cases work on real directories made in a temporary folder. The time case
 * changes the process-wide time zone and has to restore it before it ends. The path case touches
 * no files and compares each path with the data home that GetAppDataPath reports.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/temp_folder.h"
#include "util/file_system.h"
#include "util/save_paths.h"

namespace {

using namespace Util;

TEST(FileSystem, SubfolderListingSkipsDotsFilesAndLinksButTakesReadOnlyFolders)
{
    TestSupport::CTempFolder folder;
    namespace fs = std::filesystem;
    fs::create_directory(folder.Path() / "World One");
    fs::create_directory(folder.Path() / ".hidden world");
    fs::create_directory(folder.Path() / "locked");
    // Readable and searchable but not writable: enough to be listed below, yet not enough for
    // IsFolderPresent.
    fs::permissions(folder.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(folder.Path() / "World One", folder.Path() / "link");
    std::ofstream(folder.Path() / "file.txt") << "x";

    CSubdirectorySearch search;
    std::set<std::u16string> names;
    std::u16string name;
    LocalDate date;
    // FindFirstSubdirectory starts the search and delivers the first name; FindNext carries on
    // with the same search object until it returns false. Names go into a set because directory
    // order is not fixed.
    for (bool found = FindFirstSubdirectory(folder.WidePath(), search, name, &date); found;
         found = search.FindNext(name, &date)) {
        names.insert(name);
        EXPECT_GT(date.year, 2000);
    }
    // A read-only world is still the player's: it is listed, and refused when it is played.
    EXPECT_EQ(names, (std::set<std::u16string>{u"World One", u".hidden world", u"locked"}));
    EXPECT_FALSE(IsFolderPresent(folder.Wide("locked")));

    TestSupport::CTempFolder empty;
    // The search object is used again after running to its end, and the date may be null when the
    // caller does not want it.
    EXPECT_FALSE(FindFirstSubdirectory(empty.WidePath(), search, name, nullptr));
}

TEST(FileSystem, FoldersAreCreatedOnDemand)
{
    TestSupport::CTempFolder folder;
    const std::u16string worlds = folder.Wide("worlds");
    EXPECT_FALSE(IsFolderPresent(worlds));
    EXPECT_TRUE(EnsureFolder(worlds));
    EXPECT_TRUE(IsFolderPresent(worlds));
    // Asking for a folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(EnsureFolder(worlds));
}

// A new account has no data folder at all: every folder on the way is made.
TEST(FileSystem, EnsureFolderMakesTheMissingFoldersAboveIt)
{
    TestSupport::CTempFolder folder;
    const std::u16string deep = folder.Wide(".local/share/orrivane/gamedata/worlds/");
    EXPECT_TRUE(EnsureFolder(deep));
    EXPECT_TRUE(IsFolderPresent(deep));
    EXPECT_TRUE(IsFolderPresent(folder.Wide(".local/share")));
    // A file on the way is no folder to make anything in.
    std::ofstream(folder.Path() / "file") << "x";
    EXPECT_FALSE(EnsureFolder(folder.Wide("file/below")));
}

TEST(FileSystem, FileTimesConvertToTheLocalZone)
{
    const char* saved = std::getenv("TZ");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("TZ", "XXX1", 1);  // one hour behind UTC
    tzset();
    // 1 January 2021, 00:30 UTC
    const uint64_t fileTime = UnixToFileTime(1609461000, 0);
    LocalDate date;
    FileTimeToLocalDate(fileTime, &date);
    // An hour before 00:30 on 1 January 2021 is 23:30 on 31 December 2020, so every field down to
    // the hour differs from UTC. Months count from 0, which makes December 11 and lets the month
    // index kMonthNames directly.
    EXPECT_EQ(date.year, 2020);
    EXPECT_EQ(date.month, 11);
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.hour, 23);
    EXPECT_EQ(date.minute, 30);
    EXPECT_EQ(date.weekday, 4);  // a Thursday
    EXPECT_EQ(date.fileTime, fileTime);
    EXPECT_EQ(std::u16string(kMonthNames[date.month]), u"December");
    // A null date is accepted; the call only has to return.
    FileTimeToLocalDate(fileTime, nullptr);
    if (saved != nullptr) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // The C library must reread TZ after it is put back, or later tests in this process would keep
    // the changed zone.
    tzset();
}

TEST(SavePaths, SavesLiveUnderTheDataHomeInOrrivaneGamedata)
{
    const std::u16string root = GetAppDataPath();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(SaveRootDir(), root + u"/orrivane/");
    EXPECT_EQ(GameDataDir(), root + u"/orrivane/gamedata/");
    EXPECT_EQ(SettingsPath(), root + u"/orrivane/gamedata/settings");
    EXPECT_EQ(ServerListPath(), root + u"/orrivane/gamedata/serverlist");
    EXPECT_EQ(WorldsDir(), root + u"/orrivane/gamedata/worlds/");
}

}  // namespace
