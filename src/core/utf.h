#pragma once
// Text conversions between the game's wide text (UTF-16) and the UTF-8 its files and messages store.

#include <string>
#include <string_view>

namespace Util {

// Each 16-bit unit is taken as one code point (1 to 3 bytes), as the stored digests and string fields expect.
std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; 4-byte sequences become surrogate pairs, bytes that are not UTF-8 become U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
// The number of UTF-8 bytes WideToUtf8 makes of one unit.
size_t Utf8Length(char16_t unit);

}  // namespace Util
