#pragma once
// The user records of a hosted world: for every player name that joined it, whether the player has a user password
// and a salted digest of it, in world folder + "/users/" + name + "/info". No password is stored or compared in
// clear: players present a digest, and the record keeps an MD5 of that digest's text with the record's salt.
//
// Names become folder names only when they stay inside the users folder. A known name with a password must prove
// it; only a session that proved it (or a name without a password) may set or clear one.

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "core/hash_name.h"
#include "core/md5.h"

namespace Multiverse {

// The 22 bytes a record file stores after its version.
struct UserRecord {
    uint8_t m_passwordFlag = 0;
    uint8_t m_salt[5] = {};
    Util::PasswordDigest m_credential;  // flag 1: the salted digest; flag 0: the bytes the player presented

    friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

inline constexpr uint16_t kUserRecordVersion = 0;
inline constexpr size_t kUserRecordFileBytes = 2 + 22;
inline constexpr size_t kMaxUserNameUnits = 64;

// A name may name a folder under "users/": not empty, at most 64 units, no control characters, no "/" or "\",
// no "..", not ".".
bool IsSafeUserName(const std::u16string& name);

// MD5 of (second word in lowercase hex, at least 8 digits; first word in lowercase hex; the five salt bytes).
Util::PasswordDigest SaltedDigest(const Util::PasswordDigest& credential, const uint8_t salt[5]);

class CUserInfo {
public:
    static constexpr int kAccepted = 0;
    static constexpr int kRefused = 1;
    static constexpr int kFileError = 2;

    // Checks a joining player against the world's record of the name (made from what the player presents when the
    // name is new) and applies a change of password: 0 accepted, 1 refused, 2 the record cannot be read or written
    // (an unsafe name included).
    int Authenticate(const std::u16string& name, uint8_t flag, const Util::PasswordDigest& credential,
                     uint8_t newFlag, const Util::PasswordDigest& newCredential);
    // Reads the stored record into record, or creates the file from record when there is none; false when the file
    // cannot be read or written, or is no record the game writes (all zeros, a flag past 1, a salt outside the
    // printable characters, another size or version): such a file is set aside, and while a damaged record is kept
    // beside, no record is made for the name, so no join under it succeeds until the host's owner removes the copy.
    bool LoadRecord(UserRecord& record);
    // Writes the record of this user's name; false without a current world or an unsafe name.
    bool Save(UserRecord& record);

    UserRecord m_record;
    std::u16string m_name;
};

// Writes a record file, making the users and user folders first; draws the salt when the file is new and stores the
// salted digest when the flag is 1. The caller's record is updated in place.
bool WriteRecord(const std::u16string& userFolder, const std::u16string& filePath, UserRecord& record);

struct UserNameHash {
    size_t operator()(const std::u16string& name) const { return static_cast<size_t>(HashNameUtf16Bytes(name)); }
};

// The user registry: player name to user info. The lock is held exclusively while a visit runs, so the whole check
// of one joining player, file work included, is serialised against every other.
class CUserRegistry {
public:
    // Calls fn on the name's entry, inserting an empty one first when there is none; false when another thread
    // inserted the name between the look-up and the insert (fn is not called then).
    bool FindOrCreateUser(const std::u16string& name, const std::function<void(CUserInfo&)>& fn);
    // A player who left: the record lives on in its file, which every join reads again, so the entry goes (players
    // joining under ever new names would otherwise leave one each).
    void Forget(const std::u16string& name);
    size_t Size() const;

private:
    mutable std::shared_mutex m_lock;
    std::unordered_map<std::u16string, CUserInfo, UserNameHash> m_users;
};

}  // namespace Multiverse
