#pragma once
// The plain record through which a camera reaches the renderer: projection parameters, the camera's world matrix
// and what is derived from them (rotation-only view, frustum planes, corner rays, full-screen-triangle rays).
// Matrices are row-major and act on column vectors; coordinates are left-handed (x right, y up, z forward) and clip
// depth runs from 0 at the near plane to 1 at the far plane. Owned by one thread at a time (the main thread).

#include <cstdint>

#include "core/math_types.h"

class CCameraData {
public:
    static constexpr uint32_t kOrthographic = 0;
    static constexpr uint32_t kPerspective = 1;

    CCameraData();
    // Materials keep the camera of their draws from frame to frame, and the frame context points at the active
    // one, while a camera lives only as long as its game, preview or scene: a camera that goes lets go of them.
    ~CCameraData();
    CCameraData(const CCameraData&) = default;
    CCameraData& operator=(const CCameraData&) = default;

    // Stores the aspect and builds the projection, its inverse, the view-space corners and triangle rays.
    void SetProjection(float aspect);
    // After the owner has written the world matrix: position, axes, view, planes, corners and triangle rays.
    void UpdateView();
    // The corners and triangle rays relative to the eye for the given axes.
    void ComputeFrustumCorners(const Math::Vector4& right, const Math::Vector4& up, const Math::Vector4& forward);

    uint32_t m_type = kPerspective;
    float m_fov = 1.0472f;
    float m_near = 0.1f;
    float m_far = 1000.0f;
    float m_aspect = 1.0f;
    float m_orthoHeight = 1.0f;
    Math::Vector4 m_position;
    Math::Matrix4 m_world = Math::kMatIdentity;
    Math::Matrix4 m_projection;
    Math::Matrix4 m_view = Math::kMatIdentity;
    Math::Matrix4 m_inverseProjection;
    Math::Vector4 m_right;
    Math::Vector4 m_up;
    Math::Vector4 m_forward;
    // Left, right, top, bottom, near, far: a·x + b·y + c·z + d >= 0 inside, (a, b, c) of unit length.
    Math::Vector4 m_planes[6];
    // Near left-bottom, left-top, right-top, right-bottom, then the same on the far plane; relative to the eye.
    Math::Vector4 m_corners[8];
    // The full-screen triangle's vertices on the near plane, then on the far plane; relative to the eye.
    Math::Vector4 m_triangleRays[6];
    Math::Vector4 m_viewCorners[8];
    Math::Vector4 m_viewTriangleRays[6];

private:
    void ComputePlanes();
};
