/*
 * Keeps the player's saved servers in a small binary file: a version, an entry count, then the
 * entries. Load reads the file into memory and parses it by version into a separate list, so a
 * damaged file leaves the current entries alone; only a complete parse is moved into the live
 * list. Save writes the current format and, through the version number Load recorded, first keeps
 * a later-format file.
 */
#include "gameinfo/game_server_list.h"

#include <algorithm>
#include <string>

#include "gameinfo/save_file_io.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "util/file_notice.h"
#include "util/save_paths.h"

namespace App {

namespace {

// A list file never comes near this; anything larger is not a server list.
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;
// The smallest entry records: flags, port, digests and three empty strings; port, flag, digest and two strings.
constexpr size_t kMinEntryVersion1 = 3 + 2 + 3 * 16 + 3;
constexpr size_t kMinEntryVersion0 = 2 + 1 + 16 + 2;
// The count is stored in 16 bits, so no file can describe a longer list.
constexpr size_t kMaxEntries = 0xFFFF;

}  // namespace

CGameServerList::CGameServerList(std::u16string path) : m_path(path.empty() ? Util::ServerListPath() : path) {}

void CGameServerList::Resize(size_t count)
{
    while (m_entries.size() > count) {
        // The selection is a raw pointer into the list, so it is cleared before its entry goes.
        // Shrinking from 5 to 3 clears a selection on the fourth entry; one on the second stays
        // valid, since list nodes do not move.
        if (m_selected == &m_entries.back()) {
            m_selected = nullptr;
        }
        m_entries.pop_back();
    }
    m_entries.resize(count);
}

bool CGameServerList::ParseVersion1(CByteReader& reader, std::list<ServerEntry>& entries)
{
    uint16_t count = 0;
    // Refuses an impossible count before any entry is built: 10 entries need at least 560 more
    // bytes. A count of 0 passes and gives an empty list.
    if (!reader.U16(count) || count * kMinEntryVersion1 > reader.Remaining()) {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        ServerEntry entry;
        // This order is the file format and has to match the writes in Save. A failed read may
        // leave earlier entries in the output list, which Load then discards.
        if (!reader.U8(entry.m_joinPasswordFlag) || !reader.U8(entry.m_hostKnownUserPasswordFlag) ||
            !reader.U8(entry.m_userPasswordFlag) || !reader.U16(entry.m_port) ||
            !reader.Digest(entry.m_joinPassword) || !reader.Digest(entry.m_hostKnownUserPassword) ||
            !reader.Digest(entry.m_userPassword) || !reader.String(entry.m_name) ||
            !reader.String(entry.m_address) || !reader.String(entry.m_userName)) {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool CGameServerList::ParseVersion0(CByteReader& reader, std::list<ServerEntry>& entries)
{
    uint16_t count = 0;
    if (!reader.U16(count) || count * kMinEntryVersion0 > reader.Remaining()) {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        ServerEntry entry;
        // The older layout has the port first, the address before the name, and a single flag and
        // digest; the user-password flags stay at 0.
        if (!reader.U16(entry.m_port) || !reader.U8(entry.m_joinPasswordFlag) ||
            !reader.Digest(entry.m_joinPassword) || !reader.String(entry.m_address) ||
            !reader.String(entry.m_name)) {
            return false;
        }
        entry.m_userName = u"Untitled";
        entries.push_back(std::move(entry));
    }
    return true;
}

// Loaded entries replace the list's in order. Entries that stay keep their place (and the selection pointing at
// them), as a resize followed by reading into the entries would.
void CGameServerList::TakeOver(std::list<ServerEntry>& loaded)
{
    // Makes both lists equally long, so the iterator below stays in range.
    Resize(loaded.size());
    auto target = m_entries.begin();
    for (ServerEntry& entry : loaded) {
        *target++ = std::move(entry);
    }
}

bool CGameServerList::Load()
{
    m_newerVersion = 0;
    std::vector<uint8_t> bytes;
    // The list is one the game can do without: a file it cannot read or write is refused with a line, never an end.
    switch (ReadSaveFile(m_path, kMaxFileBytes, bytes, Util::OpenFailure::kRefuse)) {
    case FileReadResult::kAbsent:
        WriteSaveFile(m_path, {}, Util::OpenFailure::kRefuse);
        return true;
    case FileReadResult::kOk:
        break;
    case FileReadResult::kTooLarge:
        SetAsideBadFile(m_path, "is far too large to be a server list", "the list starts empty");
        return true;
    case FileReadResult::kUnreadable:
        Util::FileNotice(m_path, "cannot be read", "the list starts empty and the file is left as it is");
        return true;
    }
    // A zero-byte file is what the absent case above writes, so it is not damage. Without this
    // check the version read below would fail and the file would be set aside.
    if (bytes.empty()) {
        return true;
    }

    CByteReader reader(bytes);
    uint16_t version = 0;
    std::list<ServerEntry> loaded;
    if (!reader.U16(version)) {
        SetAsideBadFile(m_path, "is cut short", "the list starts empty");
        return true;
    }
    if (version != 0 && version != kVersion) {
        // A later format: leave the file as it is, so a newer game still finds it.
        m_newerVersion = version;
        Util::FileNotice(m_path, "is of a later version (" + std::to_string(version) + ")",
                         "the list starts empty; the file is not read, and kept beside as serverlist.v" +
                             std::to_string(version) + " when the list is saved");
        return true;
    }
    const bool parsed = version == kVersion ? ParseVersion1(reader, loaded) : ParseVersion0(reader, loaded);
    if (!parsed) {
        SetAsideBadFile(m_path, "is cut short or damaged", "the list starts empty");
        return true;
    }
    TakeOver(loaded);
    // Save writes the live entries, so the migration has to follow TakeOver.
    if (version == 0) {
        Save();
    }
    return true;
}

bool CGameServerList::Save()
{
    if (m_entries.size() > kMaxEntries) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Server list holds %zu entries; only the first %zu are saved",
                 m_entries.size(), kMaxEntries);
    }
    // Clamped before the cast: 65536 entries would otherwise wrap to a count of 0.
    const auto count = static_cast<uint16_t>(std::min(m_entries.size(), kMaxEntries));
    CByteWriter writer;
    writer.U16(kVersion);
    writer.U16(count);
    uint16_t written = 0;
    for (const ServerEntry& entry : m_entries) {
        if (written++ == count) {
            break;
        }
        writer.U8(entry.m_joinPasswordFlag);
        writer.U8(entry.m_hostKnownUserPasswordFlag);
        writer.U8(entry.m_userPasswordFlag);
        writer.U16(entry.m_port);
        writer.Digest(entry.m_joinPassword);
        writer.Digest(entry.m_hostKnownUserPassword);
        writer.Digest(entry.m_userPassword);
        writer.String(entry.m_name);
        writer.String(entry.m_address);
        writer.String(entry.m_userName);
    }
    // Comes before the write because both concern the same path; on failure nothing is written.
    if (!KeepLaterVersionBeside(m_path, m_newerVersion, "the list was not saved")) {
        return false;
    }
    return WriteSaveFile(m_path, writer.m_bytes, Util::OpenFailure::kRefuse);
}

}  // namespace App
