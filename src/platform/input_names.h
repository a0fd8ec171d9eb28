#pragma once
// The display name of every input, by device kind and code, as the key-binding widgets show a binding.

#include <cstdint>
#include <string>

namespace App {

// Keys by virtual-key code (codes without a name read "0x" and two uppercase hexadecimal digits), mouse codes 0-10,
// pad codes 0-23; anything else an empty text.
std::u16string InputName(uint8_t deviceKind, uint16_t code);

}  // namespace App
