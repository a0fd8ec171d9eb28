#pragma once
// Rotations: Euler angles (x pitch, y yaw, z roll, radians) to quaternions and back, quaternions to matrices, and
// the 4 x 4 products. Space is left-handed: x right, y up, z forward.

#include "core/math_types.h"

namespace Math {

Matrix4 RotationX(float angle);
Matrix4 RotationY(float angle);
Matrix4 RotationZ(float angle);
Matrix4 Translation(const Vector4& position);
Matrix4 Scaling(const Vector4& scale);

// out = the quaternion of the Euler angles.
void EulerToQuaternion(Quaternion& out, const Vector4& euler);
// out = (pitch, yaw, roll, 0) of the quaternion; returns out.
Vector4& QuaternionToEuler(const Quaternion& q, Vector4& out);
// out = the rotation matrix of q; returns out.
Matrix4& QuaternionToMatrix(Matrix4& out, const Quaternion& q);

// Hamilton product a (x) b: b applied first, then a.
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionConjugate(const Quaternion& q);

// out = b * a (a applied first); out must not alias a or b.
void MatrixMultiply(const Matrix4& a, Matrix4& out, const Matrix4& b);
// a = b * a.
void MatrixMultiplyInPlace(Matrix4& a, const Matrix4& b);
// The ordinary product l * r, written for readability where the argument order above would obscure it.
Matrix4 operator*(const Matrix4& l, const Matrix4& r);

}  // namespace Math
