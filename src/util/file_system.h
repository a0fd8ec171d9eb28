#pragma once
// Folders, sub-folder listings and file dates.
//
// A folder's "attribute word" is emulated from what POSIX knows: the directory bit, read-only (no owner-write bit)
// and a link (reparse point). A folder counts as present only when it is a plain writable folder. A listing takes
// read-only folders too: a world whose folder cannot be written is still the player's world, shown and refused
// when it is played rather than hidden.

#include <cstdint>
#include <dirent.h>
#include <string>

#include "util/file.h"

namespace Util {

// The English month names, index = LocalDate::month.
extern const char16_t* const kMonthNames[12];

// 100-ns ticks since 1601 UTC.
uint64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds);
// Convert to calendar fields in the machine's time zone; nothing happens without a record.
void FileTimeToLocalDate(uint64_t fileTime, LocalDate* pDate);

// Present only when the path is exactly a plain folder.
bool IsFolderPresent(const std::u16string& path);
// Create the folder, and the folders above it that are missing, when it is not present; a folder that exists with
// other attributes is left as it is. False only when it could not be made.
bool EnsureFolder(const std::u16string& path);

// An open sub-folder search. Entries that are not real folders (files, links), and "." and "..", are skipped; other
// names beginning with a dot are taken, and so are read-only folders.
class CSubdirectorySearch {
public:
    CSubdirectorySearch() = default;
    ~CSubdirectorySearch();
    CSubdirectorySearch(const CSubdirectorySearch&) = delete;
    CSubdirectorySearch& operator=(const CSubdirectorySearch&) = delete;

    bool FindNext(std::u16string& name, LocalDate* pDate);
    void Close();

private:
    friend bool FindFirstSubdirectory(const std::u16string&, CSubdirectorySearch&, std::u16string&, LocalDate*);
    DIR* m_handle = nullptr;
    std::string m_folder;
};

// folder ends with a separator. False when it holds no sub-folder to list.
bool FindFirstSubdirectory(const std::u16string& folder, CSubdirectorySearch& search, std::u16string& name,
                           LocalDate* pDate);

}  // namespace Util
