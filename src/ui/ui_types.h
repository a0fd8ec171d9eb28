#pragma once
// The small records every widget shares: points, rectangles in pointer space, and the per-state style entry.
//
// Two spaces meet in the toolkit. Drawing space is pixels with the origin at the viewport's centre, x right and y up;
// text, sprites and frames are placed there. Pointer space is back-buffer pixels with the origin at the top-left and
// y down, as the input device reports the pointer; hit, clip and frame rectangles live there.

#include <cstdint>

namespace UI {

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};

// {x, y, width, height}; in pointer space unless a caller says otherwise.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    // Edges included.
    bool Contains(Point2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
};

// One entry of a widget's style table, indexed by state and part: applied when a part's state changes.
struct StateStyle {
    float scale = 1.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};
static_assert(sizeof(StateStyle) == 20);

// Widget states, one per part of a widget.
enum WidgetState : int32_t {
    kStateUnapplied = -1,  // the last applied state after Reset, so the first draw applies its style
    kStateDisabled = 0,
    kStateIdle = 1,
    kStateHovered = 2,
    kStatePressed = 3,  // a data box: selected
    kStateLatched = 4,  // a latched button, a text field being edited, a key-binding cell waiting for input
};

// Alignment codes of text, sprites and frames.
enum Align : uint32_t { kAlignStart = 0, kAlignCentre = 1, kAlignEnd = 2 };

// A grey style entry: scale, then r = g = b = grey, alpha 1.
constexpr StateStyle Grey(float scale, float grey)
{
    return StateStyle{scale, grey, grey, grey, 1.0f};
}

}  // namespace UI
