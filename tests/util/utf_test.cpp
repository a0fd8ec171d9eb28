#include <gtest/gtest.h>

#include "core/utf.h"

namespace {

TEST(Utf, EachUnitIsOneCodePointOfOneToThreeBytes)
{
    EXPECT_EQ(Util::WideToUtf8(u"A\u00E9\u20AC"), "A\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Util::Utf8ToWide("A\xC3\xA9\xE2\x82\xAC"), u"A\u00E9\u20AC");
}

TEST(Utf, FourByteSequencesBecomeSurrogatePairsAndBadBytesAreReplaced)
{
    EXPECT_EQ(Util::Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(Util::Utf8ToWide("a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(Util::Utf8ToWide("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short at the end
    // A lone surrogate written unit by unit reads back as itself.
    EXPECT_EQ(Util::Utf8ToWide(Util::WideToUtf8(u"\xD83D")), u"\xD83D");
}

}  // namespace
