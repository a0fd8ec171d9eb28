#include "world/user_records.h"

#include <cstdio>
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
    return App::WriteSaveFile(filePath, writer.m_bytes);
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
        return WriteRecord(userFolder, filePath, record);
    }
    std::vector<uint8_t> bytes;
    const App::FileReadResult read = App::ReadSaveFile(filePath, 4096, bytes);
    App::CByteReader reader(bytes);
    uint16_t version = 0;
    UserRecord stored;
    const bool whole = read == App::FileReadResult::kOk && reader.U16(version) && version == kUserRecordVersion &&
                       reader.U8(stored.m_passwordFlag) && reader.Bytes(stored.m_salt, sizeof(stored.m_salt)) &&
                       reader.Digest(stored.m_credential);
    if (!whole) {
        // Rewriting it from what this player presents would hand the name to whoever joins first.
        if (read == App::FileReadResult::kUnreadable) {
            Util::FileNotice(filePath, "cannot be read", "the player's join is refused and the file left as it is");
        } else {
            App::SetAsideBadFile(filePath, "is damaged", "the player's join is refused");
        }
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
