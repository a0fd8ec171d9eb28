/*
 * Makes folders, lists sub-folders and turns system times into calendar dates. Times pass through
 * one form: UnixToFileTime makes 100-ns ticks, and FileTimeToLocalDate splits them into local
 * fields. A listing starts with FindFirstSubdirectory, which opens the folder and returns the
 * first match through FindNext; further FindNext calls carry on from the same handle until it
 * returns false.
 */
#include "util/file_system.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/utf.h"

namespace Util {

const char16_t* const kMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                         u"July",    u"August",   u"September", u"October", u"November", u"December"};

namespace {

// 369 years with 89 leap days: 134,774 days of 86,400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kTicksPerSecond = 10'000'000;

// A real folder, not a link to one.
bool IsRealFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Exactly the directory attribute: a real folder that is writable.
bool IsPlainFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

// Folder names are limited to 259 characters, as the listing's name buffer holds 260 with the terminator.
constexpr size_t kMaxListedName = 259;

}  // namespace

uint64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds)
{
    // One second and 500 ns after 1970 gives 11,644,473,601 × 10,000,000 + 5 ticks.
    return static_cast<uint64_t>((seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100);
}

void FileTimeToLocalDate(uint64_t fileTime, LocalDate* pDate)
{
    if (pDate == nullptr) {
        return;
    }
    // The division drops the part below a second; the full value survives in pDate->fileTime.
    const std::time_t seconds =
        static_cast<std::time_t>(static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970);
    std::tm local {};
    tzset();
    if (localtime_r(&seconds, &local) == nullptr) {
        return;
    }
    pDate->year = static_cast<uint16_t>(local.tm_year + 1900);
    // tm_mon counts from 0, as kMonthNames does, while tm_year counts from 1900.
    pDate->month = static_cast<uint8_t>(local.tm_mon);
    pDate->weekday = static_cast<uint8_t>(local.tm_wday);
    pDate->day = static_cast<uint16_t>(local.tm_mday);
    pDate->hour = static_cast<uint8_t>(local.tm_hour);
    pDate->minute = static_cast<uint8_t>(local.tm_min);
    // A leap second can arrive as 60 and is held at 59.
    pDate->second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    pDate->fileTime = fileTime;
}

bool IsFolderPresent(const std::u16string& path)
{
    return IsPlainFolder(WideToUtf8(path));
}

bool EnsureFolder(const std::u16string& path)
{
    std::string narrow = WideToUtf8(path);
    // Without this, the last slash of "/a/b/" would give "/a/b" as the parent instead of "/a". A
    // lone "/" is kept.
    while (narrow.size() > 1 && narrow.back() == '/') {
        narrow.pop_back();
    }
    if (IsPlainFolder(narrow)) {
        return true;
    }
    if (::mkdir(narrow.c_str(), 0755) == 0 || errno == EEXIST) {
        return true;
    }
    // A new account has no data folder yet: the missing folders above are made first, as "mkdir -p" does.
    const size_t slash = narrow.find_last_of('/');
    // errno still comes from the mkdir above, so no call that may change it can go in between.
    // Only a missing parent is worth another try.
    if (errno != ENOENT || slash == std::string::npos || slash == 0) {
        return false;
    }
    // The recursion makes the parents from the top down, then mkdir is tried again; EEXIST covers
    // a folder that appeared meanwhile.
    return EnsureFolder(Utf8ToWide(narrow.substr(0, slash))) && (::mkdir(narrow.c_str(), 0755) == 0 || errno == EEXIST);
}

CSubdirectorySearch::~CSubdirectorySearch()
{
    Close();
}

void CSubdirectorySearch::Close()
{
    if (m_handle != nullptr) {
        ::closedir(m_handle);
        m_handle = nullptr;
    }
}

bool CSubdirectorySearch::FindNext(std::u16string& name, LocalDate* pDate)
{
    if (m_handle == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(m_handle)) {
        const std::string entryName = entry->d_name;
        // The length is counted in UTF-8 bytes, before conversion.
        if (entryName == "." || entryName == ".." || entryName.size() > kMaxListedName) {
            continue;
        }
        // Joined without a separator, which is why the folder passed in must end with one.
        const std::string path = m_folder + entryName;
        if (!IsRealFolder(path)) {
            continue;
        }
        name = Utf8ToWide(entryName);
        if (pDate != nullptr) {
            struct statx info {};
            if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) == 0) {
                const statx_timestamp& born = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
                FileTimeToLocalDate(UnixToFileTime(born.tv_sec, born.tv_nsec), pDate);
            }
        }
        return true;
    }
    return false;
}

bool FindFirstSubdirectory(const std::u16string& folder, CSubdirectorySearch& search, std::u16string& name,
                           LocalDate* pDate)
{
    // Frees the handle of an earlier search, so one object can be used again.
    search.Close();
    search.m_folder = WideToUtf8(folder);
    // A folder that cannot be opened leaves a null handle, for which FindNext returns false.
    search.m_handle = ::opendir(search.m_folder.empty() ? "." : search.m_folder.c_str());
    return search.FindNext(name, pDate);
}

}  // namespace Util
