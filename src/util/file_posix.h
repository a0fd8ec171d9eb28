#pragma once
// Files on POSIX.
//
// An open that replaces a file's whole content (create always, create new, truncate existing) writes to a temporary
// file beside it; Close flushes it and renames it over the real one. A crash or a failed write mid-save leaves the
// previous file whole, and a failed save is reported by Close. What a caller sees of the open itself is unchanged:
// the same refusals and the same fatal codes as opening the real file.
//
// Fatal opens: "file exists" 258 (create new over a present file), "file not found" 259, "access denied" 260 (a
// read-only file opened for writing, or a folder opened as a file). A missing parent folder makes the open fail.
// A file the game can do without (the settings) is opened with OpenFailure::kRefuse: those same opens then fail with
// a log line instead of ending the process.
//
// A committed save also flushes its folder, so the rename itself outlives a crash. A caller that commits several
// files into one folder may leave that to one SyncFolder after the last of them (FolderSync::kByCaller): each
// file's content is then flushed once, and the folder once for all.

#include <cstdint>
#include <memory>
#include <string>

#include "util/file.h"

namespace Util {

enum class OpenFailure { kFatal, kRefuse };
enum class FolderSync { kOnCommit, kByCaller };

class CFilePosix final : public CFile {
public:
    // Open with the normal attribute; none when the open fails without a fatal code (its error number then goes to
    // pError when one is given).
    static std::unique_ptr<CFilePosix> Create(const std::u16string& path, uint32_t access, uint32_t creation,
                                              uint32_t share, OpenFailure failure = OpenFailure::kFatal,
                                              int* pError = nullptr);

    CFilePosix() = default;
    // Closes a file that is still open; an unfinished save is thrown away, never committed.
    virtual ~CFilePosix();
    CFilePosix(const CFilePosix&) = delete;
    CFilePosix& operator=(const CFilePosix&) = delete;

    bool Open(const char16_t* path, uint32_t access, uint32_t creation, uint32_t share, uint32_t attributes) override;
    bool Close() override;
    bool Read(void* buffer, uint32_t byteCount, uint32_t* pBytesRead) override;
    bool Write(const void* buffer, uint32_t byteCount, uint32_t* pBytesWritten) override;
    int64_t Size() override;
    // The system's error number of the last open, write or commit that failed; 0 while none has.
    int LastError() const { return m_lastError; }
    // Whether committing a replacing save flushes the folder too (the default) or leaves that to the caller.
    void SetFolderSync(FolderSync sync) { m_folderSync = sync; }

    LocalDate m_creationDate;
    LocalDate m_lastWriteDate;

private:
    bool OpenReplacing(const std::string& path, uint32_t access);
    // Maps a failed open to the game's fatal codes, or refuses it; false for errors that only make the open fail.
    bool FailOpen(int error, const std::string& path);
    void FillDates();
    void DiscardTemporary();

    int64_t m_cachedSize = -1;
    int m_handle = -1;
    bool m_writeFailed = false;
    int m_lastError = 0;
    OpenFailure m_failure = OpenFailure::kFatal;
    FolderSync m_folderSync = FolderSync::kOnCommit;
    std::string m_targetPath;     // the file a replacing open commits to; empty for an open in place
    std::string m_temporaryPath;  // where its content is written until then
};

// Flushes a folder's entries (renames into it) to disk; false when it could not be opened or flushed.
bool SyncFolder(const std::u16string& folder);

// Save-file rule: a save file is present when its path exists and is not a folder.
bool IsSaveFilePresent(const std::u16string& path);
// Savers: write access, no sharing; truncate a present file, create an absent one.
std::unique_ptr<CFilePosix> OpenSaveFile(const std::u16string& path, OpenFailure failure = OpenFailure::kFatal,
                                         int* pError = nullptr);
// Loaders: read access and read sharing on a present file; none when it is absent.
std::unique_ptr<CFilePosix> OpenLoadFile(const std::u16string& path, OpenFailure failure = OpenFailure::kFatal);

}  // namespace Util
