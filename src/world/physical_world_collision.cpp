// Collision against blocks: gather the cells a motion can reach with an octree descent, keep the ones that matter
// for the query, sort them by entry time and test each block's real shape, nearest first.

#include <algorithm>
#include <cmath>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "core/fatal_exit.h"
#include "physics/collider_block.h"
#include "physics/vector_ops.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace Physics {

namespace {

// Faces in the order the box sweep tests them.
constexpr uint8_t kSweepFaceOrder[6] = {Actors::FaceNegX, Actors::FacePosX, Actors::FacePosY,
                                        Actors::FaceNegY, Actors::FaceNegZ, Actors::FacePosZ};

// The gather starts from a cell corner, not a cell centre: an origin at 3.7 becomes 3.2 and rounds
// to 3, the lower corner of its cell. In the default rounding mode a tie goes to the even number,
// so an origin exactly on a boundary can give that boundary or the one below it: 4.0 gives 4, but
// 3.0 gives 2.
Math::VectorInt3 StartCell(const Math::Vector4& origin)
{
    return Math::VectorInt3{static_cast<int32_t>(std::nearbyint(origin.x - 0.5f)),
                            static_cast<int32_t>(std::nearbyint(origin.y - 0.5f)),
                            static_cast<int32_t>(std::nearbyint(origin.z - 0.5f))};
}

Math::Vector4 EntryCentre(const BlockRef& entry)
{
    return Vec(entry.m_position[0], entry.m_position[1], entry.m_position[2]);
}

}  // namespace

// Sweeps a point against a box with centre b and half extents e. The caller has already grown e by
// the mover's half size, so the mover can be treated as its centre. Times are fractions of motion:
// with the -x face at 5, origin x at 2 and motion x of 4, t is -3 / -4 = 0.75. On a miss neither
// output is written.
bool CPhysicalWorld::SweepHitsBox(const Math::Vector4& b, const Math::Vector4& e, const Math::Vector4& origin,
                                  const Math::Vector4& motion, bool startInside, float maxTime, float& outTime,
                                  uint8_t& outFace)
{
    // No face was crossed in this case, so outFace keeps whatever the caller put there.
    if (startInside && std::fabs(origin.x - b.x) <= e.x && std::fabs(origin.y - b.y) <= e.y &&
        std::fabs(origin.z - b.z) <= e.z) {
        outTime = 0.0f;
        return true;
    }
    for (uint8_t k : kSweepFaceOrder) {
        const Math::Vector4 n = FromArray(Actors::kFaceNormals[k]);
        const float d = Dot(n, motion);
        // A motion parallel to this face would divide by nearly zero. Skipping is enough, because
        // a hit on another face is still checked against this axis.
        if (std::fabs(d) < 1e-5f) {
            continue;
        }
        const Math::Vector4 q = b + Mul(n, e);
        const float t = Dot(n, q - origin) / d;
        // With d above zero this is a face the motion leaves through; if its plane is already
        // behind the origin, the box is behind too and cannot be reached. A facing plane behind
        // the origin has merely been passed, so the entry has to come from another axis.
        if (t < 0.0f || d > 0.0f) {
            if (t < 0.0f && d > 0.0f) {
                return false;
            }
            continue;
        }
        // The point is not in the box until it has crossed the plane of each face that opposes the
        // motion, so one late crossing rules out the whole box.
        if (t > maxTime) {
            return false;
        }
        const Math::Vector4 p = origin + motion * t;
        // This needs the face values to be paired by axis: 0 and 1 for x, 2 and 3 for y, 4 and 5
        // for z. The face's own axis is left out of the test below, since the point lies on that
        // plane and rounding could put it just outside.
        const int axis = k / 2;
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            if (i != axis) {
                inside = std::fabs(p[i] - b[i]) <= e[i];
            }
        }
        if (inside) {
            outTime = t;
            outFace = k;
            return true;
        }
    }
    return false;
}

// Octree descent around the corner c, covering c - h to c + h on each axis. A start of 8 recurses
// with 4, 2 and 1, and at 1 the eight cells touching the corner are tested singly. The halving is
// an integer division, so h has to be a power of two: 6 would go to 3 and then 1, and some cells
// would never be visited.
void CPhysicalWorld::GatherBlocks(const Math::VectorInt3& c, int32_t h, const Math::Vector4& origin,
                                  const Math::Vector4& motion, const Math::Vector4& moverHalf, bool startInside,
                                  bool solid, bool liquids, float maxTime, std::vector<BlockRef>& out)
{
    static constexpr int kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    if (h <= 1) {
        const Math::Vector4 half = moverHalf + Vec(0.5f, 0.5f, 0.5f);
        for (const auto& s : kSigns) {
            const Math::Vector4 centre = Vec(static_cast<float>(c.x) + 0.5f * static_cast<float>(s[0]),
                                             static_cast<float>(c.y) + 0.5f * static_cast<float>(s[1]),
                                             static_cast<float>(c.z) + 0.5f * static_cast<float>(s[2]));
            float time = 0.0f;
            uint8_t face = 0xFF;
            if (!SweepHitsBox(centre, half, origin, motion, startInside, maxTime, time, face)) {
                continue;
            }
            const BlockPosition p = ToBlockPosition(centre.x, centre.y, centre.z);
            if (!p.valid) {
                continue;
            }
            WithChunkShared(p.key, [&](CPhysicsChunk& chunk) {
                uint16_t id = 0;
                uint8_t data = 0;
                if (chunk.ProbeCell(p.cell, solid, liquids, id, data)) {
                    BlockRef entry;
                    // m_flags carries the entry face in a gathered entry, not cell flags; 0xFF
                    // means the motion began inside the grown cell.
                    entry.m_flags = face;
                    entry.m_blockId = id;
                    entry.m_data = data;
                    entry.m_time = time;
                    entry.m_position[0] = centre.x;
                    entry.m_position[1] = centre.y;
                    entry.m_position[2] = centre.z;
                    out.push_back(entry);
                }
            });
        }
        return;
    }
    const int32_t child = h / 2;
    // The mover's half size is added whole at each level, not halved with the cube, because a cell
    // at the cube's edge can be touched by a mover whose centre passes outside it.
    const Math::Vector4 half = moverHalf + Vec(static_cast<float>(child), static_cast<float>(child),
                                               static_cast<float>(child));
    for (const auto& s : kSigns) {
        const Math::VectorInt3 centre{c.x + s[0] * child, c.y + s[1] * child, c.z + s[2] * child};
        float time = 0.0f;
        uint8_t face = 0;
        const Math::Vector4 boxCentre =
            Vec(static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z));
        if (SweepHitsBox(boxCentre, half, origin, motion, startInside, maxTime, time, face)) {
            GatherBlocks(centre, child, origin, motion, moverHalf, startInside, solid, liquids, maxTime, out);
        }
    }
}

// Sorts the half-open range from first to last; an empty or out-of-range request leaves the list
// as it is. Equal times come out in no fixed order, which is common, since each grown cell the
// mover starts in has time 0.
void CPhysicalWorld::SortByDistance(std::vector<BlockRef>& entries, size_t first, size_t last)
{
    if (first >= last || last > entries.size()) {
        return;
    }
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
              entries.begin() + static_cast<std::ptrdiff_t>(last),
              [](const BlockRef& a, const BlockRef& b) { return a.m_time < b.m_time; });
}

bool CPhysicalWorld::CollideCapsule(const CCollider& capsule, const Math::Vector4& origin,
                                    const Math::Vector4& motion, float height, float radius,
                                    uint32_t searchHalfSize, Math::Vector4& outContact, Math::Vector4& outSlide,
                                    Math::Vector4& outNormal, float& earliest, uint8_t& stepFlag, float& fluidDepth)
{
    const float halfHeight = height * 0.5f;
    // The cap centres lie halfHeight - radius from the middle, which must not be negative.
    if (radius > halfHeight) {
        App::FatalExit(App::kFatalInternal, "capsule radius exceeds its half height");
    }
    std::vector<BlockRef> entries;
    // The capsule is gathered by its bounding box. With solid off and liquids on, ProbeCell passes
    // liquids and blocks with m_dropsCollide set. Cells outside searchHalfSize are not seen, so it
    // has to cover the motion plus the capsule's own size.
    GatherBlocks(StartCell(origin), static_cast<int32_t>(searchHalfSize), origin, motion,
                 Vec(radius, halfHeight, radius), true, false, true, 1.0f, entries);
    SortByDistance(entries, 0, entries.size());
    CColliderBlock& block = CColliderBlock::ForThisThread();
    bool hit = false;
    // The loop does not stop at the first hit: entry times belong to grown cells, not to the real
    // shapes, so a later entry may still be touched sooner.
    for (const BlockRef& entry : entries) {
        block.m_blockCentre = EntryCentre(entry);
        if (entry.m_blockId == Actors::Water) {
            block.OverlapFluid(capsule, entry.m_data, fluidDepth);
            continue;
        }
        if (block.SweepCapsule(entry.m_blockId, entry.m_data, origin, motion, halfHeight, radius, outContact,
                               outSlide, outNormal, earliest)) {
            hit = true;
            const bool steps = entry.m_blockId == Actors::StepsWooden || entry.m_blockId == Actors::StepsStone;
            // Only the high half of the data byte decides: 0x23 sets the flag, 0x13 does not. The
            // bit is never cleared here, so the caller resets it.
            if (steps && (entry.m_data & 0xF0) == 0x20) {
                stepFlag |= 1;
            }
        }
    }
    return hit;
}

// Answers at the first entry that hits. Overlapping water counts as a hit too, but then outNormal
// and t are not written, so they mean something only if the caller set them beforehand.
bool CPhysicalWorld::CollideBox(const Math::Vector4& origin, const Math::Vector4& motion,
                                const Math::Vector4& halfExtents, uint32_t searchHalfSize, Math::Vector4& outNormal,
                                float& t)
{
    std::vector<BlockRef> entries;
    GatherBlocks(StartCell(origin), static_cast<int32_t>(searchHalfSize), origin, motion, halfExtents, true, false,
                 true, 1.0f, entries);
    SortByDistance(entries, 0, entries.size());
    CColliderBlock& block = CColliderBlock::ForThisThread();
    for (const BlockRef& entry : entries) {
        block.m_blockCentre = EntryCentre(entry);
        if (entry.m_blockId == Actors::Water) {
            // Water is tested against a box built from the origin alone; the motion plays no part.
            // m_size takes the full size, hence the doubling.
            CColliderBox box(this);
            box.m_size = halfExtents * 2.0f;
            box.m_centreOffset = origin;
            box.UpdateShape();
            float depth = 0.0f;
            if (block.OverlapFluid(box, entry.m_data, depth)) {
                return true;
            }
            continue;
        }
        if (block.SweepBox(entry.m_blockId, entry.m_data, origin, motion, halfExtents, outNormal, t)) {
            return true;
        }
    }
    return false;
}

// reach is measured in lengths of direction, so it is a distance only when direction has unit
// length. No cell more than 8 from the start corner along an axis is gathered, however large reach
// is.
bool CPhysicalWorld::RayCast(const Math::Vector4& origin, const Math::Vector4& direction, float reach,
                             BlockRef& out, Math::Vector4& outFaceCentre, Math::Vector4& outFaceSize)
{
    std::vector<BlockRef> entries;
    GatherBlocks(StartCell(origin), 8, origin, direction, Math::kVecZero, false, true, false, reach, entries);
    SortByDistance(entries, 0, entries.size());
    CColliderBlock& block = CColliderBlock::ForThisThread();
    for (const BlockRef& entry : entries) {
        block.m_blockCentre = EntryCentre(entry);
        uint8_t face = 0;
        float t = reach;
        if (block.RayTest(entry.m_blockId, entry.m_data, origin, direction, face, outFaceCentre, outFaceSize, t)) {
            out = entry;
            return true;
        }
    }
    return false;
}

}  // namespace Physics
