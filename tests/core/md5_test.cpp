/*
 * Checks the MD5 class against published digests, through both ways of feeding it: Update calls
 * closed by Final, and a constructor that takes UTF-16 text and leaves a finished digest. Digests
 * are compared as lowercase hex so that a failure can be read. The last test covers the password
 * digest, which keeps the same sixteen bytes as two integers in reversed order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/md5.h"

namespace {

std::string Hex(const std::array<uint8_t, 16>& digest)
{
    std::string text;
    char pair[3];
    for (uint8_t byte : digest) {
        // Two padded digits keep leading zeros, so 0x0c becomes "0c" and not "c"; with the
        // terminator that fills the three chars of pair.
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        text += pair;
    }
    return text;
}

std::string DigestOfBytes(const std::string& bytes)
{
    Util::CMd5 md5;
    md5.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    md5.Final();
    return Hex(md5.Digest());
}

TEST(Md5, Rfc1321TestSuite)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(DigestOfBytes(text), digest) << text;
        const std::string narrow(text);
        // Copying char by char widens each one to a UTF-16 unit, which is correct only because the
        // test texts are ASCII.
        EXPECT_EQ(Hex(Util::CMd5(std::u16string(narrow.begin(), narrow.end())).Digest()), digest) << text;
    }
}

TEST(Md5, FeedingInPiecesGivesTheSameDigest)
{
    const std::string text(200, 'x');
    Util::CMd5 md5;
    // Pieces of seven do not divide MD5's 64-byte block: the tenth piece covers bytes 63 to 69 and
    // straddles the first boundary. The last piece has only 4 bytes, as 28 * 7 = 196.
    for (size_t at = 0; at < text.size(); at += 7) {
        md5.Update(text.data() + at, static_cast<uint32_t>(std::min<size_t>(7, text.size() - at)));
    }
    md5.Final();
    EXPECT_EQ(Hex(md5.Digest()), DigestOfBytes(text));
}

TEST(Md5, WideTextEntersAsUtf8AndFinalIsIdempotent)
{
    Util::CMd5 wide(u"\u00E9");
    EXPECT_EQ(Hex(wide.Digest()), DigestOfBytes("\xC3\xA9"));
    const auto before = wide.Digest();
    wide.Final();
    EXPECT_EQ(wide.Digest(), before);
}

TEST(Md5, PasswordDigestHoldsTheDigestInReversedByteOrder)
{
    // d41d8cd98f00b204 e9800998ecf8427e
    const Util::PasswordDigest empty = Util::PasswordDigest::FromPassword(u"");
    // m_first takes the second half of the digest and m_second the first half.
    EXPECT_EQ(empty.m_first, 0xe9800998ecf8427eull);
    EXPECT_EQ(empty.m_second, 0xd41d8cd98f00b204ull);

    uint8_t stored[16];
    empty.Write(stored);
    const auto digest = Util::CMd5(u"").Digest();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(stored[i], digest[15 - i]) << i;
    }
    EXPECT_EQ(Util::PasswordDigest::Read(stored), empty);
}

}  // namespace
