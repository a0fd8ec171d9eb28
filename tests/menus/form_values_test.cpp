/*
 * Feeds App::ParseInteger a table of texts and compares each result with the expected 64-bit
 * value. The table covers empty text, leading blanks, signs, trailing letters and numbers beyond
 * both limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "menus/form_values.h"

namespace {

TEST(FormValues, NumbersReadAsTypedUpToTheFirstOtherCharacterAndStopAtTheirLimits)
{
    const struct {
        std::u16string text;
        int64_t value;
    } cases[] = {
        {u"", 0},
        {u"16555", 16555},
        {u"  +42x7", 42},
        {u"-12", -12},
        {u"abc", 0},
        {u"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {u"9223372036854775808", std::numeric_limits<int64_t>::max()},
        {u"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {u"-99999999999999999999", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        // The texts are plain ASCII, so narrowing each character keeps them readable in a failure
        // message.
        EXPECT_EQ(App::ParseInteger(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    }
    // What the forms keep of them: a port's low 16 bits.
    EXPECT_EQ(static_cast<uint16_t>(App::ParseInteger(u"70000")), 4464);
}

}  // namespace
