/*
 * Wraps one POSIX descriptor per object, with two routes through Open. An open in place puts the
 * real file's descriptor in m_handle, and Close merely closes it. A replacing open points m_handle
 * at a temporary path, and a non-empty m_targetPath is what tells Close to sync, rename and clean
 * up. Failures of open, write and commit leave their number in m_lastError, and a failed Write
 * also sets m_writeFailed so that the later Close refuses to commit. OpenSaveFile and OpenLoadFile
 * pick the mode and go through Create, which hands out an object only once Open has succeeded.
 */
#include "util/file_posix.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/debug_log.h"
#include "core/fatal_exit.h"
#include "core/utf.h"
#include "util/file_system.h"

namespace Util {

namespace {

std::string NarrowPath(const char16_t* path)
{
    return WideToUtf8(path);
}

bool ParentFolderExists(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "settings" has no parent part; it lies in the current folder, which
    // counts as present.
    if (parent.empty()) {
        return true;
    }
    struct stat info {};
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file without its owner-write bit stands for a read-only file: writing to it is refused even for root.
bool IsReadOnly(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) == 0;
}

int OpenFlags(uint32_t access)
{
    const bool read = (access & FileAccess::kRead) != 0;
    const bool write = (access & FileAccess::kWrite) != 0;
    // Access with neither bit set falls through to O_RDONLY. O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    return (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
}

bool FlushFolder(const std::filesystem::path& folder)
{
    // An empty folder is what parent_path gives for a bare file name; open would reject it, so "."
    // stands in.
    const int folderHandle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle < 0) {
        return false;
    }
    const bool synced = ::fsync(folderHandle) == 0;
    ::close(folderHandle);
    return synced;
}

}  // namespace

// Returns false on every path, so Open can end with "return FailOpen(...)". The number is stored
// before any way out, as Create passes it on from m_lastError.
bool CFilePosix::FailOpen(int error, const std::string& path)
{
    m_lastError = error;
    uint32_t code = 0;
    switch (error) {
    case EEXIST:
        code = App::kFatalFileExists;
        break;
    case ENOENT:
        // ENOENT has two causes. With the folder there and only the file absent the open is fatal
        // (or logged); with the folder itself missing it fails quietly.
        if (!ParentFolderExists(path)) {
            return false;
        }
        code = App::kFatalFileNotFound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        code = App::kFatalAccessDenied;
        break;
    default:
        return false;
    }
    if (m_failure == OpenFailure::kFatal) {
        App::FatalExit(code, path.c_str());
    }
    DebugLog(kLogError, kLogChannelGeneral, "Cannot open %s (error 0x%X)", path.c_str(), code);
    return false;
}

std::unique_ptr<CFilePosix> CFilePosix::Create(const std::u16string& path, uint32_t access, uint32_t creation,
                                               uint32_t share, OpenFailure failure, int* pError)
{
    auto file = std::make_unique<CFilePosix>();
    // Must be set before Open: FailOpen reads it during the call, and the default kFatal would end
    // the process for a kRefuse caller.
    file->m_failure = failure;
    if (!file->Open(path.c_str(), access, creation, share, FileAttribute::kNormal)) {
        if (pError != nullptr) {
            *pError = file->m_lastError;
        }
        return nullptr;
    }
    return file;
}

CFilePosix::~CFilePosix()
{
    // After Close the handle is -1 and nothing happens here. A handle still open means no commit
    // was tried, so its temporary file goes too.
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
        DiscardTemporary();
    }
}

void CFilePosix::DiscardTemporary()
{
    // An open in place has no temporary path, so the real file is never unlinked here.
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        m_targetPath.clear();
    }
}

bool CFilePosix::Open(const char16_t* path, uint32_t access, uint32_t creation, uint32_t /*share*/,
                      uint32_t /*attributes*/)
{
    if (m_handle >= 0) {
        return false;
    }
    const std::string narrow = NarrowPath(path);
    struct stat info {};
    const bool exists = ::stat(narrow.c_str(), &info) == 0;
    const bool writing = (access & FileAccess::kWrite) != 0;
    // Both checks look at the real file because a replacing open touches only the temporary one:
    // the system would not object to a read-only target, and the rename would replace it. Reading
    // needs the folder check as well, since open accepts a folder for reading.
    if (exists && S_ISDIR(info.st_mode)) {
        return FailOpen(EISDIR, narrow);
    }
    if (exists && writing && IsReadOnly(info)) {
        return FailOpen(EACCES, narrow);
    }

    switch (creation) {
    case FileCreation::kCreateNew:
        if (exists) {
            return FailOpen(EEXIST, narrow);
        }
        // Creating or truncating without write access is refused as access denied, after the check
        // for presence has had its say.
        return writing ? OpenReplacing(narrow, access) : FailOpen(EACCES, narrow);
    case FileCreation::kTruncateExisting:
        if (!exists) {
            return FailOpen(ENOENT, narrow);
        }
        return writing ? OpenReplacing(narrow, access) : FailOpen(EACCES, narrow);
    case FileCreation::kCreateAlways:
        return writing ? OpenReplacing(narrow, access) : FailOpen(EACCES, narrow);
    case FileCreation::kOpenExisting:
    case FileCreation::kOpenAlways: {
        // No O_TRUNC here: present content is kept. The 0644 mode matters only when O_CREAT makes
        // a new file.
        const int flags = OpenFlags(access) | (creation == FileCreation::kOpenAlways ? O_CREAT : 0);
        m_handle = ::open(narrow.c_str(), flags, 0644);
        if (m_handle < 0) {
            return FailOpen(errno, narrow);
        }
        FillDates();
        return true;
    }
    default:
        return false;
    }
}

bool CFilePosix::OpenReplacing(const std::string& path, uint32_t access)
{
    if (!ParentFolderExists(path)) {
        m_lastError = ENOENT;
        return false;
    }
    m_targetPath = path;
    // It sits in the target's own folder because rename works only within one file system.
    // "worlds/a" is written as "worlds/a.saving", and O_TRUNC empties one left by an interrupted
    // save.
    m_temporaryPath = path + ".saving";
    m_handle = ::open(m_temporaryPath.c_str(), OpenFlags(access) | O_CREAT | O_TRUNC, 0644);
    if (m_handle < 0) {
        const int error = errno;
        // With the paths left set, Close would take a later open in place on this object for a
        // replacing one.
        m_temporaryPath.clear();
        m_targetPath.clear();
        return FailOpen(error, path);
    }
    m_writeFailed = false;
    FillDates();
    return true;
}

void CFilePosix::FillDates()
{
    struct statx info {};
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself. On failure both dates
    // keep their earlier values.
    if (::statx(m_handle, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &info) != 0) {
        return;
    }
    // Not every file system records a creation time; stx_mask tells whether it was filled in, and
    // the last write time stands in when it was not.
    const statx_timestamp& born = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    FileTimeToLocalDate(UnixToFileTime(born.tv_sec, born.tv_nsec), &m_creationDate);
    FileTimeToLocalDate(UnixToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec), &m_lastWriteDate);
}

bool CFilePosix::Close()
{
    if (m_handle < 0) {
        return false;
    }
    if (m_targetPath.empty()) {
        const bool closed = ::close(m_handle) == 0;
        m_handle = -1;
        return closed;
    }
    // Commit a replacing save: the data must be on disk before the rename makes it the file.
    bool ok = !m_writeFailed;
    if (ok && ::fsync(m_handle) != 0) {
        m_lastError = errno;
        ok = false;
    }
    // The descriptor is closed even after a failure; testing ok second keeps the first error
    // number from being overwritten.
    if (::close(m_handle) != 0 && ok) {
        m_lastError = errno;
        ok = false;
    }
    m_handle = -1;
    if (ok && ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        m_lastError = errno;
        ok = false;
    }
    if (!ok) {
        DiscardTemporary();
        return false;
    }
    // The rename has already taken effect, so the result of this flush does not change what Close
    // returns.
    if (m_folderSync == FolderSync::kOnCommit) {
        FlushFolder(std::filesystem::path(m_targetPath).parent_path());
    }
    m_temporaryPath.clear();
    m_targetPath.clear();
    return true;
}

bool CFilePosix::Read(void* buffer, uint32_t byteCount, uint32_t* pBytesRead)
{
    if (pBytesRead != nullptr) {
        *pBytesRead = 0;
    }
    if (m_handle < 0) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    uint32_t total = 0;
    while (total < byteCount) {
        // One read may return less than asked, so the loop goes on until the buffer is full or the
        // file ends. Asking for 100 bytes of a 60-byte file gives 60, then 0, and returns true
        // with a count of 60; callers must check the count.
        const ssize_t got = ::read(m_handle, bytes + total, byteCount - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<uint32_t>(got);
    }
    if (pBytesRead != nullptr) {
        *pBytesRead = total;
    }
    return true;
}

bool CFilePosix::Write(const void* buffer, uint32_t byteCount, uint32_t* pBytesWritten)
{
    if (pBytesWritten != nullptr) {
        *pBytesWritten = 0;
    }
    if (m_handle < 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    uint32_t total = 0;
    while (total < byteCount) {
        const ssize_t put = ::write(m_handle, bytes + total, byteCount - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported in its place.
            m_lastError = put < 0 ? errno : ENOSPC;
            // Stays set through later successful writes, so a save with a gap in it cannot be
            // committed.
            m_writeFailed = true;
            return false;
        }
        total += static_cast<uint32_t>(put);
    }
    if (pBytesWritten != nullptr) {
        *pBytesWritten = total;
    }
    return true;
}

int64_t CFilePosix::Size()
{
    // -1 means not measured yet, and is returned as it is when there is no open file or fstat
    // fails.
    if (m_cachedSize < 0 && m_handle >= 0) {
        struct stat info {};
        if (::fstat(m_handle, &info) == 0) {
            m_cachedSize = static_cast<int64_t>(info.st_size);
        }
    }
    return m_cachedSize;
}

bool SyncFolder(const std::u16string& folder)
{
    return FlushFolder(std::filesystem::path(WideToUtf8(folder)));
}

bool IsSaveFilePresent(const std::u16string& path)
{
    struct stat info {};
    return ::stat(WideToUtf8(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::unique_ptr<CFilePosix> OpenSaveFile(const std::u16string& path, OpenFailure failure, int* pError)
{
    // A folder at this path counts as absent and gives kCreateNew; Open then refuses it as access
    // denied before looking at the mode.
    const uint32_t creation = IsSaveFilePresent(path) ? FileCreation::kTruncateExisting : FileCreation::kCreateNew;
    return CFilePosix::Create(path, FileAccess::kWrite, creation, FileShare::kNone, failure, pError);
}

std::unique_ptr<CFilePosix> OpenLoadFile(const std::u16string& path, OpenFailure failure)
{
    // Checked first so that an absent save gives null; Create would treat it as a fatal "file not
    // found".
    if (!IsSaveFilePresent(path)) {
        return nullptr;
    }
    return CFilePosix::Create(path, FileAccess::kRead, FileCreation::kOpenExisting, FileShare::kRead, failure);
}

}  // namespace Util
