/*
 * Finds, reads and writes a player's files under the hosted world's users folder. Reads and writes
 * both pass through SaveFileAt first, so whatever is not a plain file is refused before it is
 * opened. A batch save writes each file without flushing its folder, then flushes each distinct
 * folder once, which must come after the writes for their renames to be covered.
 */
#include "player/user_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/utf.h"
#include "gameinfo/save_file_io.h"
#include "util/file_notice.h"
#include "util/file_posix.h"
#include "util/file_system.h"
#include "util/save_paths.h"
#include "world/played_world.h"
#include "world/user_records.h"

namespace Actors {

namespace {

std::u16string UsersFolder() { return Multiverse::GetPlayedWorld().GetFolder() + std::u16string(Util::kUsersSuffix); }

}  // namespace

std::u16string UserFolderOf(const std::u16string& name)
{
    // Without a played world the folder is empty, and joining it to the suffix would give a path
    // outside any world.
    if (Multiverse::GetPlayedWorld().GetFolder().empty() || !Multiverse::IsSafeUserName(name)) {
        return std::u16string();
    }
    return UsersFolder() + name;
}

SaveFileState SaveFileAt(const std::u16string& path)
{
    std::error_code error;
    // Links are not followed, so a link counts as kOther even when it leads to a regular file. The
    // error overload does not throw; a failed query other than not found also ends as kOther and
    // is refused.
    const std::filesystem::file_status status = std::filesystem::symlink_status(Util::WideToUtf8(path), error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return SaveFileState::kAbsent;
    }
    return status.type() == std::filesystem::file_type::regular ? SaveFileState::kPlainFile : SaveFileState::kOther;
}

UserFileRead ReadUserFile(const std::u16string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes)
{
    switch (SaveFileAt(path)) {
    case SaveFileState::kAbsent:
        return UserFileRead::kAbsent;
    case SaveFileState::kOther:
        Util::FileNotice(path, "is not a file", "it is left alone and the player's state not loaded from it");
        return UserFileRead::kRefused;
    case SaveFileState::kPlainFile:
        break;
    }
    switch (App::ReadSaveFile(path, maxBytes, bytes, Util::OpenFailure::kRefuse)) {
    case App::FileReadResult::kUnreadable:
        Util::FileNotice(path, "cannot be read", "it is left alone and the player's state not loaded from it");
        return UserFileRead::kRefused;
    case App::FileReadResult::kTooLarge:
        return UserFileRead::kTooLarge;
    case App::FileReadResult::kAbsent:
    case App::FileReadResult::kOk:
        break;
    }
    return UserFileRead::kRead;
}

bool EnsureUserFolder(const std::u16string& userFolder)
{
    // The users folder is the one above: a player's folder is named from a name that names no folder path.
    const size_t cut = userFolder.find_last_of(u'/');
    if (cut == std::u16string::npos) {
        return false;
    }
    return Util::EnsureFolder(userFolder.substr(0, cut)) && Util::EnsureFolder(userFolder) &&
           Util::IsFolderPresent(userFolder);
}

bool WriteUserFile(const UserFileSave& file, Util::FolderSync sync)
{
    // The path is checked before the folders, so a refused save creates nothing.
    if (SaveFileAt(file.m_path) == SaveFileState::kOther || !EnsureUserFolder(file.m_folder)) {
        return false;
    }
    return App::WriteSaveFile(file.m_path, file.m_bytes, Util::OpenFailure::kRefuse, sync);
}

void SyncFoldersOf(const std::vector<UserFileSave>& files)
{
    for (auto file = files.begin(); file != files.end(); ++file) {
        // Looks only at the files before this one: folders A, A, B are flushed as A and B.
        const auto sameFolder = [&](const UserFileSave& earlier) { return earlier.m_folder == file->m_folder; };
        if (std::none_of(files.begin(), file, sameFolder)) {
            Util::SyncFolder(file->m_folder);
        }
    }
}

bool WriteUserFiles(const std::vector<UserFileSave>& files)
{
    bool written = true;
    for (const UserFileSave& file : files) {
        // The write stands left of && so that a failure does not skip the remaining files.
        written = WriteUserFile(file, Util::FolderSync::kByCaller) && written;
    }
    // Runs after failures too, so the files that did get written are still flushed.
    SyncFoldersOf(files);
    return written;
}

}  // namespace Actors
