#pragma once
// The tests of a single block against a ray, a swept box, the player's swept body and a fluid overlap, all on the
// block type's face quads for the cell's data byte placed around the block's centre. One instance per thread:
// block types are immutable after start-up, so the tests need no locks.

#include <cstdint>

#include "core/math_types.h"
#include "core/object.h"
#include "physics/collider.h"

namespace Physics {

class CColliderBlock : public IObject {
public:
    struct SweepContext {
        Math::Vector4 m_centre;
        Math::Vector4 m_direction;  // unit
        Math::Vector4 m_end;
        float* m_distance = nullptr;
        Math::Vector4* m_contact = nullptr;
        Math::Vector4* m_slide = nullptr;
        Math::Vector4* m_normal = nullptr;
    };

    CColliderBlock() : m_fluidBox(this) {}
    ~CColliderBlock() override = default;

    bool RayTest(uint16_t blockId, uint8_t data, const Math::Vector4& origin, const Math::Vector4& direction,
                 uint8_t& outFace, Math::Vector4& outFaceCentre, Math::Vector4& outFaceSize, float& t);
    bool SweepBox(uint16_t blockId, uint8_t data, const Math::Vector4& centre, const Math::Vector4& displacement,
                  const Math::Vector4& halfExtents, Math::Vector4& outNormal, float& t);
    bool SweepCapsule(uint16_t blockId, uint8_t data, const Math::Vector4& centre, const Math::Vector4& displacement,
                      float halfHeight, float radius, Math::Vector4& outContact, Math::Vector4& outSlide,
                      Math::Vector4& outNormal, float& distance);
    bool OverlapFluid(const CCollider& collider, uint8_t data, float& submersion);
    static bool SweepCapsuleEdges(SweepContext& context, const Math::Vector4 corners[4], const Math::Vector4& normal,
                                  float margin);
    static bool SweepCapsuleEdge(const Math::Vector4& centre, float radius, const Math::Vector4& direction,
                                 const Math::Vector4& edgeStart, const Math::Vector4& edgeEnd, float& time,
                                 Math::Vector4& normal);

    Math::Vector4 m_blockCentre = Math::kVecZero;
    CColliderBox m_fluidBox;

    // The thread's own block collider, built on first use.
    static CColliderBlock& ForThisThread();
};

bool SolveQuadratic(float a, float b, float c, float& root);

// Inside test of a point against a quad: strictly inside all four edges seen along the normal.
bool PointInQuad(const Math::Vector4& point, const Math::Vector4 corners[4], const Math::Vector4& normal);

}  // namespace Physics
