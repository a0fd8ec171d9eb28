#pragma once
// The small maths kit every engine object uses: 16-byte vectors, quaternions, row-major 4 x 4 matrices used with
// column vectors (p' = M * p, translation in the last column), and the integer chunk key.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace Math {

struct alignas(16) Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    friend constexpr bool operator==(const Vector4&, const Vector4&) = default;
};

// (x, y, z, w), composed by the Hamilton product.
using Quaternion = Vector4;

struct alignas(16) Matrix4 {
    float m[4][4] = {};
    friend constexpr bool operator==(const Matrix4&, const Matrix4&) = default;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Three signed 32-bit integers: a chunk key or a block position.
struct VectorInt3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend constexpr bool operator==(const VectorInt3&, const VectorInt3&) = default;
};
static_assert(sizeof(VectorInt3) == 12);

constexpr Matrix4 MakeIdentity()
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        r.m[i][i] = 1.0f;
    }
    return r;
}

inline constexpr Vector4 kVecZero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 kVecOne{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vector4 kVecLeft{-1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 kVecRight{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 kVecUp{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vector4 kVecDown{0.0f, -1.0f, 0.0f, 0.0f};
inline constexpr Vector4 kVecForward{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vector4 kVecBackward{0.0f, 0.0f, -1.0f, 0.0f};
inline constexpr Quaternion kQuatIdentity{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Matrix4 kMatIdentity = MakeIdentity();
inline constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;
inline constexpr float kInvSqrt2 = 1.0f / kSqrt2;

// Zero, then the eight compass directions in the xz plane starting at +X and turning through -Z, then straight down.
inline constexpr Vector3 kCompassDirections[10] = {
    {0.0f, 0.0f, 0.0f},         {1.0f, 0.0f, 0.0f},        {kInvSqrt2, 0.0f, -kInvSqrt2},
    {0.0f, 0.0f, -1.0f},        {-kInvSqrt2, 0.0f, -kInvSqrt2}, {-1.0f, 0.0f, 0.0f},
    {-kInvSqrt2, 0.0f, kInvSqrt2}, {0.0f, 0.0f, 1.0f},     {kInvSqrt2, 0.0f, kInvSqrt2},
    {0.0f, -1.0f, 0.0f},
};

// Euler angles that turn +Z to face each block face, in face order -X, +X, -Y, +Y, -Z, +Z.
inline constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
inline constexpr Vector4 kFaceAngles[6] = {
    {0.0f, -kHalfPi, 0.0f, 0.0f}, {0.0f, kHalfPi, 0.0f, 0.0f},
    {-kHalfPi, 0.0f, 0.0f, 0.0f}, {kHalfPi, 0.0f, 0.0f, 0.0f},
    {0.0f, std::numbers::pi_v<float>, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
};

}  // namespace Math
