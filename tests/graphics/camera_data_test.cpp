#include <gtest/gtest.h>

#include <cmath>

#include "core/math_rotation.h"
#include "graphics/camera_data.h"

namespace {

// Clip-space (x/w, y/w, z/w) of a world point through projection · view of a camera whose view still holds its
// translation, i.e. rebuilt from the world matrix the way UpdateView does before it strips the translation.
Math::Vector4 Project(const CCameraData& camera, const Math::Vector4& world)
{
    const Math::Vector4 relative{world.x - camera.m_position.x, world.y - camera.m_position.y,
                                 world.z - camera.m_position.z, 1.0f};
    float view[4];
    float clip[4];
    for (int i = 0; i < 4; ++i) {
        view[i] = camera.m_view.m[i][0] * relative.x + camera.m_view.m[i][1] * relative.y +
                  camera.m_view.m[i][2] * relative.z + camera.m_view.m[i][3];
    }
    for (int i = 0; i < 4; ++i) {
        clip[i] = camera.m_projection.m[i][0] * view[0] + camera.m_projection.m[i][1] * view[1] +
                  camera.m_projection.m[i][2] * view[2] + camera.m_projection.m[i][3] * view[3];
    }
    return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3], clip[3]};
}

float PlaneDistance(const Math::Vector4& plane, const Math::Vector4& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

TEST(CameraData, FreshRecordHasIdentityMatricesAndZeroDerivedVectors)
{
    const CCameraData camera;
    EXPECT_EQ(camera.m_type, 1u);
    EXPECT_FLOAT_EQ(camera.m_fov, 1.0472f);
    EXPECT_FLOAT_EQ(camera.m_near, 0.1f);
    EXPECT_FLOAT_EQ(camera.m_far, 1000.0f);
    EXPECT_EQ(camera.m_world, Math::kMatIdentity);
    EXPECT_EQ(camera.m_view, Math::kMatIdentity);
    EXPECT_EQ(camera.m_right, Math::kVecZero);
    EXPECT_EQ(camera.m_forward, Math::kVecZero);
    for (const Math::Vector4& corner : camera.m_corners) {
        EXPECT_EQ(corner, Math::kVecZero);
    }
    for (const Math::Vector4& ray : camera.m_triangleRays) {
        EXPECT_EQ(ray, Math::kVecZero);
    }
}

TEST(CameraData, PerspectiveProjectionMapsNearToZeroAndFarToOne)
{
    CCameraData camera;
    camera.SetProjection(1.0f);
    camera.UpdateView();
    struct Case {
        Math::Vector4 point;
        float depth;
    };
    const Case cases[] = {
        {{0, 0, 0.1f, 1}, 0.0f},
        {{0, 0, 1000.0f, 1}, 1.0f},
        {{0, 0, 500.0f, 1}, 1000.0f / 999.9f * (1.0f - 0.1f / 500.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Project(camera, c.point).z, c.depth, 1e-5f);
    }
    // The inverse really inverts.
    Math::Matrix4 product = camera.m_projection * camera.m_inverseProjection;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f);
        }
    }
}

TEST(CameraData, OrthographicProjectionAndItsInverse)
{
    CCameraData camera;
    camera.m_type = CCameraData::kOrthographic;
    camera.m_orthoHeight = 4.0f;
    camera.SetProjection(2.0f);
    EXPECT_FLOAT_EQ(camera.m_projection.m[0][0], 0.25f);
    EXPECT_FLOAT_EQ(camera.m_projection.m[1][1], 0.5f);
    Math::Matrix4 product = camera.m_projection * camera.m_inverseProjection;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f);
        }
    }
    // An unknown type leaves the matrices alone.
    const Math::Matrix4 before = camera.m_projection;
    camera.m_type = 7;
    camera.SetProjection(1.0f);
    EXPECT_EQ(camera.m_projection, before);
}

TEST(CameraData, NearCornersAtSixtyDegreesAndSquareAspect)
{
    CCameraData camera;
    camera.SetProjection(1.0f);
    camera.UpdateView();
    const float e = 0.1f * std::tan(1.0472f / 2.0f);  // 0.0577
    EXPECT_NEAR(e, 0.0577f, 1e-4f);
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        for (const Math::Vector4* corners : {camera.m_corners, camera.m_viewCorners}) {
            EXPECT_NEAR(corners[i].x, signs[i][0] * e, 1e-6f);
            EXPECT_NEAR(corners[i].y, signs[i][1] * e, 1e-6f);
            EXPECT_NEAR(corners[i].z, 0.1f, 1e-6f);
        }
    }
    // The full-screen triangle: c0, c0 + 2(c3 - c0), c0 + 2(c1 - c0).
    EXPECT_NEAR(camera.m_triangleRays[1].x, 3 * e, 1e-6f);
    EXPECT_NEAR(camera.m_triangleRays[1].y, -e, 1e-6f);
    EXPECT_NEAR(camera.m_triangleRays[2].x, -e, 1e-6f);
    EXPECT_NEAR(camera.m_triangleRays[2].y, 3 * e, 1e-6f);
    EXPECT_NEAR(camera.m_triangleRays[3].z, 1000.0f, 1e-3f);
}

TEST(CameraData, MovingChangesPlaneDistancesButNotTheRotationOnlyView)
{
    CCameraData camera;
    camera.SetProjection(1.5f);
    // Turned 90 degrees about y: forward is +X, right is -Z.
    Math::Matrix4 world = Math::kMatIdentity;
    world.m[0][0] = 0;
    world.m[2][0] = -1;
    world.m[0][2] = 1;
    world.m[2][2] = 0;
    camera.m_world = world;
    camera.UpdateView();
    const Math::Matrix4 view = camera.m_view;
    Math::Vector4 planes[6];
    std::copy(std::begin(camera.m_planes), std::end(camera.m_planes), planes);

    camera.m_world.m[0][3] = 10;
    camera.m_world.m[1][3] = 5;
    camera.m_world.m[2][3] = -3;
    camera.UpdateView();
    EXPECT_EQ(camera.m_view, view);
    EXPECT_EQ(camera.m_position, (Math::Vector4{10, 5, -3, 1}));
    EXPECT_EQ(camera.m_view.m[0][3], 0.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(camera.m_planes[i].x, planes[i].x, 1e-6f);
        EXPECT_NEAR(camera.m_planes[i].z, planes[i].z, 1e-6f);
        const float length = std::sqrt(camera.m_planes[i].x * camera.m_planes[i].x +
                                       camera.m_planes[i].y * camera.m_planes[i].y +
                                       camera.m_planes[i].z * camera.m_planes[i].z);
        EXPECT_NEAR(length, 1.0f, 1e-5f);
    }
    EXPECT_NE(camera.m_planes[4].w, planes[4].w);

    // The planes are in world coordinates: a point ahead is inside, points behind, beyond, or far off to the
    // side are outside the plane that faces them.
    struct Case {
        Math::Vector4 point;
        int plane;  // -1: inside every plane
    };
    const Case cases[] = {
        {{60, 5, -3, 1}, -1},
        {{9, 5, -3, 1}, 4},       // behind the eye
        {{1011, 5, -3, 1}, 5},    // beyond the far plane
        {{20, 5, -100, 1}, 1},    // far to the right (-Z)
        {{20, 5, 100, 1}, 0},     // far to the left
        {{20, 100, -3, 1}, 2},    // far above
        {{20, -100, -3, 1}, 3},   // far below
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i) {
            const float d = PlaneDistance(camera.m_planes[i], c.point);
            if (i == c.plane) {
                EXPECT_LT(d, 0.0f) << "plane " << i;
            } else if (c.plane < 0) {
                EXPECT_GT(d, 0.0f) << "plane " << i;
            }
        }
    }
    // The corners follow the world axes: the near plane lies 0.1 along +X.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(camera.m_corners[i].x, 0.1f, 1e-6f);
    }
    EXPECT_GT(camera.m_corners[0].z, 0.0f);
}

}  // namespace
