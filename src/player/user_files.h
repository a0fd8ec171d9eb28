#pragma once
// Where a player's own files of the hosted world live: world folder + "/users/" + the player's name, the folder
// the player's user record made. A name becomes a folder only when it stays inside "users/" (the rule of the user
// records, which refuse such a name at the join already).
//
// A file is read only when it is a plain file, and a save never replaces anything else: a folder or a device where
// a file should be is left alone.

#include <cstdint>
#include <string>
#include <vector>

#include "util/file_posix.h"

namespace Actors {

// The player's folder, or an empty text when no world is played or the name cannot name a folder.
std::u16string UserFolderOf(const std::u16string& name);

enum class SaveFileState {
    kAbsent,     // nothing at the path
    kPlainFile,  // a regular file
    kOther,      // a folder, a device, a link to nowhere ...
};
SaveFileState SaveFileAt(const std::u16string& path);

enum class UserFileRead {
    kAbsent,   // nothing at the path
    kRead,     // the plain file's bytes
    kRefused,  // something else than a plain file (left alone and logged), or a file that could not be read
    kTooLarge, // a plain file of more than maxBytes, which no record is: damaged; no bytes are read
};
// The bytes of the plain file at the path, at most maxBytes of them.
UserFileRead ReadUserFile(const std::u16string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);

// The world's users folder and the player's folder, made when missing; false when either cannot be made.
bool EnsureUserFolder(const std::u16string& userFolder);

// One of a player's files as a save writes it: its bytes are taken on the thread that holds the player's state, and
// written by whichever thread saves.
struct UserFileSave {
    std::u16string m_folder;  // the player's folder
    std::u16string m_path;
    std::vector<uint8_t> m_bytes;
};

// Writes the file through the atomic save (its folder made when missing); false when it could not, or when
// something else than a file stands at the path. With FolderSync::kByCaller its folder is not flushed.
bool WriteUserFile(const UserFileSave& file, Util::FolderSync sync = Util::FolderSync::kOnCommit);
// Flushes each of the files' folders once (the renames of saves written with FolderSync::kByCaller).
void SyncFoldersOf(const std::vector<UserFileSave>& files);
// Writes the files, each flushed once, then flushes each of their folders once; false when any failed.
bool WriteUserFiles(const std::vector<UserFileSave>& files);

}  // namespace Actors
