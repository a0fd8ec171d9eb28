#pragma once
// What the menus' forms make of their fields' texts: numbers as the player typed them, and whether a name may be
// stored at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Util {
struct PasswordDigest;
}

namespace App {

// A signed decimal number: leading blanks, an optional sign, then digits up to the first other character; no
// digits give 0 and a number past the 64-bit range stops at its limit.
int64_t ParseInteger(std::u16string_view text);

// A number as a form shows it.
std::u16string DecimalText(uint64_t value);

// A password field's flag and digest: none for an empty field.
void TakePassword(std::u16string_view text, uint8_t& flag, Util::PasswordDigest& digest);

// A name of at most maxLength units that is not empty and holds no control character.
bool IsAcceptableName(std::u16string_view name, size_t maxLength);

}  // namespace App
