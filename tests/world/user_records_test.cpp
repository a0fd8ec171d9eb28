#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/utf.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"
#include "world/played_world.h"
#include "world/user_records.h"

namespace {

using TestFiles::ReadBytes;

using namespace Multiverse;
using Util::PasswordDigest;

struct UserFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    std::filesystem::path users;
    const PasswordDigest secret{0x1111222233334444ull, 0x5555666677778888ull};
    const PasswordDigest other{1, 2};

    void SetUp() override
    {
        std::filesystem::create_directories(folder.Path() / "world");
        GetPlayedWorld().SetFolder(folder.WidePath() + u"world");
        users = folder.Path() / "world" / "users";
    }
    void TearDown() override { GetPlayedWorld().SetFolder(u""); }

    int Join(const std::u16string& name, uint8_t flag, const PasswordDigest& credential, uint8_t newFlag,
             const PasswordDigest& newCredential)
    {
        CUserInfo user;
        return user.Authenticate(name, flag, credential, newFlag, newCredential);
    }
    int Join(const std::u16string& name, uint8_t flag, const PasswordDigest& credential)
    {
        return Join(name, flag, credential, flag, credential);
    }
};

TEST(UserRecords, SaltedDigestHashesTheHexTextOfTheDigestAndTheSalt)
{
    const uint8_t salt[5] = {'a', 'b', 'c', '~', ' '};
    const PasswordDigest credential{0x00000000000000ABull, 0x0000000000001234ull};
    // Second word padded to 8 digits, first word without leading zeros.
    const std::string text = std::string("00001234") + "ab" + "abc~ ";
    Util::CMd5 md5;
    md5.Update(text.data(), static_cast<uint32_t>(text.size()));
    md5.Final();
    EXPECT_EQ(SaltedDigest(credential, salt), PasswordDigest::FromDigest(md5.Digest()));
    EXPECT_NE(SaltedDigest(credential, salt), SaltedDigest(PasswordDigest{0xAB, 0x1235}, salt));
}

TEST(UserRecords, NamesMustStayInsideTheUsersFolder)
{
    for (const char16_t* good : {u"Pilot", u"a.b", u"Ünïcode name", u"x"}) {
        EXPECT_TRUE(IsSafeUserName(good)) << Util::WideToUtf8(good);
    }
    const std::u16string tooLong(kMaxUserNameUnits + 1, u'a');
    for (const std::u16string& bad : {std::u16string(), std::u16string(u"."), std::u16string(u".."),
                                      std::u16string(u"../world"), std::u16string(u"a/b"), std::u16string(u"a\\b"),
                                      std::u16string(u"tab\tname"), std::u16string(u"nul\0x", 5), tooLong,
                                      std::u16string(u"x..y")}) {
        EXPECT_FALSE(IsSafeUserName(bad));
    }
}

TEST_F(UserFixture, FirstJoinCreatesTheRecordAndLaterJoinsMustMatchIt)
{
    EXPECT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
    const std::vector<uint8_t> file = ReadBytes(users / "Pilot" / "info");
    ASSERT_EQ(file.size(), kUserRecordFileBytes);
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[1], 0);
    EXPECT_EQ(file[2], 1);
    for (int i = 3; i < 8; ++i) {
        EXPECT_GE(file[i], 32);
        EXPECT_LE(file[i], 126);
    }
    // The stored credential is the salted digest, never the presented one.
    uint8_t presented[16];
    secret.Write(presented);
    EXPECT_FALSE(std::equal(presented, presented + 16, file.begin() + 8));
    EXPECT_EQ(PasswordDigest::Read(&file[8]), SaltedDigest(secret, &file[3]));

    EXPECT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
    EXPECT_EQ(Join(u"Pilot", 1, other), CUserInfo::kRefused);
    EXPECT_EQ(ReadBytes(users / "Pilot" / "info"), file);
}

// The "no password" flag does not skip the check of a name that has a password, and a session that did not prove
// the password cannot set a new one.
TEST_F(UserFixture, NoPasswordFlagNeverBypassesAStoredPassword)
{
    ASSERT_EQ(Join(u"Owner", 1, secret), CUserInfo::kAccepted);
    const std::vector<uint8_t> file = ReadBytes(users / "Owner" / "info");
    EXPECT_EQ(Join(u"Owner", 0, PasswordDigest{}), CUserInfo::kRefused);
    EXPECT_EQ(Join(u"Owner", 0, PasswordDigest{}, 1, other), CUserInfo::kRefused);
    EXPECT_EQ(Join(u"Owner", 1, other, 1, other), CUserInfo::kRefused);
    EXPECT_EQ(Join(u"Owner", 1, other, 0, PasswordDigest{}), CUserInfo::kRefused);
    EXPECT_EQ(ReadBytes(users / "Owner" / "info"), file);
}

TEST_F(UserFixture, ProvenSessionChangesOrClearsThePasswordKeepingTheSalt)
{
    ASSERT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
    const std::vector<uint8_t> before = ReadBytes(users / "Pilot" / "info");

    EXPECT_EQ(Join(u"Pilot", 1, secret, 1, other), CUserInfo::kAccepted);
    std::vector<uint8_t> after = ReadBytes(users / "Pilot" / "info");
    EXPECT_TRUE(std::equal(before.begin() + 3, before.begin() + 8, after.begin() + 3));
    EXPECT_EQ(PasswordDigest::Read(&after[8]), SaltedDigest(other, &after[3]));
    EXPECT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kRefused);
    EXPECT_EQ(Join(u"Pilot", 1, other), CUserInfo::kAccepted);

    // Clearing: flag 0 and the new bytes stored as presented.
    const PasswordDigest plain{7, 9};
    EXPECT_EQ(Join(u"Pilot", 1, other, 0, plain), CUserInfo::kAccepted);
    after = ReadBytes(users / "Pilot" / "info");
    EXPECT_EQ(after[2], 0);
    EXPECT_EQ(PasswordDigest::Read(&after[8]), plain);
    EXPECT_TRUE(std::equal(before.begin() + 3, before.begin() + 8, after.begin() + 3));

    // A name without a password: flag 0 joins whatever it presents; a flag of 1 does not match the record.
    EXPECT_EQ(Join(u"Pilot", 0, PasswordDigest{3, 3}), CUserInfo::kAccepted);
    EXPECT_EQ(Join(u"Pilot", 1, plain), CUserInfo::kRefused);
}

TEST_F(UserFixture, UnsafeNamesAreRefusedWithoutTouchingTheDisk)
{
    EXPECT_EQ(Join(u"../../escape", 0, PasswordDigest{}), CUserInfo::kFileError);
    EXPECT_EQ(Join(u"", 0, PasswordDigest{}), CUserInfo::kFileError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "escape"));
    EXPECT_FALSE(std::filesystem::exists(users));
}

// A file that is no record the game writes is refused and set aside, and the name stays refused while the copy is
// there: made anew from a join, a record of zeros or any damaged one would hand the name (and the player's files) to
// whoever joins first, with a password of that player's choosing or none.
TEST_F(UserFixture, DamagedRecordRefusesEveryJoinUnderTheNameUntilItsCopyIsRemoved)
{
    ASSERT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
    const std::filesystem::path path = users / "Pilot" / "info";
    const std::vector<uint8_t> good = ReadBytes(path);
    const auto changed = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> grown = good;
    grown.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    const Case cases[] = {
        {"empty", {}, "is cut short"},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), "is cut short"},
        {"a version and a flag", {0, 0, 1}, "is cut short"},
        {"version 1", changed(0, 1), "has the unknown version 1"},
        {"zeroed", std::vector<uint8_t>(kUserRecordFileBytes, 0), "is all zeros"},
        {"a flag of 2", changed(2, 2), "holds a password flag or salt that no record is written with"},
        {"a salt byte of 0", changed(5, 0), "holds a password flag or salt that no record is written with"},
        {"a salt byte of 127", changed(7, 127), "holds a password flag or salt that no record is written with"},
        {"grown", grown, "holds 1 bytes past the end of its record"},
        {"far too large", std::vector<uint8_t>(5000, 'x'), "is far too large to be a user record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFiles::WriteBytes(path, c.bytes);
        std::filesystem::remove(path.string() + ".bad");
        TestSupport::CNoticeLines notices;
        EXPECT_EQ(Join(u"Pilot", 0, other, 1, other), CUserInfo::kFileError);
        EXPECT_EQ(notices.Count({"Pilot/info: ", c.line, "kept as info.bad, the player's join is refused"}), 1u);
        EXPECT_EQ(ReadBytes(path.string() + ".bad"), c.bytes);
        // The next join under the name, whatever it presents, is refused as well and makes no record.
        EXPECT_EQ(Join(u"Pilot", 0, PasswordDigest{}), CUserInfo::kFileError);
        EXPECT_EQ(Join(u"Pilot", 1, other), CUserInfo::kFileError);
        EXPECT_EQ(notices.Count({"Pilot/info: is missing while the damaged record info.bad is kept beside it"}), 2u);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Once the host's owner removes the copy, the name is new again.
    std::filesystem::remove(path.string() + ".bad");
    EXPECT_EQ(Join(u"Pilot", 1, other), CUserInfo::kAccepted);
    EXPECT_EQ(Join(u"Pilot", 0, PasswordDigest{}), CUserInfo::kRefused);
}

// A record file that cannot be written refuses the change of password that would write it, not the whole host.
TEST_F(UserFixture, ARecordThatCannotBeWrittenRefusesTheChangeOfPassword)
{
    ASSERT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
    const std::filesystem::path path = users / "Pilot" / "info";
    const std::vector<uint8_t> good = ReadBytes(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_EQ(Join(u"Pilot", 1, secret, 1, other), CUserInfo::kFileError);
    EXPECT_EQ(ReadBytes(path), good);
    EXPECT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
}

TEST_F(UserFixture, SaveWritesTheUsersRecordAndNeedsAWorld)
{
    CUserInfo user;
    ASSERT_EQ(user.Authenticate(u"Pilot", 1, secret, 1, secret), CUserInfo::kAccepted);
    EXPECT_EQ(user.m_record.m_credential, secret);  // in memory the presented digest, as the join gave it
    UserRecord record = user.m_record;
    EXPECT_TRUE(user.Save(record));
    EXPECT_EQ(Join(u"Pilot", 1, secret), CUserInfo::kAccepted);
    GetPlayedWorld().SetFolder(u"");
    EXPECT_FALSE(user.Save(record));
}

TEST(UserRegistry, FindsOrCreatesOneEntryPerNameAndForgetsAUserWhoLeft)
{
    CUserRegistry registry;
    int calls = 0;
    const std::u16string name = u"A";
    EXPECT_TRUE(registry.FindOrCreateUser(name, [&](CUserInfo& user) {
        ++calls;
        user.m_name = name;
    }));
    EXPECT_TRUE(registry.FindOrCreateUser(u"A", [&](CUserInfo& user) {
        ++calls;
        EXPECT_EQ(user.m_name, u"A");
    }));
    EXPECT_TRUE(registry.FindOrCreateUser(u"B", [&](CUserInfo&) { ++calls; }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(registry.Size(), 2u);
    // A user who left is forgotten; the next join makes the entry again.
    registry.Forget(u"A");
    registry.Forget(u"C");
    EXPECT_EQ(registry.Size(), 1u);
    EXPECT_TRUE(registry.FindOrCreateUser(u"A", [&](CUserInfo& user) { EXPECT_TRUE(user.m_name.empty()); }));
    EXPECT_EQ(registry.Size(), 2u);
}

}  // namespace
