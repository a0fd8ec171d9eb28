#pragma once
// The player's worlds: one folder per world under the worlds folder, each with its world information file "/info".
// The list is rebuilt from the folders, newest first; the selected entry is the world hosted next. Main thread only.

#include <cstdint>
#include <list>
#include <span>
#include <string>

#include "core/md5.h"
#include "core/object.h"
#include "util/file.h"

namespace App {

class CByteReader;

struct WorldEntry {
    uint16_t m_version = 4;        // as read; always written as 4
    uint8_t m_open = 1;            // 0: the host refuses every new connection
    uint8_t m_joinPasswordFlag = 0;
    uint8_t m_hostKnownUserPasswordFlag = 0;
    uint8_t m_userPasswordFlag = 0;
    uint8_t m_option = 1;          // a further switch of the new-game page, stored and shown only
    uint8_t m_worldType = 0;       // 0 noise terrain, 1 flat
    uint8_t m_range = 8;           // in chunks
    uint16_t m_port = 16555;
    uint32_t m_maxPlayers = 8;
    Util::PasswordDigest m_joinPassword;
    Util::PasswordDigest m_hostKnownUserPassword;
    Util::PasswordDigest m_userPassword;
    uint64_t m_sortTime = 0;       // not stored
    std::u16string m_name;
    std::u16string m_seedText;
    std::u16string m_hostUserName;
    std::u16string m_dateText;     // not stored
    std::u16string m_folder;       // the worlds folder + the folder name; not stored

    friend bool operator==(const WorldEntry&, const WorldEntry&) = default;
};

class CGameWorldList : public IObject {
public:
    static constexpr uint16_t kVersion = 4;

    // Results of UpdateWorld.
    static constexpr int kUpdateDone = 0;
    static constexpr int kUpdateIncomplete = 2;
    static constexpr int kUpdateFailed = 5;

    // The worlds folder (ending with "/"); the game-data folder's "worlds/" unless a test names another.
    explicit CGameWorldList(std::u16string worldsDir = std::u16string());
    ~CGameWorldList() override = default;

    // Rebuilds the list from the world folders. The selection is cleared.
    bool Refresh();
    // Reads one world's information file and inserts it by date. Older versions are rewritten. A damaged file (empty,
    // cut short, grown, of no known version, or with fields no world has) is set aside and the world listed with what
    // could be read, in a new file; false when the world is not listed (no file, a file that cannot be read, or one
    // of a later version, which are left as they are). A world whose folder or information file cannot be written is
    // listed as it is read, nothing rewritten, and a notice line says it cannot be played.
    bool LoadWorldInfo(const std::u16string& infoPath, const Util::LocalDate& date);
    // The body of a version 2 or 3 record, after the version.
    bool ReadWorldInfoRecord(WorldEntry& entry, CByteReader& reader);
    // Writes the entry's information file into folder (empty: the worlds folder + the safe form of its name):
    // truncating the existing file when overwrite is set, else creating a new one. False when it was not written.
    bool SaveWorldInfo(const WorldEntry& entry, bool overwrite, const std::u16string& folder = std::u16string());
    // The listed world of the entry's name, or the one in that name's folder, after a Refresh; else the world is made
    // from the entry (folder and information file). None when it cannot be made, or when the folder holds an
    // information file the list could not take, which is not written over.
    WorldEntry* FindOrMake(const WorldEntry& made);
    // Applies an edit of the selected world: 0 done, 2 incomplete entry, 5 no selection or the folder move failed.
    int UpdateWorld(const WorldEntry& edited);

    // The folder a world of that name lives in.
    std::u16string FolderFor(const std::u16string& name) const;
    const std::u16string& WorldsDir() const { return m_worldsDir; }

    std::list<WorldEntry> m_entries;
    WorldEntry* m_selected = nullptr;

private:
    bool ReadVersion4(WorldEntry& entry, CByteReader& reader);
    // Completes what a damaged file gave: texts it lacks are rebuilt from the folder's name.
    static void RebuildDamagedEntry(WorldEntry& entry, std::span<const uint8_t> bytes);
    // A record read whole may still hold what no world has (an empty name or host name, a player limit or view
    // range of 0) or bytes after its last field: each is put right and named ("holds an empty name, ..."); an empty
    // text when there is none.
    static std::string DamagedFields(WorldEntry& entry, size_t bytesLeft);

    std::u16string m_worldsDir;
};

// "March 07, 2021 09:05".
std::u16string FormatWorldDate(const Util::LocalDate& date);

}  // namespace App
