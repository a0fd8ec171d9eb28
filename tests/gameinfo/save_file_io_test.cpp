#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gameinfo/save_file_io.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"

namespace {

// Without the debug log, and with no one listening, a failed save still says which file, why and what was kept.
TEST(FileNotices, AFailedSaveIsOneLineOnStandardErrorWithTheFileTheReasonAndWhatWasKept)
{
    TestSupport::CTempFolder folder;
    const std::vector<uint8_t> previous(40, 7);
    TestFiles::WriteBytes(folder.Path() / "universe", previous);
    testing::internal::CaptureStderr();
    bool saved = true;
    {
        TestSupport::CFileSizeLimit full(1000);
        saved = App::WriteSaveFile(folder.Wide("universe"), std::vector<uint8_t>(4000, 1));
    }
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "universe"), previous);
    EXPECT_EQ(error, "orrivane: " + (folder.Path() / "universe").string() +
                         ": could not be saved (File too large); the previous file is kept\n");
}

TEST(FileNotices, ADamagedFileIsSetAsideOrCopiedWithOneLineSayingWhatWasWrongAndWhereItIs)
{
    TestSupport::CTempFolder folder;
    const std::vector<uint8_t> damaged{1, 2, 3};
    TestSupport::CNoticeLines notices;

    TestFiles::WriteBytes(folder.Path() / "inventory", damaged);
    EXPECT_TRUE(App::KeepBadCopy(folder.Wide("inventory"), "is damaged: 2 grid slots", "the rest is loaded"));
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "inventory"), damaged);
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "inventory.bad"), damaged);

    EXPECT_FALSE(App::SetAsideBadFile(folder.Wide("inventory"), "is cut short", "a new one is made").empty());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "inventory"));
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "inventory.bad1"), damaged);

    // Nothing to move: said, and answered empty so that the caller writes nothing over it.
    EXPECT_TRUE(App::SetAsideBadFile(folder.Wide("gone"), "is cut short", "a new one is made").empty());

    const std::string path = (folder.Path() / "inventory").string();
    ASSERT_EQ(notices.m_lines.size(), 3u);
    EXPECT_EQ(notices.m_lines[0], "orrivane: " + path +
                                      ": is damaged: 2 grid slots; a copy is kept as inventory.bad, the rest is loaded");
    EXPECT_EQ(notices.m_lines[1], "orrivane: " + path + ": is cut short; kept as inventory.bad1, a new one is made");
    EXPECT_EQ(notices.Count({"gone: is cut short; it could not be set aside"}), 1u);
}

// A damaged file is the only evidence of what it held: when no copy of it can be kept (a full disk), nothing partial
// is left beside it, and no save writes over it until a copy is made.
TEST(FileNotices, ADamagedFileOfWhichNoCopyCanBeKeptIsNotWrittenOverUntilOneIs)
{
    TestSupport::CTempFolder folder;
    const std::filesystem::path path = folder.Path() / "inventory";
    const std::vector<uint8_t> damaged{1, 2, 3};
    const std::vector<uint8_t> kept{1, 0, 0, 0};
    TestFiles::WriteBytes(path, damaged);
    TestSupport::CNoticeLines notices;
    {
        TestSupport::CFileSizeLimit full(0);
        EXPECT_FALSE(App::KeepBadCopy(folder.Wide("inventory"), "is damaged: 2 grid slots", "the rest is loaded"));
        EXPECT_FALSE(App::WriteSaveFile(folder.Wide("inventory"), kept));
    }
    EXPECT_EQ(TestFiles::ReadBytes(path), damaged);
    for (const char* left : {"inventory.bad", "inventory.bad.saving", "inventory.saving"}) {
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / left)) << left;
    }
    EXPECT_EQ(notices.Count({"inventory: is damaged: 2 grid slots; no copy of it could be kept (File too large)",
                             "not written over until one can be"}),
              1u);
    EXPECT_EQ(notices.Count({"inventory: is damaged and still no copy of it can be kept (File too large)"}), 1u);

    // Room again: the copy comes first, then the save.
    EXPECT_TRUE(App::WriteSaveFile(folder.Wide("inventory"), kept));
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "inventory.bad"), damaged);
    EXPECT_EQ(TestFiles::ReadBytes(path), kept);
    EXPECT_EQ(notices.Count({"inventory: is damaged; a copy is kept as inventory.bad now"}), 1u);
    EXPECT_TRUE(App::WriteSaveFile(folder.Wide("inventory"), damaged));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "inventory.bad1"));

    // A damaged file that could not be set aside is guarded the same way.
    const std::filesystem::path universe = folder.Path() / "universe";
    TestFiles::WriteBytes(universe, damaged);
    TestFiles::WriteBytes(folder.Path() / "universe.bad", {});
    for (int i = 1; i < 1000; ++i) {
        TestFiles::WriteBytes(folder.Path() / ("universe.bad" + std::to_string(i)), {});
    }
    EXPECT_TRUE(App::SetAsideBadFile(folder.Wide("universe"), "is cut short", "a new one is made").empty());
    EXPECT_FALSE(App::WriteSaveFile(folder.Wide("universe"), kept));
    EXPECT_EQ(TestFiles::ReadBytes(universe), damaged);
    // A copy kept later (the file met damaged again with room to copy it) is all the evidence needed: the save then
    // makes no second one.
    std::filesystem::remove(folder.Path() / "universe.bad");
    EXPECT_TRUE(App::KeepBadCopy(folder.Wide("universe"), "is cut short", "the rest is loaded"));
    EXPECT_TRUE(App::WriteSaveFile(folder.Wide("universe"), kept));
    EXPECT_EQ(TestFiles::ReadBytes(folder.Path() / "universe.bad"), damaged);
    EXPECT_EQ(notices.Count({"universe: is damaged; a copy is kept"}), 0u);
}

}  // namespace
