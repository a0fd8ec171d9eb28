/*
 * Checks the name hashes against known 64-bit results and against hashes built by hand, one
 * HashStep per byte starting from kFnvOffsetBasis. The hand-built chains pin down how each kind of
 * key is widened into bytes, which the ASCII cases cannot show. The last test covers the version
 * text and the protocol word.
 */
#include <gtest/gtest.h>

#include "core/hash_name.h"
#include "core/version.h"

namespace {

TEST(HashName, GoldenValuesForEveryKindOfName)
{
    EXPECT_EQ(HashName(std::string_view("screen_quad_colored")), 0xe3a3aa4ed74ab18cull);
    EXPECT_EQ(HashName(std::string_view("")), kFnvOffsetBasis);
    EXPECT_EQ(HashName(std::u16string_view(u"")), kFnvOffsetBasis);
    // ASCII text hashes alike as bytes and as UTF-16 units.
    EXPECT_EQ(HashName(std::u16string_view(u"screen_quad_colored")), 0xe3a3aa4ed74ab18cull);
    // FNV-1a of the single byte 'a'.
    EXPECT_EQ(HashName(std::string_view("a")), 0xaf63dc4c8601ec8cull);
}

TEST(HashName, HighBytesAreSignExtendedInNarrowNamesAndChunkKeys)
{
    const uint64_t signExtended = HashStep(kFnvOffsetBasis, 0xFFFFFFFFFFFFFFE9ull);
    EXPECT_EQ(HashName(std::string_view("\xE9")), signExtended);
    EXPECT_NE(HashName(std::u16string_view(u"\u00E9")), signExtended);

    uint64_t expected = kFnvOffsetBasis;
    for (uint64_t byte : {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}) {
        expected = HashStep(expected, byte);
    }
    // The middle coordinate 0 gives four zero steps, then 2 gives the bytes 2, 0, 0, 0, lowest
    // first, so the 2 falls at i == 4.
    for (int i = 0; i < 8; ++i) {
        expected = HashStep(expected, i == 4 ? 2 : 0);
    }
    EXPECT_EQ(HashChunkKey({-1, 0, 2}), expected);
}

TEST(HashName, PlayerNamesHashTheUnsignedBytesOfTheirUtf16Text)
{
    uint64_t expected = kFnvOffsetBasis;
    for (uint64_t byte : {0xE9ull, 0x00ull, 0x41ull, 0x00ull}) {
        expected = HashStep(expected, byte);
    }
    EXPECT_EQ(HashNameUtf16Bytes(u"\u00E9A"), expected);
}

TEST(Version, ProgramVersionTextAndProtocolWord)
{
    EXPECT_EQ(App::VersionToString(kProgramVersion), u"0.4.2a");
    EXPECT_EQ(kProgramVersion.AsProtocolVersion(), kProtocolVersion);
    // The initializer is not in printing order: 1 and -3 are printed before the 10, and the letter
    // goes last.
    EXPECT_EQ(App::VersionToString({'b', 10, 1, -3}), u"1.-3.10b");
}

}  // namespace
