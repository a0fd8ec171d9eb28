#include "gameinfo/game_world_list.h"

#include <filesystem>

#include "gameinfo/safe_file_name.h"
#include "gameinfo/save_file_io.h"
#include "core/debug_log.h"
#include "core/utf.h"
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
    const std::string narrowPath = Util::WideToUtf8(infoPath);
    std::vector<uint8_t> bytes;
    if (ReadSaveFile(infoPath, kMaxInfoBytes, bytes) != FileReadResult::kOk || bytes.empty()) {
        return false;
    }
    WorldEntry entry;
    CByteReader reader(bytes);
    if (!reader.U16(entry.m_version)) {
        DebugLog(kLogError, kLogChannelGeneral, "World information %s is cut short; the world is not listed",
                 narrowPath.c_str());
        return false;
    }
    bool read = false;
    switch (entry.m_version) {
    case 4:
        read = ReadVersion4(entry, reader);
        break;
    case 2:
    case 3:
        read = ReadWorldInfoRecord(entry, reader);
        break;
    default:
        // A later format: rewriting it from defaults would lose it, so the world is left out and the file alone.
        DebugLog(kLogWarning, kLogChannelGeneral, "World information %s has unknown version %u; not listed",
                 narrowPath.c_str(), entry.m_version);
        return false;
    }
    if (!read) {
        DebugLog(kLogError, kLogChannelGeneral, "World information %s is cut short; the world is not listed",
                 narrowPath.c_str());
        return false;
    }
    entry.m_folder = infoPath.substr(0, infoPath.size() - Util::kInfoSuffix.size());
    entry.m_sortTime = date.fileTime;
    entry.m_dateText = FormatWorldDate(date);
    if (entry.m_version != kVersion) {
        // Rewritten where it was read: a folder renamed by hand would not match the name's safe form.
        SaveWorldInfo(entry, true, entry.m_folder);
        entry.m_version = kVersion;
    }
    auto position = m_entries.begin();
    while (position != m_entries.end() && position->m_sortTime >= entry.m_sortTime) {
        ++position;
    }
    m_entries.insert(position, std::move(entry));
    return true;
}

bool CGameWorldList::SaveWorldInfo(const WorldEntry& entry, bool overwrite, const std::u16string& folder)
{
    const std::u16string target = folder.empty() ? FolderFor(entry.m_name) : folder;
    if (target == m_worldsDir) {
        DebugLog(kLogError, kLogChannelGeneral, "A world without a name has no folder; nothing saved");
        return false;
    }
    const std::u16string path = target + std::u16string(Util::kInfoSuffix);
    CByteWriter writer;
    WriteRecord(writer, entry);
    std::unique_ptr<Util::CFilePosix> file =
        Util::CFilePosix::Create(path, Util::FileAccess::kWrite,
                                 overwrite ? Util::FileCreation::kTruncateExisting : Util::FileCreation::kCreateNew,
                                 Util::FileShare::kNone);
    if (file == nullptr) {
        DebugLog(kLogError, kLogChannelGeneral, "Cannot open %s for saving", Util::WideToUtf8(path).c_str());
        return false;
    }
    const bool written = file->Write(writer.m_bytes.data(), static_cast<uint32_t>(writer.m_bytes.size()), nullptr);
    if (!file->Close() || !written) {
        DebugLog(kLogError, kLogChannelGeneral, "Saving %s failed; the previous file is kept",
                 Util::WideToUtf8(path).c_str());
        return false;
    }
    return true;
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
