#pragma once
// The window icon: an .ico holding the logo at 16, 32 and 48 pixels as 32-bit bitmaps with their masks.

#include <cstdint>
#include <vector>

namespace Bake {

std::vector<uint8_t> WriteIcon();

}  // namespace Bake
