#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "gameinfo/save_file_io.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"

namespace {

// A save that runs out of room: the process may write files of a thousand bytes only, as on a full disk.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit m_saved {};
};

// Without the debug log, and with no one listening, a failed save still says which file, why and what was kept.
TEST(FileNotices, AFailedSaveIsOneLineOnStandardErrorWithTheFileTheReasonAndWhatWasKept)
{
    TestSupport::CTempFolder folder;
    const std::vector<uint8_t> previous(40, 7);
    TestFiles::WriteBytes(folder.Path() / "universe", previous);
    testing::internal::CaptureStderr();
    bool saved = true;
    {
        CFileSizeLimit full(1000);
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
    EXPECT_EQ(notices.Count({"gone: is cut short; it could not be set aside", "so it is left as it is"}), 1u);
}

}  // namespace
