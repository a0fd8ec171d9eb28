/*
 * Derives a camera's projection and view matrices, its six frustum planes, and the corner and ray
 * vectors of its near and far planes. SetProjection works from the lens values and the aspect;
 * UpdateView works from m_world and reuses the stored projection and aspect, so SetProjection has
 * to run first, and again after a lens value changes. Both recompute the planes from whatever view
 * is stored at that moment. The destructor clears the pointers to this camera held by the frame
 * context and by world materials.
 */
#include "graphics/camera_data.h"

#include <cmath>

#include "core/frame_context.h"
#include "core/linear_arena.h"
#include "core/math_rotation.h"
#include "graphics/material.h"
#include "resources/resource_pack.h"

namespace {

using Math::Vector4;

Vector4 Add(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vector4 Sub(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector4 Scale(const Vector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
float Dot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order of the operands sets the sign: up (0, 1, 0) cross forward (0, 0, 1) gives right (1, 0,
// 0), which UpdateView relies on.
Vector4 Cross3(const Vector4& a, const Vector4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// A zero vector stays zero rather than turning into NaNs.
Vector4 Normalize3(const Vector4& a)
{
    const float length = std::sqrt(Dot3(a, a));
    return length > 0.0f ? Vector4{a.x / length, a.y / length, a.z / length, 0.0f} : Vector4{};
}

Vector4 Column(const Math::Matrix4& m, int j) { return {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]}; }
Vector4 Row(const Math::Matrix4& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]}; }

void SetRow(Math::Matrix4& m, int i, float a, float b, float c, float d)
{
    m.m[i][0] = a;
    m.m[i][1] = b;
    m.m[i][2] = c;
    m.m[i][3] = d;
}

// Corners in the order left-bottom, left-top, right-top, right-bottom at distance d along z.
void PlaneCorners(const Vector4& x, const Vector4& y, const Vector4& z, float d, float halfWidth, float halfHeight,
                  Vector4* out)
{
    const Vector4 centre = Scale(z, d);
    const Vector4 dx = Scale(x, halfWidth);
    const Vector4 dy = Scale(y, halfHeight);
    out[0] = Sub(Sub(centre, dx), dy);
    out[1] = Add(Sub(centre, dx), dy);
    out[2] = Add(Add(centre, dx), dy);
    out[3] = Sub(Add(centre, dx), dy);
}

// The full-screen triangle c0, c0 + 2(c3 - c0), c0 + 2(c1 - c0) of one plane's corners.
void TriangleRays(const Vector4* corners, Vector4* out)
{
    // For corners at x and y of -1 and 1 this gives (-1, -1), (3, -1) and (-1, 3): one triangle
    // that covers the whole rectangle, so interpolating across it yields the same vectors as the
    // rectangle itself.
    out[0] = corners[0];
    out[1] = Add(corners[0], Scale(Sub(corners[3], corners[0]), 2.0f));
    out[2] = Add(corners[0], Scale(Sub(corners[1], corners[0]), 2.0f));
}

}  // namespace

CCameraData::CCameraData()
{
    // The view of forward (0, 0, 1) and up (0, 1, 0) at the origin: the identity.
    m_view = Math::kMatIdentity;
}

CCameraData::~CCameraData()
{
    // A reference to the context's own pointer, so the assignment below clears it there; another
    // active camera is left in place.
    CCameraData*& active = App::CFrameContext::Get().m_camera;
    if (active == this) {
        active = nullptr;
    }
    // The materials live in the arena: once the program has given it back (a camera of the application may go
    // after that), there is nothing left to let go of.
    if (CLinearArena::Get().m_block == nullptr) {
        return;
    }
    Resources::CResourcePack::Get().m_materials.ForEach([this](Graphics::CMaterial* pMaterial) {
        auto* pWorldMaterial = dynamic_cast<Graphics::CWorldMaterial*>(pMaterial);
        if (pWorldMaterial != nullptr && pWorldMaterial->m_camera == this) {
            pWorldMaterial->m_camera = nullptr;
        }
    });
}

// Near and far must differ and the aspect must not be zero, since both are divided by.
void CCameraData::SetProjection(float aspect)
{
    m_aspect = aspect;
    const float n = m_near;
    const float f = m_far;
    if (m_type == kPerspective) {
        const float s = 1.0f / std::tan(m_fov / 2.0f);
        m_projection = Math::Matrix4{};
        SetRow(m_projection, 0, s / aspect, 0, 0, 0);
        SetRow(m_projection, 1, 0, s, 0, 0);
        // Depth runs from 0 at near to 1 at far after the divide by w, which row 3 sets to z. With
        // n = 1 and f = 5, z = 1 gives 1.25 - 1.25 = 0, and z = 5 gives (6.25 - 1.25) / 5 = 1.
        SetRow(m_projection, 2, 0, 0, f / (f - n), -n * f / (f - n));
        SetRow(m_projection, 3, 0, 0, 1, 0);
        m_inverseProjection = Math::Matrix4{};
        SetRow(m_inverseProjection, 0, aspect / s, 0, 0, 0);
        SetRow(m_inverseProjection, 1, 0, 1 / s, 0, 0);
        SetRow(m_inverseProjection, 2, 0, 0, 0, 1);
        // Written out in closed form; it must change together with the matrix above, because
        // nothing checks that the two still match.
        SetRow(m_inverseProjection, 3, 0, 0, -(f - n) / (n * f), 1 / n);
    } else if (m_type == kOrthographic) {
        const float h = m_orthoHeight;
        m_projection = Math::Matrix4{};
        SetRow(m_projection, 0, 2 / (h * aspect), 0, 0, 0);
        SetRow(m_projection, 1, 0, 2 / h, 0, 0);
        // Depth is linear here and w stays 1: near maps to 0 and far to 1.
        SetRow(m_projection, 2, 0, 0, 1 / (f - n), -n / (f - n));
        SetRow(m_projection, 3, 0, 0, 0, 1);
        m_inverseProjection = Math::Matrix4{};
        SetRow(m_inverseProjection, 0, h * aspect / 2, 0, 0, 0);
        SetRow(m_inverseProjection, 1, 0, h / 2, 0, 0);
        SetRow(m_inverseProjection, 2, 0, 0, f - n, n);
        SetRow(m_inverseProjection, 3, 0, 0, 0, 1);
    }
    // With the rotation-only view stored, these planes are relative to the eye until the next UpdateView.
    ComputePlanes();

    const float t = std::tan(m_fov / 2.0f);
    PlaneCorners(Math::kVecRight, Math::kVecUp, Math::kVecForward, n, aspect * n * t, n * t, m_viewCorners);
    PlaneCorners(Math::kVecRight, Math::kVecUp, Math::kVecForward, f, aspect * f * t, f * t, m_viewCorners + 4);
    TriangleRays(m_viewCorners, m_viewTriangleRays);
    TriangleRays(m_viewCorners + 4, m_viewTriangleRays + 3);
}

void CCameraData::UpdateView()
{
    m_position = Column(m_world, 3);
    m_right = Column(m_world, 0);
    m_up = Column(m_world, 1);
    m_forward = Column(m_world, 2);

    const Vector4 z = Normalize3(m_forward);
    // Rebuilding right and up from forward keeps the view's axes at unit length and at right
    // angles even when m_world is scaled or skewed; forward keeps its direction and up gives way.
    const Vector4 x = Normalize3(Cross3(m_up, z));
    const Vector4 y = Normalize3(Cross3(z, x));
    // The last column moves the eye to the origin: with the eye at z = 5 looking along +z, a point
    // at z = 8 gets view depth 8 - 5 = 3.
    SetRow(m_view, 0, x.x, x.y, x.z, -Dot3(x, m_position));
    SetRow(m_view, 1, y.x, y.y, y.z, -Dot3(y, m_position));
    SetRow(m_view, 2, z.x, z.y, z.z, -Dot3(z, m_position));
    SetRow(m_view, 3, 0, 0, 0, 1);

    // The planes stay in world coordinates; only the stored view loses its translation.
    ComputePlanes();
    // This has to follow ComputePlanes, which needs the translation. Afterwards m_view only
    // rotates, so it expects positions relative to the eye.
    for (int i = 0; i < 3; ++i) {
        m_view.m[i][3] = 0.0f;
    }
    SetRow(m_view, 3, 0, 0, 0, 1);

    // No position is added to these corners, so they are offsets from the eye along the world
    // axes.
    ComputeFrustumCorners(m_right, m_up, m_forward);
}

void CCameraData::ComputePlanes()
{
    Math::Matrix4 viewProjection;
    Math::MatrixMultiply(m_view, viewProjection, m_projection);  // projection · view
    const Vector4 r0 = Row(viewProjection, 0);
    const Vector4 r1 = Row(viewProjection, 1);
    const Vector4 r2 = Row(viewProjection, 2);
    const Vector4 r3 = Row(viewProjection, 3);
    // In order left, right, top, bottom, near, far. A point is inside when -w <= x <= w, so x + w
    // >= 0 gives r3 + r0 for the left plane; near is r2 alone because depth starts at 0, not -w.
    m_planes[0] = Add(r3, r0);
    m_planes[1] = Sub(r3, r0);
    m_planes[2] = Sub(r3, r1);
    m_planes[3] = Add(r3, r1);
    m_planes[4] = r2;
    m_planes[5] = Sub(r3, r2);
    for (Vector4& plane : m_planes) {
        // The length comes from the normal alone but w is scaled too, so a plane's dot product
        // with a point is a true distance, positive inside: (0, 0, 2, -4) becomes (0, 0, 1, -2),
        // and z = 5 lies 3 inside.
        const float length = std::sqrt(Dot3(plane, plane));
        if (length > 0.0f) {
            plane = Scale(plane, 1.0f / length);
        }
    }
}

void CCameraData::ComputeFrustumCorners(const Vector4& right, const Vector4& up, const Vector4& forward)
{
    const float t = std::tan(m_fov / 2.0f);
    const float n = m_near;
    const float f = m_far;
    // The near plane fills the first four corners and three rays, the far plane the rest. A 90
    // degree field of view with aspect 2 and n = 1 gives a half height of 1 and a half width of 2.
    PlaneCorners(right, up, forward, n, m_aspect * n * t, n * t, m_corners);
    PlaneCorners(right, up, forward, f, m_aspect * f * t, f * t, m_corners + 4);
    TriangleRays(m_corners, m_triangleRays);
    TriangleRays(m_corners + 4, m_triangleRays + 3);
}
