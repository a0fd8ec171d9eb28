#pragma once
// Convex collider shapes that answer support points, and the boolean GJK test between two of them. A collider is
// written by its owner's thread only; GJKIntersect keeps its simplex per call, so tests run on any thread.

#include "core/math_types.h"
#include "core/object.h"

namespace Physics {

class CCollider : public CComponent {
public:
    explicit CCollider(IObject* pOwner = nullptr) : CComponent(pOwner) {}
    ~CCollider() override = default;

    virtual void UpdateShape() {}
    virtual Math::Vector4 Support(const Math::Vector4& direction) const = 0;
    virtual Math::Vector4 Centre() const = 0;
    virtual Math::Vector4 Origin() const { return Math::kVecZero; }

    Math::Vector4 m_debugColour{0.5f, 1.0f, 0.5f, 1.0f};
    Math::Vector4 m_centreOffset = Math::kVecZero;
};

// The player's body over one movement step: the hull of a capsule at the start and at the end of the step.
class CSweptCapsule : public CCollider {
public:
    explicit CSweptCapsule(IObject* pOwner = nullptr) : CCollider(pOwner) {}

    Math::Vector4 Support(const Math::Vector4& direction) const override;
    Math::Vector4 Centre() const override;
    Math::Vector4 Origin() const override { return m_points[0]; }

    float m_radius = 1.0f;
    float m_length = 1.0f;
    Math::Vector4 m_axis{0.0f, 1.0f, 0.0f, 0.0f};
    Math::Vector4 m_points[4] = {};  // p0, p1 = p0 + axis * length, p2 = p0 + step, p3 = p1 + step
};

// An oriented box. Its corners follow the owner's world transform when the owner is a game object.
class CColliderBox : public CCollider {
public:
    explicit CColliderBox(IObject* pOwner = nullptr) : CCollider(pOwner) {}

    // Queues the box as a debug cube in its debug colour; the debug overlay draws it with the frame's 3-D pass.
    void Render() override;
    void UpdateShape() override;
    Math::Vector4 Support(const Math::Vector4& direction) const override;
    Math::Vector4 Centre() const override;

    Math::Vector4 m_size{1.0f, 1.0f, 1.0f, 0.0f};
    Math::Matrix4 m_worldMatrix = Math::kMatIdentity;
    Math::Vector4 m_corners[8] = {};
};

struct GJKSimplex {
    Math::Vector4 m_points[4];
    int m_count = 0;
};

bool GJKIntersect(const CCollider& a, const CCollider& b);
bool GJKTriangleCase(GJKSimplex& simplex, Math::Vector4& direction);
bool GJKTetrahedronCase(GJKSimplex& simplex, Math::Vector4& direction);

}  // namespace Physics
