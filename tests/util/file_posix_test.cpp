/*
 * Exercises saving and loading through real files in a temporary folder, including the ways an
 * open can fail. Saves go through OpenSaveFile, Write and Close, and the new contents take the
 * place of the old file only at Close, which is why the crash and abandonment cases stop short of
 * it. Failed opens fall into two groups: some return null to the caller, others end the process
 * with an exit status derived from a fatal code. The fatal ones are therefore run in child
 * processes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "core/fatal_exit.h"
#include "support/temp_folder.h"
#include "util/file_posix.h"

namespace {

using namespace Util;

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True only if the open, the write and the close all succeed. The && chain stops at the first
// failure, so a null file is never dereferenced and a failed write is not followed by Close.
bool Save(const std::u16string& path, const std::string& bytes)
{
    auto file = OpenSaveFile(path);
    return file != nullptr && file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr) && file->Close();
}

TEST(FilePosix, SavingCreatesThenTruncatesAndLoadingReadsBack)
{
    TestSupport::CTempFolder folder;
    const std::u16string path = folder.Wide("settings");
    EXPECT_FALSE(IsSaveFilePresent(path));
    ASSERT_TRUE(Save(path, "first version"));
    EXPECT_TRUE(IsSaveFilePresent(path));
    // The second text is shorter than the first, so bytes left over from the old contents would
    // show up in the comparison.
    ASSERT_TRUE(Save(path, "second"));
    EXPECT_EQ(Contents(folder.Path() / "settings"), "second");

    auto file = OpenLoadFile(path);
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    uint32_t got = 0;
    EXPECT_TRUE(file->Read(buffer, sizeof(buffer), &got));
    // The buffer is built into a string by count, because Read reports its length in got: here 6
    // of the 16 bytes asked for, and still a success.
    EXPECT_EQ(std::string(buffer, got), "second");
    EXPECT_TRUE(file->Read(buffer, sizeof(buffer), &got));  // the end of the file is a success with no bytes
    EXPECT_EQ(got, 0u);
    EXPECT_GT(file->m_lastWriteDate.year, 2000);
    EXPECT_TRUE(file->Close());
}

TEST(FilePosix, SizeIsCachedFromTheFirstCall)
{
    TestSupport::CTempFolder folder;
    const std::u16string path = folder.Wide("grow");
    ASSERT_TRUE(Save(path, "12345"));
    auto file = CFilePosix::Create(path, FileAccess::kRead | FileAccess::kWrite, FileCreation::kOpenExisting,
                                   FileShare::kNone);
    ASSERT_NE(file, nullptr);
    // This first call fixes the answer at 5. The four bytes written afterwards do not change what
    // Size reports on the same handle.
    EXPECT_EQ(file->Size(), 5);
    const char more[] = "6789";
    std::ignore = file->Write(more, 4, nullptr);
    EXPECT_EQ(file->Size(), 5);
    file->Close();
}

TEST(FilePosix, OpensThatOnlyFailReturnNone)
{
    TestSupport::CTempFolder folder;
    // A missing parent folder is no fatal error: the caller decides.
    EXPECT_EQ(OpenSaveFile(folder.Wide("missing/settings")), nullptr);
    EXPECT_EQ(OpenLoadFile(folder.Wide("absent")), nullptr);
    // The creation mode 9 is refused with a null result rather than a fatal exit.
    EXPECT_EQ(CFilePosix::Create(folder.Wide("bad-mode"), FileAccess::kWrite, 9, FileShare::kNone), nullptr);
}

TEST(FilePosixDeathTest, FatalOpenCodesTable)
{
    TestSupport::CTempFolder folder;
    ASSERT_TRUE(Save(folder.Wide("present"), "x"));
    ASSERT_TRUE(Save(folder.Wide("readonly"), "x"));
    // The permissions given replace the old ones, so no one keeps the right to write. The file has
    // to be saved before this, while it can still be created normally.
    std::filesystem::permissions(folder.Path() / "readonly", std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::group_read);
    std::filesystem::create_directory(folder.Path() / "folder");

    struct Case {
        const char* name;
        uint32_t access;
        uint32_t creation;
        uint32_t code;
    };
    const Case cases[] = {
        {"present", FileAccess::kWrite, FileCreation::kCreateNew, App::kFatalFileExists},
        {"absent", FileAccess::kRead, FileCreation::kOpenExisting, App::kFatalFileNotFound},
        {"absent", FileAccess::kWrite, FileCreation::kTruncateExisting, App::kFatalFileNotFound},
        {"readonly", FileAccess::kWrite, FileCreation::kTruncateExisting, App::kFatalAccessDenied},
        {"folder", FileAccess::kRead, FileCreation::kOpenExisting, App::kFatalAccessDenied},
    };
    for (const Case& c : cases) {
        const std::u16string path = folder.Wide(c.name);
        // EXPECT_EXIT runs the open in a child process and checks its exit status and error
        // output, so the loop survives each fatal exit and goes on to the next case.
        EXPECT_EXIT(CFilePosix::Create(path, c.access, c.creation, FileShare::kNone),
                    testing::ExitedWithCode(App::FatalExitStatus(c.code)), "fatal error")
            << c.name;
    }
    // Saving over a read-only file ends the process the same way.
    EXPECT_EXIT(OpenSaveFile(folder.Wide("readonly")),
                testing::ExitedWithCode(App::FatalExitStatus(App::kFatalAccessDenied)), "fatal error 0x104");
}

TEST(FilePosix, ACrashBetweenWriteAndRenameKeepsTheOldFile)
{
    TestSupport::CTempFolder folder;
    const std::u16string path = folder.Wide("universe");
    ASSERT_TRUE(Save(path, "the old universe"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened after the fork, so only the child ever holds this save; the parent just inspects
        // what is left on disk.
        auto file = OpenSaveFile(path);
        const std::string half = "half of a new";
        std::ignore = file->Write(half.data(), static_cast<uint32_t>(half.size()), nullptr);
        // _exit runs no destructors, so neither the file object nor the folder object gets to
        // clean up in the child, much as in a real crash.
        _exit(9);  // dies before Close
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code is meaningful only if the child exited by itself, so this is asserted before
    // WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(Contents(folder.Path() / "universe"), "the old universe");

    // The next save still works and replaces the file whole.
    ASSERT_TRUE(Save(path, "the new universe"));
    EXPECT_EQ(Contents(folder.Path() / "universe"), "the new universe");
}

TEST(FilePosix, ASaveAbandonedWithoutCloseLeavesNothingBehind)
{
    TestSupport::CTempFolder folder;
    const std::u16string path = folder.Wide("player");
    ASSERT_TRUE(Save(path, "kept"));
    {
        auto file = OpenSaveFile(path);
        std::ignore = file->Write("lost", 4, nullptr);
    }
    EXPECT_EQ(Contents(folder.Path() / "player"), "kept");
    // One entry means that only "player" is there; a leftover working file from the abandoned save
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
