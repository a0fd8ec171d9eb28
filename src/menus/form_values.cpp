/*
 * Converts between the text of form fields and the values behind them: integers read and written
 * in decimal, passwords turned into a flag and digest, and names accepted or refused. The
 * functions share no state and report no errors.
 */
#include "menus/form_values.h"

#include <limits>

#include "core/md5.h"

namespace App {

int64_t ParseInteger(std::u16string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // Accumulated as a negative number, whose range reaches one further.
    int64_t value = 0;
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        const int64_t digit = text[at] - u'0';
        // Tests before multiplying, so the step below cannot overflow. With value at
        // -922337203685477580, a digit 8 passes and lands exactly on kLowest, while a 9 stops
        // here.
        if (value < (kLowest + digit) / 10) {
            return negative ? kLowest : std::numeric_limits<int64_t>::max();
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // Negating kLowest would overflow, so a positive 9223372036854775808 becomes the largest
    // value, one less.
    return value == kLowest ? std::numeric_limits<int64_t>::max() : -value;
}

std::u16string DecimalText(uint64_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

void TakePassword(std::u16string_view text, uint8_t& flag, Util::PasswordDigest& digest)
{
    flag = text.empty() ? 0 : 1;
    digest = text.empty() ? Util::PasswordDigest{} : Util::PasswordDigest::FromPassword(text);
}

bool IsAcceptableName(std::u16string_view name, size_t maxLength)
{
    if (name.empty() || name.size() > maxLength) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            return false;
        }
    }
    return true;
}

}  // namespace App
