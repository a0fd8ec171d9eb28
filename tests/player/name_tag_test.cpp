/*
 * Checks the pose a name tag takes for a given camera and fog: where its text sits, how it turns
 * and scales, and how it fades. Both tests pass a camera built by CameraAt to the static
 * ComputePose and compare the result with a table, so no tag object is made.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "graphics/camera_data.h"
#include "player/name_tag.h"

namespace {

using Actors::CNameTag;
using Actors::FogDistances;
using Actors::NameTagPose;

constexpr float kPi = std::numbers::pi_v<float>;

CCameraData CameraAt(float x, float y, float z, Math::Vector4 forward = Math::kVecForward)
{
    CCameraData camera;
    camera.m_position = {x, y, z, 1.0f};
    camera.m_forward = forward;
    return camera;
}

TEST(NameTag, TurnsToTheCameraAndKeepsItsSizeFromTwoAndAHalfUnitsOut)
{
    // The tag stands at the origin: its text 2.15 above.
    struct Case {
        const char* what;
        CCameraData camera;
        float pitch, yaw, scale;
        bool fades;
    };
    // Yaws are compared as plain numbers, so 2 pi does not pass for 0: a camera at -z gives 2 pi,
    // at +x 1.5 pi, at +z pi. In the last row the camera is 10 below the text and 10 behind it,
    // hence a pitch of atan(10 / 10) = pi / 4, positive from below.
    const Case cases[] = {
        {"at the text itself", CameraAt(0.0f, 2.15f, 0.0f), 0.0f, 0.0f, 0.25f, false},
        {"straight above", CameraAt(0.0f, 12.15f, 0.0f, Math::kVecDown), -kPi / 2.0f, 0.0f, 1.0f, true},
        {"one unit in front", CameraAt(0.0f, 2.15f, -1.0f), 0.0f, 2.0f * kPi, 0.25f, true},
        {"ten units in front", CameraAt(0.0f, 2.15f, -10.0f), 0.0f, 2.0f * kPi, 1.0f, true},
        {"ten units to the right, looking left", CameraAt(10.0f, 2.15f, 0.0f, Math::kVecLeft), 0.0f, 1.5f * kPi,
         1.0f, true},
        {"below and behind", CameraAt(0.0f, -7.85f, 10.0f, Math::kVecBackward), kPi / 4.0f, kPi, 1.0f, true},
    };
    for (const Case& c : cases) {
        const NameTagPose pose = CNameTag::ComputePose(Math::Vector4{0.0f, 0.0f, 0.0f, 1.0f}, c.camera, {});
        EXPECT_FLOAT_EQ(pose.position.y, 2.15f) << c.what;
        EXPECT_NEAR(pose.pitch, c.pitch, 1e-5f) << c.what;
        EXPECT_NEAR(pose.yaw, c.yaw, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(pose.scale, c.scale) << c.what;
        EXPECT_EQ(pose.fades, c.fades) << c.what;
    }
}

TEST(NameTag, FadesOutBetweenTheFogsStartAndEndOnlyWhileTheFogIsOn)
{
    // Full alpha holds up to 48 and none is left from 96 on; at 72 it is (96 - 72) / (96 - 48) =
    // 0.5. With the flag off the same distances have no effect.
    const FogDistances fog{48.0f, 96.0f, true};
    const FogDistances off{48.0f, 96.0f, false};
    const struct {
        float distance;
        FogDistances fog;
        float alpha;
    } cases[] = {
        {10.0f, fog, 1.0f}, {48.0f, fog, 1.0f}, {72.0f, fog, 0.5f}, {96.0f, fog, 0.0f},
        {200.0f, fog, 0.0f}, {200.0f, off, 1.0f}, {5000.0f, off, 1.0f},
    };
    for (const auto& c : cases) {
        // The camera is level with the text, so its z offset alone is the distance.
        const NameTagPose pose =
            CNameTag::ComputePose(Math::kVecZero, CameraAt(0.0f, 2.15f, -c.distance), c.fog);
        EXPECT_NEAR(pose.alpha, c.alpha, 1e-5f) << c.distance << (c.fog.m_on ? " in fog" : " without fog");
    }
    // A fog that ends where it starts fades at once instead of dividing by nothing.
    const FogDistances edge{0.0f, 0.0f, true};
    EXPECT_EQ(CNameTag::ComputePose(Math::kVecZero, CameraAt(0.0f, 2.15f, -1.0f), edge).alpha, 0.0f);
}

}  // namespace
