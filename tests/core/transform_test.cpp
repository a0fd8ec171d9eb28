/*
 * Pins down the conventions of the transform code: which way rotations turn, the order in which
 * matrices and Euler angles apply, and how a child follows its parent. Matrices are checked by
 * moving points with them or against products of single-axis rotations. Hierarchy tests set values
 * on the parent and call UpdateWorldMatrix on it alone, which has to bring the children up to date
 * too. Results of float arithmetic are mostly compared within kTolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/game_object.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTolerance = 1e-5f;

void ExpectNear(const Math::Vector4& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
    EXPECT_NEAR(actual.z, z, kTolerance);
}

// Where a matrix moves a point.
Math::Vector4 Apply(const Math::Matrix4& m, float x, float y, float z)
{
    // Points are columns with an implied w of 1, so the translation sits in the fourth column of
    // each row. In a product the right-hand matrix therefore acts first.
    Math::Vector4 out;
    for (int i = 0; i < 4; ++i) {
        out[i] = m.m[i][0] * x + m.m[i][1] * y + m.m[i][2] * z + m.m[i][3];
    }
    return out;
}

TEST(Transform, NewObjectHasIdentityWorldMatrixAndUnitAxes)
{
    CGameObject object;
    EXPECT_EQ(object.m_transform.m_worldMatrix, Math::kMatIdentity);
    ExpectNear(object.m_transform.m_right, 1, 0, 0);
    ExpectNear(object.m_transform.m_up, 0, 1, 0);
    ExpectNear(object.m_transform.m_forward, 0, 0, 1);
    EXPECT_EQ(object.GetVelocity()->x, 0.0f);
}

TEST(Transform, RotationMatricesTurnAxesAsLeftHandedSpaceExpects)
{
    // Y(90 deg) takes +Z to +X; X(90 deg) takes +Y to -Z; Z(90 deg) takes +X to -Y.
    ExpectNear(Apply(Math::RotationY(kPi / 2), 0, 0, 1), 1, 0, 0);
    ExpectNear(Apply(Math::RotationX(kPi / 2), 0, 1, 0), 0, 0, -1);
    ExpectNear(Apply(Math::RotationZ(kPi / 2), 1, 0, 0), 0, -1, 0);
}

// The quaternion path turns yaw the same way as the Euler matrices, but pitch and roll the other way round:
// for those two axes its matrix is the transpose of the Euler one.
TEST(Transform, QuaternionMatricesAgreeWithEulerYawAndMirrorPitchAndRoll)
{
    struct Case {
        Math::Vector4 euler;
        Math::Matrix4 eulerMatrix;
        bool transposed;
    };
    // Each case turns about one axis only, so the order of the Euler angles plays no part and a
    // mismatch points at a single axis.
    const Case cases[] = {
        {{0, 1.1f, 0, 0}, Math::RotationY(1.1f), false},
        {{0.3f, 0, 0, 0}, Math::RotationX(0.3f), true},
        {{0, 0, -0.7f, 0}, Math::RotationZ(-0.7f), true},
    };
    for (const Case& c : cases) {
        Math::Quaternion q;
        Math::EulerToQuaternion(q, c.euler);
        Math::Matrix4 fromQuaternion;
        Math::QuaternionToMatrix(fromQuaternion, q);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Swapping the indices reads the transpose, which for a rotation is its inverse,
                // the same turn the other way.
                const float expected = c.transposed ? c.eulerMatrix.m[j][i] : c.eulerMatrix.m[i][j];
                EXPECT_NEAR(fromQuaternion.m[i][j], expected, kTolerance) << i << "," << j;
            }
        }
    }
}

TEST(Transform, MatrixMultiplyAppliesTheFirstArgumentFirst)
{
    const Math::Matrix4 move = Math::Translation({1, 2, 3, 1});
    const Math::Matrix4 turn = Math::RotationY(kPi / 2);
    Math::Matrix4 out;
    // The result is the middle argument. The origin first moves to (1, 2, 3), then the quarter
    // turn about Y takes z to x and x to -z, giving (3, 2, -1); turning first would have left (1,
    // 2, 3).
    Math::MatrixMultiply(move, out, turn);  // out = turn * move: move, then turn
    ExpectNear(Apply(out, 0, 0, 0), 3, 2, -1);
    Math::Matrix4 inPlace = move;
    Math::MatrixMultiplyInPlace(inPlace, turn);
    EXPECT_EQ(inPlace, out);
}

TEST(Transform, ChildWorldPositionIgnoresParentRotationButItsMatrixDoesNot)
{
    CGameObject parent;
    CGameObject child;
    parent.m_transform.AddChild(&child.m_transform);
    parent.m_transform.m_worldPosition = {10, 0, 0, 1};
    parent.SetWorldRotation({0, kPi / 2, 0, 0});
    child.m_transform.m_localPosition = {1, 0, 0, 1};
    parent.UpdateWorldMatrix();

    // The world position is the plain sum 10 + 1 = 11, without the parent's rotation. Code that
    // needs the place where the child is drawn by its matrix must not take it from this field.
    ExpectNear(child.m_transform.m_worldPosition, 11, 0, 0);
    // The matrix turns the local offset by the parent's 90 degrees about Y: +X goes to -Z.
    ExpectNear(Apply(child.m_transform.m_worldMatrix, 0, 0, 0), 10, 0, -1);
}

TEST(Transform, EulerOrderChoosesWhichRotationIsAppliedFirst)
{
    struct Case {
        int order[3];
        Math::Matrix4 expected;
    };
    const float a = 0.4f;
    const float b = 0.9f;
    // The first entry of the order names the axis applied first, so it stands rightmost in the
    // product: {0, 1, 2} gives Z * Y * X. The Z angle is zero, leaving a and b to tell the two
    // orders apart.
    const Case cases[] = {
        {{0, 1, 2}, Math::RotationZ(0) * Math::RotationY(b) * Math::RotationX(a)},
        {{2, 1, 0}, Math::RotationX(a) * Math::RotationY(b) * Math::RotationZ(0)},
    };
    for (const Case& c : cases) {
        CGameObject object;
        std::copy(std::begin(c.order), std::end(c.order), object.m_transform.m_eulerOrder);
        // Both angles are non-zero because rotations about X and Y do not commute; with one of
        // them zero the two orders would give equal matrices.
        object.m_transform.m_worldEuler = {a, b, 0, 0};
        object.UpdateWorldMatrix();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(object.m_transform.m_worldMatrix.m[i][j], c.expected.m[i][j], kTolerance);
            }
        }
    }
}

TEST(Transform, QuaternionToEulerAtAPoleHasNoRollAndScaledPitch)
{
    Math::Quaternion q;
    Math::EulerToQuaternion(q, {kPi / 2, 0.3f, 0, 0});
    Math::Vector4 euler;
    Math::QuaternionToEuler(q, euler);
    // This value is the sine of the pitch, close to 1 here. The assertion comes first because the
    // expectations below hold only near the pole, where pitch is t * pi / 2 and roll is set to
    // zero, leaving the turn to yaw.
    const float t = -2.0f * (q.y * q.z - q.x * q.w);
    ASSERT_GT(std::fabs(t), 0.9999f);
    EXPECT_EQ(euler.z, 0.0f);
    EXPECT_FLOAT_EQ(euler.x, t * kPi / 2);
}

TEST(Transform, SettingAChildsWorldRotationUnderARotatedParentRoundTrips)
{
    CGameObject parent;
    CGameObject child;
    parent.m_transform.AddChild(&child.m_transform);
    parent.m_transform.m_useQuaternion = 1;
    child.m_transform.m_useQuaternion = 1;
    parent.SetWorldRotation({0.2f, 0.8f, 0.1f, 0});
    parent.UpdateWorldMatrix();

    const Math::Vector4 wanted{-0.3f, 1.2f, 0.25f, 0};
    child.SetWorldRotation(wanted);
    // Updating from the parent works out the child's world rotation anew, so the wanted value
    // survives only if SetWorldRotation also stored a matching local rotation.
    parent.UpdateWorldMatrix();

    Math::Quaternion expected;
    Math::EulerToQuaternion(expected, wanted);
    const Math::Quaternion& actual = child.m_transform.m_worldRotation;
    // A quaternion and its negative describe the same rotation, so the expected one is flipped
    // when the signs of w differ.
    const float sign = actual.w * expected.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, kTolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, kTolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, kTolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, kTolerance);
    ExpectNear(child.m_transform.m_worldEuler, wanted.x, wanted.y, wanted.z);
}

TEST(Transform, ChildrenUpdateNewestFirstAndADeadChildLeavesItsParent)
{
    CGameObject parent;
    // Held by pointer so that this child can be destroyed while its parent and sibling live on.
    auto first = std::make_unique<CGameObject>();
    CGameObject second;
    parent.m_transform.AddChild(&first->m_transform);
    parent.m_transform.AddChild(&second.m_transform);
    EXPECT_EQ(parent.m_transform.m_children.front(), &second.m_transform);
    first.reset();
    parent.m_transform.m_worldPosition = {1, 2, 3, 1};
    parent.UpdateWorldMatrix();  // must not touch the destroyed child
    ExpectNear(second.m_transform.m_worldPosition, 1, 2, 3);
}

}  // namespace
