#include "gameinfo/game_world_list.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "gameinfo/safe_file_name.h"
#include "gameinfo/save_file_io.h"
#include "gameinfo/world_access.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "util/file_notice.h"
#include "util/file_posix.h"
#include "util/file_system.h"
#include "util/save_paths.h"

namespace App {

namespace {

constexpr size_t kMaxInfoBytes = 64 * 1024;

// The date a file was last written, when it is a plain file that can be opened.
bool LastWriteDate(const std::u16string& path, Util::LocalDate& date)
{
    if (!Util::IsSaveFilePresent(path)) {
        return false;
    }
    std::unique_ptr<Util::CFilePosix> file = Util::OpenLoadFile(path);
    if (file == nullptr) {
        return false;
    }
    date = file->m_lastWriteDate;
    file->Close();
    return true;
}

std::u16string TwoDigits(unsigned value)
{
    return std::u16string{static_cast<char16_t>(u'0' + value / 10 % 10), static_cast<char16_t>(u'0' + value % 10)};
}

std::u16string Decimal(unsigned value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

void WriteRecord(CByteWriter& writer, const WorldEntry& entry)
{
    writer.U16(CGameWorldList::kVersion);
    writer.U8(entry.m_open);
    writer.U8(entry.m_joinPasswordFlag);
    writer.U8(entry.m_hostKnownUserPasswordFlag);
    writer.U8(entry.m_userPasswordFlag);
    writer.U8(entry.m_option);
    writer.U8(entry.m_worldType);
    writer.U8(entry.m_range);
    writer.U16(entry.m_port);
    writer.U32(entry.m_maxPlayers);
    writer.Digest(entry.m_joinPassword);
    writer.Digest(entry.m_hostKnownUserPassword);
    writer.Digest(entry.m_userPassword);
    writer.String(entry.m_name);
    writer.String(entry.m_seedText);
    writer.String(entry.m_hostUserName);
}

}  // namespace

std::u16string FormatWorldDate(const Util::LocalDate& date)
{
    const char16_t* month = date.month < 12 ? Util::kMonthNames[date.month] : u"";
    return std::u16string(month) + u" " + TwoDigits(date.day) + u", " + Decimal(date.year) + u" " +
           TwoDigits(date.hour) + u":" + TwoDigits(date.minute);
}

CGameWorldList::CGameWorldList(std::u16string worldsDir)
    : m_worldsDir(worldsDir.empty() ? Util::WorldsDir() : worldsDir)
{
}

std::u16string CGameWorldList::FolderFor(const std::u16string& name) const
{
    return m_worldsDir + Util::MakeSafeFileName(name);
}

bool CGameWorldList::Refresh()
{
    m_entries.clear();
    m_selected = nullptr;
    Util::CSubdirectorySearch search;
    std::u16string name;
    for (bool found = Util::FindFirstSubdirectory(m_worldsDir, search, name, nullptr); found;
         found = search.FindNext(name, nullptr)) {
        const std::u16string folder = m_worldsDir + name;
        Util::LocalDate date;
        if (!LastWriteDate(folder + std::u16string(Util::kUniverseSuffix), date)) {
            LastWriteDate(folder + std::u16string(Util::kInfoSuffix), date);
        }
        LoadWorldInfo(folder + std::u16string(Util::kInfoSuffix), date);
    }
    return true;
}

bool CGameWorldList::ReadVersion4(WorldEntry& entry, CByteReader& reader)
{
    return reader.U8(entry.m_open) && reader.U8(entry.m_joinPasswordFlag) &&
           reader.U8(entry.m_hostKnownUserPasswordFlag) && reader.U8(entry.m_userPasswordFlag) &&
           reader.U8(entry.m_option) && reader.U8(entry.m_worldType) && reader.U8(entry.m_range) &&
           reader.U16(entry.m_port) && reader.U32(entry.m_maxPlayers) && reader.Digest(entry.m_joinPassword) &&
           reader.Digest(entry.m_hostKnownUserPassword) && reader.Digest(entry.m_userPassword) &&
           reader.String(entry.m_name) && reader.String(entry.m_seedText) && reader.String(entry.m_hostUserName);
}

bool CGameWorldList::ReadWorldInfoRecord(WorldEntry& entry, CByteReader& reader)
{
    entry.m_worldType = 0;
    if (entry.m_version == 3) {
        return reader.U8(entry.m_open) && reader.U8(entry.m_joinPasswordFlag) &&
               reader.U8(entry.m_hostKnownUserPasswordFlag) && reader.U8(entry.m_userPasswordFlag) &&
               reader.U8(entry.m_option) && reader.U8(entry.m_range) && reader.U16(entry.m_port) &&
               reader.U32(entry.m_maxPlayers) && reader.Digest(entry.m_joinPassword) &&
               reader.Digest(entry.m_hostKnownUserPassword) && reader.Digest(entry.m_userPassword) &&
               reader.String(entry.m_name) && reader.String(entry.m_seedText) &&
               reader.String(entry.m_hostUserName);
    }
    entry.m_hostKnownUserPasswordFlag = 0;
    entry.m_userPasswordFlag = 0;
    entry.m_hostKnownUserPassword = {};
    entry.m_userPassword = {};
    entry.m_hostUserName = u"Untitled";
    return reader.U8(entry.m_open) && reader.U8(entry.m_joinPasswordFlag) && reader.U8(entry.m_option) &&
           reader.U8(entry.m_range) && reader.U16(entry.m_port) && reader.U32(entry.m_maxPlayers) &&
           reader.Digest(entry.m_joinPassword) && reader.String(entry.m_name) && reader.String(entry.m_seedText);
}

bool CGameWorldList::LoadWorldInfo(const std::u16string& infoPath, const Util::LocalDate& date)
{
    std::vector<uint8_t> bytes;
    std::string problem;
    switch (ReadSaveFile(infoPath, kMaxInfoBytes, bytes)) {
    case FileReadResult::kAbsent:
        return false;
    case FileReadResult::kUnreadable:
        Util::FileNotice(infoPath, "cannot be read", "the world is not listed and its files are left as they are");
        return false;
    case FileReadResult::kTooLarge:
        problem = "is far too large to be a world's information";
        break;
    case FileReadResult::kOk:
        break;
    }
    WorldEntry entry;
    entry.m_folder = infoPath.substr(0, infoPath.size() - Util::kInfoSuffix.size());
    CByteReader reader(bytes);
    bool readWhole = false;
    if (!problem.empty()) {
        entry.m_version = 0;
    } else if (!reader.U16(entry.m_version)) {
        problem = bytes.empty() ? "is empty" : "is cut short";
        entry.m_version = 0;
    } else if (entry.m_version > kVersion) {
        // A later format: rewriting it from what this version knows would lose it.
        Util::FileNotice(infoPath, "belongs to a later version (" + std::to_string(entry.m_version) + ") of the game",
                         "the world is not listed and its files are left as they are");
        return false;
    } else if (entry.m_version < 2) {
        problem = "has no known version";
    } else if (!(entry.m_version == kVersion ? ReadVersion4(entry, reader) : ReadWorldInfoRecord(entry, reader))) {
        problem = "is cut short";
    } else {
        readWhole = true;
        problem = DamagedFields(entry, reader.Remaining());
    }
    entry.m_sortTime = date.fileTime;
    entry.m_dateText = FormatWorldDate(date);
    if (!problem.empty() && !readWhole) {
        RebuildDamagedEntry(entry, bytes);
    }
    const std::u16string unwritable = FindUnwritableWorldInfo(entry.m_folder);
    if (!unwritable.empty()) {
        // Shown, so that the player sees the world is there; nothing of it is set aside or rewritten.
        if (!problem.empty()) {
            Util::FileNotice(infoPath, problem,
                             "the world is listed with what could be read and the file left as it is");
        }
        Util::FileNotice(unwritable, "cannot be written",
                         "the world \"" + Util::WideToUtf8(entry.m_name) + "\" is listed but cannot be played");
    } else if (!problem.empty()) {
        // The damaged bytes are kept beside a new file, so the world stays playable and nothing is written over them.
        const std::string outcome = "the world is listed as \"" + Util::WideToUtf8(entry.m_name) +
                                    "\" with what could be read, in a new information file";
        if (!SetAsideBadFile(infoPath, problem, outcome).empty()) {
            SaveWorldInfo(entry, false, entry.m_folder);
        }
    } else if (entry.m_version != kVersion) {
        // Rewritten where it was read: a folder renamed by hand would not match the name's safe form.
        SaveWorldInfo(entry, true, entry.m_folder);
    }
    entry.m_version = kVersion;
    auto position = m_entries.begin();
    while (position != m_entries.end() && position->m_sortTime >= entry.m_sortTime) {
        ++position;
    }
    m_entries.insert(position, std::move(entry));
    return true;
}

std::string CGameWorldList::DamagedFields(WorldEntry& entry, size_t bytesLeft)
{
    // The values the world's own edit refuses: no world is made or saved with them, so a file holding them is
    // damaged. Each takes what a new world would have; the name comes from the folder, the host's name as an old
    // file's does.
    std::string fields;
    const auto add = [&fields](const std::string& what) { fields += (fields.empty() ? "holds " : ", ") + what; };
    if (entry.m_name.empty()) {
        add("an empty name");
        const size_t slash = entry.m_folder.find_last_of(u'/');
        entry.m_name = entry.m_folder.substr(slash == std::u16string::npos ? 0 : slash + 1);
    }
    if (entry.m_hostUserName.empty()) {
        add("an empty host name");
        entry.m_hostUserName = u"Untitled";
    }
    if (entry.m_maxPlayers == 0) {
        add("a player limit of 0");
        entry.m_maxPlayers = WorldEntry{}.m_maxPlayers;
    }
    if (entry.m_range == 0) {
        add("a view range of 0");
        entry.m_range = WorldEntry{}.m_range;
    }
    if (bytesLeft != 0) {
        add(std::to_string(bytesLeft) + " bytes past its end");
    }
    return fields;
}

void CGameWorldList::RebuildDamagedEntry(WorldEntry& entry, std::span<const uint8_t> bytes)
{
    // Where the three texts begin after the version, by version; a file of no known version has none of its fields.
    const size_t textsAt = entry.m_version == 4 ? 63 : entry.m_version == 3 ? 62 : entry.m_version == 2 ? 28 : SIZE_MAX;
    if (entry.m_version < 2) {
        entry = WorldEntry{.m_sortTime = entry.m_sortTime, .m_dateText = entry.m_dateText, .m_folder = entry.m_folder};
    }
    if (bytes.size() < textsAt) {
        // The password digests are not all there: the host player's password is unset, as an old file's is. A join
        // password whose digest is lost keeps its flag, so the world stays closed to joiners until it is set anew.
        entry.m_hostKnownUserPasswordFlag = 0;
        entry.m_userPasswordFlag = 0;
        entry.m_hostKnownUserPassword = {};
        entry.m_userPassword = {};
    }
    // The texts read whole stay; the name is rebuilt from the folder, the seed text from the name.
    CByteReader texts(bytes.size() > textsAt ? bytes.subspan(textsAt) : std::span<const uint8_t>());
    std::u16string name;
    std::u16string seed;
    std::u16string host;
    const bool hasName = texts.String(name) && !name.empty();
    const bool hasSeed = hasName && texts.String(seed);
    const bool hasHost = hasSeed && entry.m_version != 2 && texts.String(host) && !host.empty();
    const size_t slash = entry.m_folder.find_last_of(u'/');
    entry.m_name = hasName ? name : entry.m_folder.substr(slash == std::u16string::npos ? 0 : slash + 1);
    entry.m_seedText = hasSeed ? seed : entry.m_name;
    entry.m_hostUserName = hasHost ? host : u"Untitled";
}

bool CGameWorldList::SaveWorldInfo(const WorldEntry& entry, bool overwrite, const std::u16string& folder)
{
    const std::u16string target = folder.empty() ? FolderFor(entry.m_name) : folder;
    if (target == m_worldsDir) {
        DebugLog(kLogError, kLogChannelGeneral, "A world without a name has no folder; nothing saved");
        return false;
    }
    const std::u16string path = target + std::u16string(Util::kInfoSuffix);
    if (!MayWriteOver(path)) {
        return false;
    }
    if (const std::u16string unwritable = FindUnwritableWorldInfo(target); !unwritable.empty()) {
        Util::FileNotice(unwritable, "cannot be written", "the world's information was not saved");
        return false;
    }
    CByteWriter writer;
    WriteRecord(writer, entry);
    // A world whose files cannot be written is still listed and edited from the menus: refused, never fatal.
    int error = 0;
    std::unique_ptr<Util::CFilePosix> file =
        Util::CFilePosix::Create(path, Util::FileAccess::kWrite,
                                 overwrite ? Util::FileCreation::kTruncateExisting : Util::FileCreation::kCreateNew,
                                 Util::FileShare::kNone, Util::OpenFailure::kRefuse, &error);
    if (file == nullptr) {
        Util::FileNotice(path, "cannot be opened for saving (" + Util::ErrorText(error) + ")",
                         "the world's information was not saved");
        return false;
    }
    const bool written = file->Write(writer.m_bytes.data(), static_cast<uint32_t>(writer.m_bytes.size()), nullptr);
    if (!file->Close() || !written) {
        Util::FileNotice(path, "could not be saved (" + Util::ErrorText(file->LastError()) + ")",
                         "the previous file is kept");
        return false;
    }
    return true;
}

WorldEntry* CGameWorldList::FindOrMake(const WorldEntry& made)
{
    const std::u16string folder = FolderFor(made.m_name);
    const auto find = [&]() -> WorldEntry* {
        for (WorldEntry& entry : m_entries) {
            // A world rebuilt from a damaged file may carry its folder's name, not the name it was made with.
            if (entry.m_name == made.m_name || entry.m_folder == folder) {
                return &entry;
            }
        }
        return nullptr;
    };
    Refresh();
    if (WorldEntry* pFound = find()) {
        return pFound;
    }
    const std::u16string info = folder + std::u16string(Util::kInfoSuffix);
    if (Util::IsSaveFilePresent(info)) {
        // Made anew, the information would go over a file the list could not take (a later version's).
        Util::FileNotice(info, "is not a world's information this version can list",
                         "the world is not hosted and its files are left as they are");
        return nullptr;
    }
    if (!Util::EnsureFolder(folder) || !SaveWorldInfo(made, false, folder)) {
        Util::FileNotice(folder, "cannot be made into a world", "the world is not hosted");
        return nullptr;
    }
    Refresh();
    return find();
}

int CGameWorldList::UpdateWorld(const WorldEntry& edited)
{
    if (m_selected == nullptr) {
        return kUpdateFailed;
    }
    if (edited.m_name.empty() || edited.m_hostUserName.empty() || edited.m_maxPlayers == 0) {
        return kUpdateIncomplete;
    }
    const std::u16string oldFolder = FolderFor(m_selected->m_name);
    const std::u16string newFolder = FolderFor(edited.m_name);
    if (oldFolder != newFolder) {
        const std::filesystem::path from(Util::WideToUtf8(oldFolder));
        const std::filesystem::path to(Util::WideToUtf8(newFolder));
        std::error_code error;
        // rename() would replace an empty folder of the new name; a world never moves onto another one.
        if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) {
            return kUpdateFailed;
        }
        std::filesystem::rename(from, to, error);
        if (error) {
            return kUpdateFailed;
        }
    }
    WorldEntry updated = edited;
    updated.m_folder = newFolder;
    if (!SaveWorldInfo(updated, true, newFolder)) {
        return kUpdateFailed;
    }
    *m_selected = std::move(updated);
    return kUpdateDone;
}

}  // namespace App
