/*
 * Tests one block cell against rays, swept boxes, a swept rounded body and fluid. The three quad
 * tests look up the block type, walk its quads face by face, grow each by the mover's half extents
 * (zero for a ray) and then trace only the mover's centre, as a point or a small sphere. Their
 * last argument is the limit going in and the result coming out, so the caller must set it first.
 * Geometry is placed around m_blockCentre, which must hold the cell's centre before a call. The
 * fluid test uses no quads: it reshapes m_fluidBox and runs GJK on it.
 */
#include "physics/collider_block.h"

#include <algorithm>
#include <cmath>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "physics/vector_ops.h"

namespace Physics {

namespace {

struct QuadCorners {
    Math::Vector4 corners[4];
    Math::Vector4 normal;
};

// Corner k of quad q on world face `face`, expanded by half extents (zero for the quad itself). False when the
// type's lists do not hold the quad.
bool ExpandedQuad(const Actors::CItemBlock& type, uint8_t face, uint32_t quad, const uint8_t* pData,
                  bool collision, const Math::Vector4& centre, const Math::Vector4& extents, QuadCorners& out)
{
    for (uint32_t k = 0; k < 4; ++k) {
        // Four consecutive records form a quad and the lookups take a byte index, so quad 63
        // (records 252 to 255) is the last one reachable; index 256 would wrap to 0 without the
        // check.
        const uint32_t index = quad * 4 + k;
        if (index > 255) {
            return false;
        }
        const auto* record = static_cast<const float*>(type.GetFaceQuads(
            face, static_cast<uint8_t>(index), pData, collision, true, Actors::kNoNeighbours));
        const Actors::CornerRecord* corner =
            type.GetFaceData(face, static_cast<uint8_t>(index), pData, collision, true, Actors::kNoNeighbours);
        if (record == nullptr || corner == nullptr) {
            return false;
        }
        // Both vertex layouts start with position, then normal.
        const Math::Vector4 position = Vec(record[0], record[1], record[2]);
        const Math::Vector4 normal = Vec(record[3], record[4], record[5]);
        // The sum of the normal and the two corner vectors pushes the corner out along all three
        // at once. With extents (0.3, 0.9, 0.3) and a diagonal of (1, 1, -1) the corner moves by
        // (0.3, 0.9, -0.3).
        const Math::Vector4 diagonal = normal + FromArray(corner->m_first) + FromArray(corner->m_second);
        out.corners[k] = centre + position + Mul(extents, diagonal);
        out.normal = normal;
    }
    return true;
}

// Where a ray (or a point swept along a displacement) first meets the front of a quad, within [0, limit].
bool HitsQuadFront(const QuadCorners& quad, const Math::Vector4& origin, const Math::Vector4& direction, float limit,
                   float& outT)
{
    const float dn = Dot(direction, quad.normal);
    // Only motion against the normal counts, which drops quads met from behind or edge-on and
    // keeps the division below away from zero.
    if (dn >= -0.00001f) {
        return false;
    }
    // For a quad at y = 1 facing up, an origin at y = 3 and a direction of (0, -4, 0), this is (1
    // - 3) / -4 = 0.5, counted in lengths of the direction.
    const float hitT = Dot(quad.corners[0] - origin, quad.normal) / dn;
    if (hitT < 0.0f || hitT > limit || !PointInQuad(origin + direction * hitT, quad.corners, quad.normal)) {
        return false;
    }
    outT = hitT;
    return true;
}

}  // namespace

// The corners must run clockwise when the normal points at the viewer: an edge along +x with
// normal +z gives a cross product along -y, the side taken as inside. A point on an edge gives 0
// and is rejected. Height above the quad's plane has no effect, so callers may pass a point that
// floats off it.
bool PointInQuad(const Math::Vector4& point, const Math::Vector4 corners[4], const Math::Vector4& normal)
{
    for (int i = 0; i < 4; ++i) {
        const Math::Vector4& start = corners[i];
        const Math::Vector4& end = corners[(i + 1) % 4];
        if (!(Dot(Cross(end - start, normal), point - start) > 0.0f)) {
            return false;
        }
    }
    return true;
}

// The instance keeps m_blockCentre and the fluid box from the previous use on this thread, so set
// the centre again for each cell.
CColliderBlock& CColliderBlock::ForThisThread()
{
    thread_local CColliderBlock s_collider;
    return s_collider;
}

bool CColliderBlock::RayTest(uint16_t blockId, uint8_t data, const Math::Vector4& origin,
                             const Math::Vector4& direction, uint8_t& outFace, Math::Vector4& outFaceCentre,
                             Math::Vector4& outFaceSize, float& t)
{
    const Actors::CItemBlock* type = Actors::FindBlockType(blockId);
    if (type == nullptr) {
        return false;
    }
    const bool collision = type->m_ownCollisionFaces != 0;
    bool hit = false;
    for (uint8_t face = 0; face < Actors::kFaceCount; ++face) {
        const uint8_t count = type->GetFaceQuadCount(face, &data, collision, true, Actors::kNoNeighbours);
        for (uint32_t q = 0; q < count; ++q) {
            QuadCorners quad;
            if (!ExpandedQuad(*type, face, q, &data, collision, m_blockCentre, Math::kVecZero, quad)) {
                continue;
            }
            // The limit is taken by value and the result by reference, so t can serve as both.
            // Each hit lowers the limit for the quads after it, and on a tie the later quad wins.
            if (!HitsQuadFront(quad, origin, direction, t, t)) {
                continue;
            }
            outFace = face;
            hit = true;
        }
    }
    if (hit) {
        // The hit face's bounds under the cell's orientation; a fence's byte holds its variant and turn. Both come
        // from the cell, so both are checked before they index the bounds.
        uint32_t variant = 0;
        uint8_t orientation = Actors::OrientationIndex(data);
        if (type->m_variantCount >= 2) {
            variant = data >> 4;
            // With variants, the high nibble picks the variant and must not reach the orientation
            // lookup, so it is replaced by 2: data 0x35 gives variant 3 and looks up 0x25.
            orientation = Actors::OrientationIndex(static_cast<uint8_t>(0x20 | (data & 0x0F)));
            if (variant >= type->m_variantCount) {
                variant = 0;
            }
        }
        const Actors::BlockBounds& bounds = type->m_bounds[variant];
        // The first six entries are skipped, then each orientation has six, one per face:
        // orientation 2 and face 3 give 6 + 12 + 3 = 21.
        const int entry = 6 + 6 * orientation + outFace;
        outFaceCentre = m_blockCentre + FromArray(bounds.m_faceCentres[entry]);
        outFaceSize = FromArray(bounds.m_faceSizes[entry]);
    }
    return hit;
}

// The box shrinks to its centre because the quads are grown by its half extents instead. The
// displacement is not normalised, so t is a fraction of the step: 0.5 means half way.
bool CColliderBlock::SweepBox(uint16_t blockId, uint8_t data, const Math::Vector4& centre,
                              const Math::Vector4& displacement, const Math::Vector4& halfExtents,
                              Math::Vector4& outNormal, float& t)
{
    const Actors::CItemBlock* type = Actors::FindBlockType(blockId);
    if (type == nullptr) {
        return false;
    }
    const bool collision = type->m_ownCollisionFaces != 0;
    for (uint8_t face = 0; face < Actors::kFaceCount; ++face) {
        const uint8_t count = type->GetFaceQuadCount(face, &data, collision, true, Actors::kNoNeighbours);
        for (uint32_t q = 0; q < count; ++q) {
            QuadCorners quad;
            if (!ExpandedQuad(*type, face, q, &data, collision, m_blockCentre, halfExtents, quad)) {
                continue;
            }
            if (!HitsQuadFront(quad, centre, displacement, t, t)) {
                continue;
            }
            outNormal = quad.normal;
            return true;
        }
    }
    return false;
}

bool CColliderBlock::SweepCapsule(uint16_t blockId, uint8_t data, const Math::Vector4& centre,
                                  const Math::Vector4& displacement, float halfHeight, float radius,
                                  Math::Vector4& outContact, Math::Vector4& outSlide, Math::Vector4& outNormal,
                                  float& distance)
{
    const Actors::CItemBlock* type = Actors::FindBlockType(blockId);
    const float length = Length(displacement);
    // A zero displacement has no direction to normalise, so it returns before the division and
    // leaves the outputs as they were.
    if (type == nullptr || length == 0.0f) {
        return false;
    }
    constexpr float kRound = 0.05f;
    SweepContext context;
    context.m_centre = centre;
    context.m_end = centre + displacement;
    context.m_direction = displacement * (1.0f / length);
    // The direction is now a unit vector, so times along it are distances. The limit is cut to the
    // step's length, and stays cut even when nothing is hit.
    distance = std::min(length, distance);
    context.m_distance = &distance;
    context.m_contact = &outContact;
    context.m_slide = &outSlide;
    context.m_normal = &outNormal;
    // The quads take all but kRound of the body's size, and a sphere of radius kRound supplies the
    // rest. A radius of 0.3 gives 0.25 of growth plus 0.05 of sphere, which rounds off edges and
    // corners.
    const Math::Vector4 extents = Vec(radius - kRound, halfHeight - kRound, radius - kRound);
    const bool collision = type->m_ownCollisionFaces != 0;
    bool hit = false;
    for (uint8_t face = 0; face < Actors::kFaceCount; ++face) {
        const uint8_t count = type->GetFaceQuadCount(face, &data, collision, true, Actors::kNoNeighbours);
        for (uint32_t q = 0; q < count; ++q) {
            QuadCorners quad;
            if (ExpandedQuad(*type, face, q, &data, collision, m_blockCentre, extents, quad)) {
                // The call stands on the right of |= so that it runs for every quad, even after a
                // hit.
                hit |= SweepCapsuleEdges(context, quad.corners, quad.normal, kRound);
            }
        }
    }
    return hit;
}

// Sweeps a sphere of radius margin against one grown quad, first against its plane and then, if
// the contact falls outside the quad, against its four edges. The outputs behind the context's
// pointers are written only on a hit.
bool CColliderBlock::SweepCapsuleEdges(SweepContext& context, const Math::Vector4 corners[4],
                                       const Math::Vector4& normal, float margin)
{
    const Math::Vector4& b = context.m_centre;
    const Math::Vector4& q = context.m_direction;
    float& distance = *context.m_distance;
    const float s = Dot(b - corners[0], normal);
    const float u = s - margin;
    const float v = Dot(q, normal);
    float time = 0.0f;
    if (u >= 0.0f) {
        if (v > -1e-7f) {
            return false;
        }
        // A centre 0.45 above the plane with margin 0.05 and v = -0.5 has u = 0.4 and touches at
        // 0.8.
        time = -u / v;
        if (time < 0.0f || time >= distance) {
            return false;
        }
    } else {
        if (v > -1e-7f || s < 0.0f) {
            return false;
        }
        // Here the sphere already cuts the plane while its centre is still in front. The negative
        // time is the overlap depth: s = 0.03 with margin 0.05 gives -0.02.
        time = u;
    }
    Math::Vector4 n = normal;
    // A positive time moves the centre along the sweep; a negative one pushes it out along the
    // normal by the overlap depth.
    const auto contactOf = [&](float at, const Math::Vector4& along) { return at >= 0.0f ? b + q * at : b - along * at; };
    Math::Vector4 point = contactOf(time, n);
    if (!PointInQuad(point, corners, normal)) {
        // Starting from the current distance makes the edges compete with earlier hits and with
        // each other.
        float edgeTime = distance;
        Math::Vector4 edgeNormal{};
        bool edgeHit = false;
        for (int i = 0; i < 4; ++i) {
            edgeHit |= SweepCapsuleEdge(b, margin, q, corners[i], corners[(i + 1) % 4], edgeTime, edgeNormal);
        }
        if (!edgeHit) {
            return false;
        }
        time = edgeTime;
        n = edgeNormal;
        point = contactOf(time, n);
    }
    distance = time;
    *context.m_normal = n;
    // The small step along the normal keeps the resting centre just off the surface.
    const Math::Vector4 contact = point + n * 0.00001f;
    *context.m_contact = contact;
    // What remains of the step loses its part along the normal: a rest of (0.3, -0.2, 0) on a
    // floor leaves a slide of (0.3, 0, 0).
    const Math::Vector4 rest = context.m_end - contact;
    *context.m_slide = rest - n * Dot(rest, n);
    return true;
}

namespace {

// Sweeps a sphere of radius m from c along q against the single point p. An initial overlap is
// reported as a negative time, and a centre exactly on p fails because it offers no normal.
bool EndCapTest(const Math::Vector4& c, float m, const Math::Vector4& q, const Math::Vector4& p, float& time,
                Math::Vector4& normal)
{
    const Math::Vector4 g = c - p;
    const float a2 = m * m;
    if (LengthSquared(g) - a2 < 0.0f) {
        const float length = Length(g);
        const float a = length - m;
        if (a > time || length == 0.0f) {
            return false;
        }
        time = a;
        normal = g * (1.0f / length);
        return true;
    }
    // An overlap found earlier has a negative time, which no future contact can beat.
    if (time < 0.0f) {
        return false;
    }
    float a = 0.0f;
    if (!SolveQuadratic(LengthSquared(q), 2.0f * Dot(g, q), LengthSquared(g) - a2, a) || a > time) {
        return false;
    }
    const Math::Vector4 towards = c + q * a - p;
    const float length = Length(towards);
    if (length == 0.0f) {
        return false;
    }
    time = a;
    normal = towards * (1.0f / length);
    return true;
}

}  // namespace

// Treats the edge as an endless cylinder of radius m around the line from e to z, and hands over
// to EndCapTest when the contact lies beyond either end. The time follows the same rule as there:
// negative for overlap, and only a result no later than the one passed in is accepted.
bool CColliderBlock::SweepCapsuleEdge(const Math::Vector4& c, float m, const Math::Vector4& q,
                                      const Math::Vector4& e, const Math::Vector4& z, float& time,
                                      Math::Vector4& normal)
{
    Math::Vector4 f = z - e;
    // An edge this short has no usable direction, and dividing by its length could fail.
    if (LengthSquared(f) < 1e-14f) {
        return false;
    }
    const float length = Length(f);
    f = f * (1.0f / length);
    const Math::Vector4 w = c - e;
    const float h = Dot(w, f);
    const Math::Vector4 u = w - f * h;
    const float a2 = m * m;
    if (LengthSquared(u) - a2 < 0.0f) {
        if (h < 0.0f) {
            return EndCapTest(c, m, q, e, time, normal);
        }
        if (h > length) {
            return EndCapTest(c, m, q, z, time, normal);
        }
        const Math::Vector4 p = c - (e + f * h);
        const float pl = Length(p);
        const float a = pl - m;
        if (a > time || pl == 0.0f) {
            return false;
        }
        time = a;
        normal = p * (1.0f / pl);
        return true;
    }
    if (time < 0.0f) {
        return false;
    }
    // Only motion across the edge can bring the sphere nearer to its line. For motion parallel to
    // it the leading coefficient is near 0 and SolveQuadratic reports no hit.
    const Math::Vector4 o = q - f * Dot(q, f);
    float a = 0.0f;
    if (!SolveQuadratic(LengthSquared(o), 2.0f * Dot(o, u), LengthSquared(u) - a2, a) || a > time) {
        return false;
    }
    const Math::Vector4 at = c + q * a;
    const float k = Dot(at - e, f);
    if (k < 0.0f) {
        return EndCapTest(c, m, q, e, time, normal);
    }
    if (k > length) {
        return EndCapTest(c, m, q, z, time, normal);
    }
    const Math::Vector4 towards = at - (e + f * k);
    const float tl = Length(towards);
    if (tl == 0.0f) {
        return false;
    }
    time = a;
    normal = towards * (1.0f / tl);
    return true;
}

// Gives the smallest root that is not negative, or the larger one when zero lies between them.
// With a = 1, b = -0.9 and c = 0.2 the roots are 0.4 and 0.5, and 0.4 is returned. A nearly zero a
// is refused before it is divided by.
bool SolveQuadratic(float a, float b, float c, float& root)
{
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f || std::fabs(a) <= 1e-7f) {
        return false;
    }
    const float sq = std::sqrt(disc);
    float r1 = (-b - sq) / (2.0f * a);
    float r2 = (sq - b) / (2.0f * a);
    if (r1 > r2) {
        std::swap(r1, r2);
    }
    if (r2 <= 0.0f) {
        return false;
    }
    root = r1 < 0.0f ? r2 : r1;
    return true;
}

bool CColliderBlock::OverlapFluid(const CCollider& collider, uint8_t data, float& submersion)
{
    const float level = static_cast<float>(data & 7);
    const float c = level * 0.14285715f;
    // Lowering the centre by half the missing height keeps the box's bottom on the cell's floor.
    // Level 3 has height 0.43 and is lowered by 0.29, so it spans -0.5 to -0.07 around the centre.
    m_fluidBox.m_centreOffset = m_blockCentre - Vec(0.0f, (1.0f - c) / 2.0f, 0.0f);
    m_fluidBox.m_size = Vec(1.0f, c, 1.0f);
    // The shape is updated after its offset and size are set and before GJK asks it for support
    // points.
    m_fluidBox.UpdateShape();
    if (!GJKIntersect(m_fluidBox, collider)) {
        return false;
    }
    const Math::Vector4 origin = collider.Origin();
    const float g = std::clamp(origin.y - m_blockCentre.y + 0.5f, 0.0f, 1.0f);
    // g is the height of the collider's origin above the cell's floor, so 0.25 in a full cell
    // gives 0.75. Taking the maximum lets a caller pass one value through several cells.
    submersion = std::max(submersion, (1.0f - g) * c);
    return true;
}

}  // namespace Physics
