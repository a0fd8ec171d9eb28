/*
 * Checks how a drawn object follows positions and rotations that arrive as network messages. The
 * tests tie an interpolator to the fixture's object and the shared frame context, give it a
 * target, and let Step turn frame time into a blend factor t that moves the object's transform.
 * Apply skips the blend and puts the object on the target. SetClock comes before the first Step
 * because its rate of 10 scales the frame time, so a target is reached after 0.1 s.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/frame_context.h"
#include "core/game_object.h"
#include "network/rigid_interpolator.h"

using Network::CPositionInterpolator;
using Network::CRigidInterpolator;

namespace {

struct Interpolated : ::testing::Test {
    // The frame context outlives a test and some tests change its delta, so it is set again before
    // each one. 0.02 s at a rate of 10 moves t by 0.2 a step.
    void SetUp() override { App::CFrameContext::Get().m_frameClock.m_delta = 0.02f; }
    CGameObject object;
};

Math::Quaternion Normalised(Math::Quaternion q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

}  // namespace

TEST_F(Interpolated, ReachesTheTargetOnTimeAndThenKeepsGoingTheSameWay)
{
    CPositionInterpolator interpolator(&object);
    interpolator.SetClock(&App::CFrameContext::Get(), 10.0f);
    interpolator.SetTarget({10.0f, 0.0f, -5.0f, 1.0f});
    for (int i = 0; i < 5; ++i) {
        interpolator.Step();
    }
    EXPECT_NEAR(interpolator.T(), 1.0f, 1e-5f);
    EXPECT_NEAR(object.m_transform.m_localPosition.x, 10.0f, 1e-4f);
    EXPECT_NEAR(object.m_transform.m_worldPosition.z, -5.0f, 1e-4f);
    // Two more steps take t to 1.4 with no new target: x is 1.4 * 10 = 14 and z is 1.4 * -5 = -7.
    interpolator.Step();
    interpolator.Step();
    EXPECT_NEAR(object.m_transform.m_localPosition.x, 14.0f, 1e-3f);
    EXPECT_NEAR(object.m_transform.m_localPosition.z, -7.0f, 1e-3f);
}

TEST_F(Interpolated, ALateTargetIsOvershotByHalfABlendAtMost)
{
    CPositionInterpolator interpolator(&object);
    interpolator.SetClock(&App::CFrameContext::Get(), 10.0f);
    interpolator.SetTarget({2.0f, 0.0f, 0.0f, 1.0f});
    App::CFrameContext::Get().m_frameClock.m_delta = 0.9f;  // t would jump to 9
    interpolator.Step();
    // t stops at 1.5, so x is 1.5 * 2 = 3, and the next step must not move it further.
    EXPECT_EQ(interpolator.T(), 1.5f);
    EXPECT_EQ(object.m_transform.m_localPosition.x, 3.0f);
    interpolator.Step();
    EXPECT_EQ(object.m_transform.m_localPosition.x, 3.0f);
}

TEST_F(Interpolated, SlowFramesAndUnevenMessagesKeepAWalkerNearItsPath)
{
    // A walker moving 0.4 a message, drawn by a machine whose frames take 0.3 to 0.9 s while the messages come
    // one to three a frame or none: the drawn position stays within a few steps of the last target instead of
    // swinging further out with each message.
    CRigidInterpolator interpolator(&object);
    interpolator.SetClock(&App::CFrameContext::Get(), 10.0f);
    const float frames[] = {0.3f, 0.9f, 0.6f, 0.9f, 0.4f};
    const int messages[] = {1, 0, 3, 0, 0, 2, 1};
    float walked = 0.0f;
    interpolator.SetTarget({walked, 64.0f, 0.0f, 1.0f});
    // Puts the object on the first target, so y is 64 from the start; a blend from another height
    // would break the y check.
    interpolator.Apply();
    for (int frame = 0; frame < 200; ++frame) {
        // The seven entries add up to seven messages, one a frame on average, while each frame
        // time times 10 is at least 3 and runs t into its cap of 1.5.
        for (int m = 0; m < messages[frame % 7]; ++m) {
            walked += 0.4f;
            interpolator.SetTarget({walked, 64.0f, 0.5f * walked, 1.0f});
        }
        App::CFrameContext::Get().m_frameClock.m_delta = frames[frame % 5];
        interpolator.Step();
        const Math::Vector4& p = object.m_transform.m_worldPosition;
        // 4.0 is ten messages of 0.4; z moves half as fast as x, so its bound is half as wide.
        ASSERT_LT(std::fabs(p.x - walked), 4.0f) << "frame " << frame;
        ASSERT_LT(std::fabs(p.y - 64.0f), 1e-3f) << "frame " << frame;
        ASSERT_LT(std::fabs(p.z - 0.5f * walked), 2.0f) << "frame " << frame;
    }
}

TEST_F(Interpolated, ANewTargetStartsFromWhereTheObjectIsDrawn)
{
    CPositionInterpolator interpolator(&object);
    interpolator.SetClock(&App::CFrameContext::Get(), 10.0f);
    interpolator.SetTarget({4.0f, 0.0f, 0.0f, 1.0f});
    App::CFrameContext::Get().m_frameClock.m_delta = 0.05f;
    interpolator.Step();  // t = 0.5
    // The new blend starts at x = 2, y = 0 with t back at 0, so one more step is half way again.
    interpolator.SetTarget({4.0f, 8.0f, 0.0f, 1.0f});
    interpolator.Step();
    EXPECT_NEAR(object.m_transform.m_localPosition.x, 3.0f, 1e-4f);  // halfway from 2 toward 4
    EXPECT_NEAR(object.m_transform.m_localPosition.y, 4.0f, 1e-4f);
    interpolator.Apply();
    EXPECT_EQ(object.m_transform.m_localPosition.y, 8.0f);
}

TEST_F(Interpolated, RotationsBlendOnTheShortArcAndChooseTheirBranchAtPointNineFive)
{
    // Dot products straddling the threshold: 0.95 takes the linear branch, 0.9499 the spherical one, -0.99 is
    // blended as 0.99 with the target negated. At t = 0.5 both branches give the same direction for two unit
    // quaternions, so the branch shows in t = 0.25 instead.
    for (float d : {0.95f, 0.9499f, -0.99f}) {
        const Math::Quaternion q0{0.0f, 0.0f, 0.0f, 1.0f};
        const float s = std::sqrt(1.0f - d * d);
        const Math::Quaternion q1{0.0f, s, 0.0f, d};
        const Math::Quaternion blended = CRigidInterpolator::Blend(q0, q1, 0.25f);
        const float dd = std::fabs(d);
        const float theta = std::acos(dd);
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        Math::Quaternion expected;
        if (dd < 0.95f) {
            expected = {0.0f, sign * s * std::sin(0.25f * theta) / std::sin(theta), 0.0f,
                        (std::sin(0.25f * theta) * dd + std::sin(0.75f * theta)) / std::sin(theta)};
        } else {
            expected = Normalised({0.0f, 0.25f * sign * s, 0.0f, 0.25f * dd + 0.75f});
        }
        // At d = 0.95 the linear y is about 0.0788 and the spherical one about 0.0793, so a margin
        // of 1e-5 tells the branches apart.
        EXPECT_NEAR(blended.y, expected.y, 1e-5f) << d;
        EXPECT_NEAR(blended.w, expected.w, 1e-5f) << d;
    }
    const Math::Quaternion same = Normalised({0.1f, 0.2f, 0.3f, 0.9f});
    // Past t = 1 the weights still add up to 1, for example -1.5 and 2.5 at t = 2.5, so equal
    // inputs must come back unchanged.
    for (float t : {0.0f, 0.3f, 1.0f, 2.5f}) {
        const Math::Quaternion q = CRigidInterpolator::Blend(same, same, t);
        EXPECT_NEAR(q.x, same.x, 1e-5f);
        EXPECT_NEAR(q.w, same.w, 1e-5f);
    }
    EXPECT_EQ(CRigidInterpolator::Blend({0, 0, 0, 1}, {0, 0, 0, 1}, 0.5f) == Math::kQuatIdentity, true);
}

TEST_F(Interpolated, ApplyPlacesTheObjectOnTheTargetRotation)
{
    CRigidInterpolator interpolator(&object);
    interpolator.SetClock(&App::CFrameContext::Get(), 10.0f);
    const Math::Quaternion turn = Normalised({0.0f, 0.7f, 0.0f, 0.7f});
    interpolator.SetTargetRotation({1.0f, 2.0f, 3.0f, 1.0f}, turn);
    interpolator.Step();
    // t is 0.2 here, so the turn has begun but is not finished.
    EXPECT_LT(object.m_transform.m_localRotation.y, turn.y);
    interpolator.Apply();
    EXPECT_EQ(object.m_transform.m_localRotation, turn);
    EXPECT_EQ(object.m_transform.m_worldRotation, turn);
    EXPECT_EQ(object.m_transform.m_localPosition.z, 3.0f);
}
