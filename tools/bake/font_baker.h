#pragma once
// Rasterises a font into the game's ".ufa" file: glyphs 32 to 126 and the substitute glyph 26 as a signed-distance
// atlas (0.5 on the outline, rising inside), which the soft-edge and outline thresholds of the text shaders expect.

#include <cstdint>
#include <string>
#include <vector>

namespace Bake {

// The toolkit scales a glyph by (text size / the header's pixel size), and its layout (check boxes and slider knobs
// centred on rows one caption tall, rows 5 to 7.5 px apart, the caret the row less 5 px, two vitals lines 35 px
// apart) fits text whose em is three times its size: a size-8 caption of Iceland is then a 27-px line, a slider's
// 32.5-px knob just fills a row and its gap and the two vitals lines keep 8 px between them; twice the size leaves
// knobs and boxes reaching into their neighbours' rows, four times sets the vitals lines over each other. So the
// glyph records are drawn at an em three times the pixel size the header names.
inline constexpr uint32_t kFontPixelSize = 16;
inline constexpr uint32_t kFontEmPixels = 7 * kFontPixelSize / 2;
// The distance field's reach around each glyph: an eighth of the em, the spread the text shaders' edges expect.
inline constexpr uint32_t kFontPaddingPixels = kFontEmPixels / 8;

// False with the reason when FreeType cannot read the font.
bool BakeFont(const std::string& fontPath, std::vector<uint8_t>& ufa, std::string* pError);

}  // namespace Bake
