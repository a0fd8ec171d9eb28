#pragma once
// Rasterises a font into the game's ".ufa" file: glyphs 32 to 126 and the substitute glyph 26 as a signed-distance
// atlas (0.5 on the outline, rising inside), which the soft-edge and outline thresholds of the text shaders expect.

#include <cstdint>
#include <string>
#include <vector>

namespace Bake {

inline constexpr uint32_t kFontPixelSize = 32;
inline constexpr uint32_t kFontPaddingPixels = 4;  // the distance field's reach around each glyph

// False with the reason when FreeType cannot read the font.
bool BakeFont(const std::string& fontPath, std::vector<uint8_t>& ufa, std::string* pError);

}  // namespace Bake
