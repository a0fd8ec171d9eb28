/*
 * Checks the player's camera through CPlayer: how Init derives the near and far planes from field
 * of view and aspect, and how Update picks up a changed setting and measures velocity. Both tests
 * supply the settings as callbacks and clear the camera pointer that Init puts in the global frame
 * context.
 */
#include <gtest/gtest.h>

#include "core/frame_context.h"
#include "player/player.h"

namespace {

using Actors::CPlayer;

TEST(PlayerCamera, AWideViewPullsTheNearAndFarPlanesIn)
{
    struct Case {
        float degrees;
        float aspect;
        float nearPlane;
        float farPlane;
    };
    // In the first row both planes are the base values 0.325 and 1750 divided by about 2.79; the
    // narrower views keep them unchanged.
    const Case cases[] = {
        {90.0f, 16.0f / 9.0f, 0.11640f, 626.7f},
        {50.0f, 1.0f, 0.325f, 1750.0f},
        {57.0f, 0.75f, 0.325f, 1750.0f},
    };
    for (const Case& c : cases) {
        CPlayer viewer;
        viewer.m_camera.m_fieldOfView = [&] { return c.degrees; };
        viewer.m_camera.m_aspect = [&] { return c.aspect; };
        viewer.Init();
        EXPECT_NEAR(viewer.m_camera.m_data.m_near, c.nearPlane, 1e-4f) << c.degrees;
        EXPECT_NEAR(viewer.m_camera.m_data.m_far, c.farPlane, 0.1f) << c.degrees;
        EXPECT_FLOAT_EQ(viewer.m_camera.m_data.m_aspect, c.aspect);
        EXPECT_EQ(App::CFrameContext::Get().m_camera, &viewer.m_camera.m_data);
        // The context points into viewer, which dies at the end of this pass, so the pointer must
        // not outlive it.
        App::CFrameContext::Get().m_camera = nullptr;
    }
}

TEST(PlayerCamera, TheViewFollowsTheSettingAndTheCameraMeasuresItsVelocity)
{
    float degrees = 60.0f;
    CPlayer viewer;
    viewer.m_camera.m_fieldOfView = [&] { return degrees; };
    viewer.m_camera.m_aspect = [] { return 1.0f; };
    viewer.Init();
    App::CFrameContext::Get().m_camera = nullptr;
    // Changed after Init, so Update has to ask the callback again.
    degrees = 100.0f;
    App::CFrameContext::Get().m_frameClock.m_delta = 0.5f;
    viewer.m_camera.m_transform.m_worldPosition = {0.0f, 0.0f, 2.0f, 1.0f};
    viewer.m_camera.UpdateWorldMatrix();
    viewer.Update();
    EXPECT_FLOAT_EQ(viewer.m_camera.m_appliedFieldOfView, 100.0f);
    // From z 0 to z 2 in 0.5 seconds is 2 / 0.5 = 4 units per second.
    EXPECT_FLOAT_EQ(viewer.m_camera.GetVelocity()->z, 4.0f);
    EXPECT_FLOAT_EQ(viewer.m_camera.m_data.m_position.z, 2.0f);
}

}  // namespace
