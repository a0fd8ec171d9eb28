/*
 * Supplies the by-value vector arithmetic used by the collision tests, with no state of its own.
 * Vector results are built through Vec, so a nonzero w in an operand is dropped, and the dot
 * product and lengths ignore it as well.
 */
#pragma once
// Three-component arithmetic on the engine's 16-byte vectors (w is carried as 0).

#include <cmath>

#include "core/math_types.h"

namespace Physics {

using Math::Vector4;

inline Vector4 Vec(float x, float y, float z)
{
    return Vector4{x, y, z, 0.0f};
}
inline Vector4 operator+(const Vector4& a, const Vector4& b)
{
    return Vec(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector4 operator-(const Vector4& a, const Vector4& b)
{
    return Vec(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector4 operator-(const Vector4& a)
{
    return Vec(-a.x, -a.y, -a.z);
}
inline Vector4 operator*(const Vector4& a, float s)
{
    return Vec(a.x * s, a.y * s, a.z * s);
}
inline Vector4 operator*(float s, const Vector4& a)
{
    return a * s;
}
inline float Dot(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of operands sets the sign: x cross y gives +z, y cross x gives -z.
inline Vector4 Cross(const Vector4& a, const Vector4& b)
{
    return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector4 Mul(const Vector4& a, const Vector4& b)
{
    return Vec(a.x * b.x, a.y * b.y, a.z * b.z);
}
// Avoids the square root, so compare it with a squared radius.
inline float LengthSquared(const Vector4& a)
{
    return Dot(a, a);
}
inline float Length(const Vector4& a)
{
    return std::sqrt(Dot(a, a));
}
inline Vector4 FromArray(const float v[3])
{
    return Vec(v[0], v[1], v[2]);
}

}  // namespace Physics
