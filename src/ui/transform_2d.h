#pragma once
// The 2 × 3 affine transform of glyph and sprite instances, with row vectors: (x, y) maps to
// (x·a + y·c + tx, x·b + y·d + ty). Glyph placement composes scale, translation, rotation and translation with
// Concatenate, in that order, so the floats come out the same way every time.

#include <cmath>

#include "ui/ui_types.h"

namespace UI {

struct Transform2D {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static Transform2D Scale(float sx, float sy) { return {sx, 0.0f, 0.0f, sy, 0.0f, 0.0f}; }
    static Transform2D Translation(float x, float y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }
    // Turns by theta radians: (x, y) → (x·cos θ + y·sin θ, −x·sin θ + y·cos θ).
    static Transform2D Rotation(float theta)
    {
        const float cosine = std::cos(theta);
        const float sine = std::sin(theta);
        return {cosine, -sine, sine, cosine, 0.0f, 0.0f};
    }

    // This transform followed by the other one; returns this.
    Transform2D& Concatenate(const Transform2D& o)
    {
        const Transform2D m = *this;
        a = m.a * o.a + m.b * o.c;
        b = m.a * o.b + m.b * o.d;
        c = m.c * o.a + m.d * o.c;
        d = m.c * o.b + m.d * o.d;
        tx = m.tx * o.a + m.ty * o.c + o.tx;
        ty = m.tx * o.b + m.ty * o.d + o.ty;
        return *this;
    }

    Point2 Apply(Point2 p) const { return {p.x * a + p.y * c + tx, p.x * b + p.y * d + ty}; }
};
static_assert(sizeof(Transform2D) == 24);

}  // namespace UI
