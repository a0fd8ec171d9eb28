#pragma once
// The servers the player has saved for the join-game page, kept in the game-data folder's "serverlist" file.
// Main thread only.

#include <cstdint>
#include <list>
#include <string>

#include "core/md5.h"

namespace App {

struct ServerEntry {
    uint8_t m_joinPasswordFlag = 0;
    uint8_t m_hostKnownUserPasswordFlag = 0;  // the user-password flag as the host last accepted it
    uint8_t m_userPasswordFlag = 0;
    uint16_t m_port = 16555;
    Util::PasswordDigest m_joinPassword;
    Util::PasswordDigest m_hostKnownUserPassword;
    Util::PasswordDigest m_userPassword;
    std::u16string m_name;
    std::u16string m_address;
    std::u16string m_userName;

    friend bool operator==(const ServerEntry&, const ServerEntry&) = default;
};

// Not an engine object: its Load answers whether the list was read, which the phase of the same name cannot.
class CGameServerList {
public:
    static constexpr uint16_t kVersion = 1;

    // The list's file; the game-data folder's "serverlist" unless a test names another.
    explicit CGameServerList(std::u16string path = std::u16string());

    // Reads the file into the list. A missing file becomes an empty file, an empty file changes nothing, a version-0
    // file is migrated and rewritten. A file that is cut short or corrupt is refused: the list keeps what it holds
    // and the file is set aside, so the next save does not write over what could not be read. A later version's
    // file is not read, and kept beside as "serverlist.v<version>" by the next save.
    bool Load();
    // Writes the whole list; false (and a notice line) when the file could not be written, the program going on.
    bool Save();
    // Exactly count entries: removes from the end or appends default entries.
    void Resize(size_t count);

    std::list<ServerEntry> m_entries;
    ServerEntry* m_selected = nullptr;

private:
    bool ParseVersion1(class CByteReader& reader, std::list<ServerEntry>& entries);
    bool ParseVersion0(class CByteReader& reader, std::list<ServerEntry>& entries);
    void TakeOver(std::list<ServerEntry>& loaded);

    std::u16string m_path;
    uint16_t m_newerVersion = 0;  // the version of a later list file that Load left alone; 0 when there is none
};

}  // namespace App
