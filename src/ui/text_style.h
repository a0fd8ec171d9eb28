#pragma once
// How a string is placed and coloured: copied by value into a text batch before strings are added to it.

#include <cstdint>

namespace UI {

struct TextStyle {
    uint32_t hAlign = 0;  // 0 left, 1 centre, 2 right; other values leave the pen on the viewport's centre line
    uint32_t vAlign = 0;  // 0 top, 1 centre, 2 bottom; other values put the baseline on the centre line
    float size = 8.0f;    // pixels
    float scale = 1.0f;   // extra factor on the size
    float rotation = 0.0f;  // radians, about the pivot
    float offsetX = 0.0f;   // pixels inward from the anchored edge (centre: rightward)
    float offsetY = 0.0f;   // pixels inward from the anchored edge (centre: downward)
    float pivotX = 0.0f;    // fraction of the string's layout width, from its pen start
    float pivotY = 0.0f;    // fraction of the font's scaled maximum ascent, upward from the baseline
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};
static_assert(sizeof(TextStyle) == 52);

// The text materials of one family, kind 2k read-stencil and 2k + 1 plain of pair k.
enum TextMaterialKind : uint32_t {
    kTextSmallRStencil = 0,
    kTextSmall = 1,
    kTextDefaultRStencil = 2,
    kTextDefault = 3,
    kTextThinRStencil = 4,
    kTextThin = 5,
    kTextOutlinedSmallRStencil = 6,
    kTextOutlinedSmall = 7,
    kTextOutlinedRStencil = 8,
    kTextOutlined = 9,
    kTextLargeRStencil = 10,
    kTextLarge = 11,
    kTextOutlinedLargeRStencil = 12,
    kTextOutlinedLarge = 13,
    kTextMaterialKindCount = 14,
};

}  // namespace UI
