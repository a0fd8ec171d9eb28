/*
 * Builds 4 x 4 matrices for turns, moves and scales, and converts rotations from Euler angles to
 * quaternions and from those to angles or matrices. The functions share no state and depend only
 * on their arguments. Rotations can be combined as quaternions before QuaternionToMatrix makes a
 * matrix of the result. Nothing here normalises a quaternion, so both conversions from one need
 * unit length.
 */
#include "core/math_rotation.h"

#include <cmath>
#include <numbers>

namespace Math {

Matrix4 RotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 r = kMatIdentity;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix4 RotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 r = kMatIdentity;
    r.m[0][0] = c;
    r.m[0][2] = s;
    r.m[2][0] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix4 RotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 r = kMatIdentity;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// The offset lies in the last column, so it moves a vector with w = 1 and leaves one with w = 0
// alone; position.w is ignored.
Matrix4 Translation(const Vector4& position)
{
    Matrix4 r = kMatIdentity;
    r.m[0][3] = position.x;
    r.m[1][3] = position.y;
    r.m[2][3] = position.z;
    return r;
}

Matrix4 Scaling(const Vector4& scale)
{
    Matrix4 r = kMatIdentity;
    r.m[0][0] = scale.x;
    r.m[1][1] = scale.y;
    r.m[2][2] = scale.z;
    return r;
}

// The result equals yaw * pitch * roll as Hamilton products, so roll is applied first and yaw
// last.
void EulerToQuaternion(Quaternion& out, const Vector4& euler)
{
    const float sx = std::sin(euler.x * 0.5f);
    const float cx = std::cos(euler.x * 0.5f);
    const float sy = std::sin(euler.y * 0.5f);
    const float cy = std::cos(euler.y * 0.5f);
    const float sz = std::sin(euler.z * 0.5f);
    const float cz = std::cos(euler.z * 0.5f);
    out.x = sy * cx * sz + cy * sx * cz;
    out.y = sy * cx * cz - cy * sx * sz;
    out.z = cy * cx * sz - sy * sx * cz;
    out.w = sy * sx * sz + cy * cx * cz;
}

// out must not be the same object as q: out.x is written before yaw and roll read q.x.
Vector4& QuaternionToEuler(const Quaternion& q, Vector4& out)
{
    // t is the sine of the pitch. Above 0.9999, within about 0.8 degrees of a pole, asin is
    // skipped; rounding could push t past 1 and make it NaN.
    const float t = -2.0f * (q.y * q.z - q.x * q.w);
    if (std::fabs(t) > 0.9999f) {
        // At a pole roll cannot be told from yaw: put it all in yaw.
        out.x = t * std::numbers::pi_v<float> / 2.0f;
        // At pitch +90 degrees only yaw minus roll can be recovered: yaw 30 with roll 10 comes
        // back as yaw 20, roll 0.
        out.y = std::atan2(q.w * q.y - q.x * q.z, 0.5f - q.y * q.y - q.z * q.z);
        out.z = 0.0f;
    } else {
        out.x = std::asin(t);
        out.y = std::atan2(q.x * q.z + q.w * q.y, 0.5f - q.x * q.x - q.y * q.y);
        out.z = std::atan2(q.w * q.z + q.x * q.y, 0.5f - q.x * q.x - q.z * q.z);
    }
    out.w = 0.0f;
    return out;
}

Matrix4& QuaternionToMatrix(Matrix4& out, const Quaternion& q)
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    out = kMatIdentity;
    out.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out.m[0][1] = 2.0f * x * y - 2.0f * w * z;
    out.m[0][2] = 2.0f * x * z + 2.0f * w * y;
    out.m[1][0] = 2.0f * x * y + 2.0f * w * z;
    out.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out.m[1][2] = 2.0f * y * z - 2.0f * w * x;
    out.m[2][0] = 2.0f * x * z - 2.0f * w * y;
    out.m[2][1] = 2.0f * y * z + 2.0f * w * x;
    out.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return out;
}

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

Quaternion QuaternionConjugate(const Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

void MatrixMultiply(const Matrix4& a, Matrix4& out, const Matrix4& b)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j] + b.m[i][3] * a.m[3][j];
        }
    }
}

void MatrixMultiplyInPlace(Matrix4& a, const Matrix4& b)
{
    // MatrixMultiply still reads a after writing its first elements, hence the copy. b is not
    // copied, so it must be a different object from a.
    const Matrix4 copy = a;
    MatrixMultiply(copy, a, b);
}

Matrix4 operator*(const Matrix4& l, const Matrix4& r)
{
    Matrix4 out;
    MatrixMultiply(r, out, l);
    return out;
}

}  // namespace Math
