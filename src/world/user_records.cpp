#include "world/user_records.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <vector>

#include "gameinfo/save_file_io.h"
#include "core/debug_log.h"
#include "core/random.h"
#include "core/utf.h"
#include "util/file_posix.h"
#include "util/file_notice.h"
#include "util/file_system.h"
#include "util/save_paths.h"
#include "world/played_world.h"

namespace Multiverse {

namespace {

std::u16string UsersFolder()
{
    return GetPlayedWorld().GetFolder() + std::u16string(Util::kUsersSuffix);
}

std::string Hex(uint64_t value, int minimumDigits)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%0*llx", minimumDigits, static_cast<unsigned long long>(value));
    return text;
}

// Why the bytes of a record file are no record the game writes, or an empty text when they are one (stored then
// holds it). The game writes 24 bytes of version 0, a flag of 0 or 1 and a salt of five characters 32 to 126; a file
// of zeros above all would read as a name without a password.
std::string RecordDamage(std::span<const uint8_t> bytes, UserRecord& stored)
{
    if (App::IsAllZeros(bytes)) {
        return "is all zeros";
    }
    App::CByteReader reader(bytes);
    uint16_t version = 0;
    if (!reader.U16(version)) {
        return "is cut short";
    }
    if (version != kUserRecordVersion) {
        return "has the unknown version " + std::to_string(version);
    }
    if (!reader.U8(stored.m_passwordFlag) || !reader.Bytes(stored.m_salt, sizeof(stored.m_salt)) ||
        !reader.Digest(stored.m_credential)) {
        return "is cut short";
    }
    if (!reader.AtEnd()) {
        return "holds " + std::to_string(reader.Remaining()) + " bytes past the end of its record";
    }
    const bool printableSalt = std::all_of(std::begin(stored.m_salt), std::end(stored.m_salt),
                                           [](uint8_t byte) { return byte >= 32 && byte <= 126; });
    if (stored.m_passwordFlag > 1 || !printableSalt) {
        return "holds a password flag or salt that no record is written with";
    }
    return std::string();
}

// The name of a damaged record kept beside the record file ("info.bad", "info.bad1" ...), or an empty text.
std::string DamagedRecordBeside(const std::u16string& filePath)
{
    const std::filesystem::path path(Util::WideToUtf8(filePath));
    const std::string prefix = path.filename().string() + ".bad";
    std::error_code error;
    for (std::filesystem::directory_iterator it(path.parent_path(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                                                    name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return name;
        }
    }
    return std::string();
}

}  // namespace

bool IsSafeUserName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxUserNameUnits || name == u"." ||
        name.find(u"..") != std::u16string::npos) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 32 || unit == 127 || unit == u'/' || unit == u'\\') {
            return false;
        }
    }
    return true;
}

Util::PasswordDigest SaltedDigest(const Util::PasswordDigest& credential, const uint8_t salt[5])
{
    std::string text = Hex(credential.m_second, 8) + Hex(credential.m_first, 1);
    text.append(reinterpret_cast<const char*>(salt), 5);
    Util::CMd5 md5;
    md5.Update(text.data(), static_cast<uint32_t>(text.size()));
    md5.Final();
    return Util::PasswordDigest::FromDigest(md5.Digest());
}

bool WriteRecord(const std::u16string& userFolder, const std::u16string& filePath, UserRecord& record)
{
    if (!Util::EnsureFolder(UsersFolder()) || !Util::EnsureFolder(userFolder)) {
        Util::FileNotice(userFolder, "cannot be made", "the player's record is not written and the join refused");
        return false;
    }
    if (!Util::IsSaveFilePresent(filePath)) {
        uint64_t v = Math::RandomU64Star();
        for (uint8_t& byte : record.m_salt) {
            byte = static_cast<uint8_t>(32 + v % 95);
            v >>= 7;
        }
    }
    if (record.m_passwordFlag == 1) {
        record.m_credential = SaltedDigest(record.m_credential, record.m_salt);
    }
    App::CByteWriter writer;
    writer.U16(kUserRecordVersion);
    writer.U8(record.m_passwordFlag);
    writer.Bytes(record.m_salt, sizeof(record.m_salt));
    writer.Digest(record.m_credential);
    // Checked on the host's network thread: a record that cannot be written refuses the join, not the host.
    return App::WriteSaveFile(filePath, writer.m_bytes, Util::OpenFailure::kRefuse);
}

bool CUserInfo::LoadRecord(UserRecord& record)
{
    if (!IsSafeUserName(m_name)) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Player name refused as a folder name: %s",
                 Util::WideToUtf8(m_name).c_str());
        return false;
    }
    const std::u16string userFolder = UsersFolder() + m_name;
    const std::u16string filePath = userFolder + std::u16string(Util::kInfoSuffix);
    if (!Util::IsFolderPresent(userFolder) || !Util::IsSaveFilePresent(filePath)) {
        // A damaged record kept beside still speaks for the name: a record made anew from this join would hand the
        // name, and the player's files with it, to whoever joins first.
        if (const std::string kept = DamagedRecordBeside(filePath); !kept.empty()) {
            Util::FileNotice(filePath, "is missing while the damaged record " + kept + " is kept beside it",
                             "the player's join is refused until the host's owner removes that copy");
            return false;
        }
        return WriteRecord(userFolder, filePath, record);
    }
    std::vector<uint8_t> bytes;
    const App::FileReadResult read = App::ReadSaveFile(filePath, 4096, bytes, Util::OpenFailure::kRefuse);
    if (read == App::FileReadResult::kUnreadable) {
        Util::FileNotice(filePath, "cannot be read", "the player's join is refused and the file left as it is");
        return false;
    }
    UserRecord stored;
    const std::string damage =
        read == App::FileReadResult::kTooLarge ? "is far too large to be a user record" : RecordDamage(bytes, stored);
    if (!damage.empty()) {
        // Rewriting it from what this player presents would hand the name to whoever joins first; so would a
        // later join once it is set aside (see above).
        App::SetAsideBadFile(filePath, damage,
                             "the player's join is refused, as is every later one under this name until the host's "
                             "owner removes that copy");
        return false;
    }
    record = stored;
    return true;
}

int CUserInfo::Authenticate(const std::u16string& name, uint8_t flag, const Util::PasswordDigest& credential,
                            uint8_t newFlag, const Util::PasswordDigest& newCredential)
{
    m_name = name;
    UserRecord record;
    record.m_passwordFlag = flag;
    record.m_credential = credential;
    if (!LoadRecord(record)) {
        return kFileError;
    }
    // A name with a password must present it: the "no password" flag does not skip the comparison.
    if (record.m_passwordFlag == 1 || flag == 1) {
        if (flag != record.m_passwordFlag || SaltedDigest(credential, record.m_salt) != record.m_credential) {
            return kRefused;
        }
    }
    if (newFlag == flag && newCredential == credential) {
        m_record.m_passwordFlag = flag;
        std::copy(std::begin(record.m_salt), std::end(record.m_salt), std::begin(m_record.m_salt));
        m_record.m_credential = credential;
        return kAccepted;
    }
    // Reaching here the session proved the stored password, or the name has none: only then may it change.
    UserRecord changed;
    changed.m_passwordFlag = newFlag;
    std::copy(std::begin(record.m_salt), std::end(record.m_salt), std::begin(changed.m_salt));
    changed.m_credential = newCredential;
    m_record = changed;
    const std::u16string userFolder = UsersFolder() + m_name;
    return WriteRecord(userFolder, userFolder + std::u16string(Util::kInfoSuffix), changed) ? kAccepted
                                                                                           : kFileError;
}

bool CUserInfo::Save(UserRecord& record)
{
    if (GetPlayedWorld().GetFolder().empty() || !IsSafeUserName(m_name)) {
        return false;
    }
    const std::u16string userFolder = UsersFolder() + m_name;
    return WriteRecord(userFolder, userFolder + std::u16string(Util::kInfoSuffix), record);
}

bool CUserRegistry::FindOrCreateUser(const std::u16string& name, const std::function<void(CUserInfo&)>& fn)
{
    const std::u16string key = name;
    {
        std::unique_lock lock(m_lock);
        auto found = m_users.find(key);
        if (found != m_users.end()) {
            fn(found->second);
            return true;
        }
    }
    CUserInfo created;
    std::unique_lock lock(m_lock);
    auto [entry, inserted] = m_users.try_emplace(key, std::move(created));
    if (!inserted) {
        return false;
    }
    fn(entry->second);
    return true;
}

void CUserRegistry::Forget(const std::u16string& name)
{
    std::unique_lock lock(m_lock);
    m_users.erase(name);
}

size_t CUserRegistry::Size() const
{
    std::shared_lock lock(m_lock);
    return m_users.size();
}

}  // namespace Multiverse
