/*
 * Builds fences that join up with neighbours of the same id: a post with a rail toward each
 * connected side. A few variants cover all 16 neighbour patterns because each can be turned in
 * quarter steps. The constructor sets the bounds, each material's Init adds the drawn quads, and
 * BuildCollisionQuads adds a separate, simpler set. For a lookup, ResolveVariant settles variant
 * and orientation from a stored byte or from the neighbours. Coordinates are relative to the
 * block's centre and run from -0.5 to 0.5.
 */
#include "blocks/block_fence.h"

#include <cfloat>
#include <cmath>

#include "blocks/block_tables.h"

namespace Actors {

namespace {

// Rails toward the model's sides.
enum RailBits : uint8_t { RailPosX = 1, RailNegX = 2, RailNegZ = 4, RailPosZ = 8 };

// Indexed by variant, before any turn. The rows have to stay in step with kVariantBounds and the
// cases of ShapeOf: row 1 has one rail toward +X, its bounds reach out to +X, and so does its
// collision box.
constexpr uint8_t kVariantRails[kFenceVariantCount] = {
    0, RailPosX, RailPosX | RailNegZ, RailNegX | RailPosX, RailNegX | RailPosX | RailNegZ,
    RailNegX | RailPosX | RailNegZ | RailPosZ, RailNegX | RailPosX,
};

struct VariantBox {
    float centre[3];
    float size[3];
};

// Each box encloses the post and its rails at full block height. For row 1, x runs from -0.125 to
// 0.5, which gives centre 0.1875 and size 0.625.
constexpr VariantBox kVariantBounds[kFenceVariantCount] = {
    {{0, 0, 0}, {0.25f, 1, 0.25f}},          {{0.1875f, 0, 0}, {0.625f, 1, 0.25f}},
    {{0.1875f, 0, -0.1875f}, {0.625f, 1, 0.625f}}, {{0, 0, 0}, {1, 1, 0.25f}},
    {{0, 0, -0.1875f}, {1, 1, 0.625f}},       {{0, 0, 0}, {1, 1, 1}},
    {{0, 0, 0}, {1, 1, 0.25f}},
};

// Variant and turn by connected neighbours: bit 0 -X, 1 +X, 2 -Z, 3 +Z.
struct Choice {
    // Selects the row of the tables above and the case in ShapeOf.
    uint8_t variant;
    // Quarter turns from 0 to 3. One turn takes +X to -Z, -Z to -X, -X to +Z and +Z to +X.
    uint8_t turn;
};

// The index is the bit pattern itself, so the order of the rows matters. Neighbours at -X and -Z
// give 1 + 4 = 5, which picks Corner with one turn: the unturned corner has rails toward +X and
// -Z, and the turn moves them to -Z and -X.
constexpr Choice kChoices[16] = {
    {Post, 0},     // none
    {End, 2},      // -X
    {End, 0},      // +X
    {Straight, 0}, // -X +X
    {End, 1},      // -Z
    {Corner, 1},   // -X -Z
    {Corner, 0},   // +X -Z
    {Tee, 0},      // -X +X -Z
    {End, 3},      // +Z
    {Corner, 2},   // -X +Z
    {Corner, 3},   // +X +Z
    {Tee, 2},      // -X +X +Z
    {Straight, 1}, // -Z +Z
    {Tee, 1},      // -X -Z +Z
    {Tee, 3},      // +X -Z +Z
    {Cross, 0},    // all four
};

// A full-height side face at a plane, spanning [a, b] along the other horizontal axis.
struct SideFace {
    uint8_t face;
    float plane;
    float a;
    float b;
};

// A top and bottom rectangle: x range, z range.
struct FloorRect {
    float x0, x1, z0, z1;
};

// The outline of one variant seen from above. The arrays are sized for Cross, the largest case
// with 3 rectangles and 12 sides; a shape with more parts needs larger arrays, and the counts tell
// the reader where to stop.
struct CollisionShape {
    FloorRect rects[3];
    int rectCount;
    SideFace sides[12];
    int sideCount;
};

// Half the width of the post and of the rails, so both are 0.25 wide.
constexpr float P = 0.125f;
// Half a block: the distance from the centre to the cell's sides, top and bottom.
constexpr float H = 0.5f;

// A single rectangle with its four sides, for shapes whose outline has no inner corners.
CollisionShape BoxShape(float x0, float x1, float z0, float z1)
{
    return CollisionShape{{{x0, x1, z0, z1}},
                          1,
                          {{FaceNegX, x0, z0, z1}, {FacePosX, x1, z0, z1}, {FaceNegZ, z0, x0, x1},
                           {FacePosZ, z1, x0, x1}},
                          4};
}

// Gives the unturned outline for collision. The rectangles of a shape meet without overlapping, so
// no part of the top or bottom is covered twice, and the sides trace the outer edge only. In the
// corner, the -Z arm ends at z = -0.125, where the wider +X rectangle begins, and no side is
// placed on that seam.
CollisionShape ShapeOf(uint32_t variant)
{
    switch (variant) {
    case End:
        return BoxShape(-P, H, -P, P);
    case Straight:
    case Display:
        return BoxShape(-H, H, -P, P);
    case Corner:
        return CollisionShape{{{-P, P, -H, -P}, {-P, H, -P, P}},
                              2,
                              {{FaceNegZ, -H, -P, P},
                               {FaceNegZ, -P, P, H},
                               {FacePosZ, P, -P, H},
                               {FaceNegX, -P, -H, P},
                               {FacePosX, H, -P, P},
                               {FacePosX, P, -H, -P}},
                              6};
    case Tee:
        return CollisionShape{{{-P, P, -H, -P}, {-H, H, -P, P}},
                              2,
                              {{FaceNegZ, -H, -P, P},
                               {FaceNegZ, -P, -H, -P},
                               {FaceNegZ, -P, P, H},
                               {FacePosZ, P, -H, H},
                               {FaceNegX, -H, -P, P},
                               {FaceNegX, -P, -H, -P},
                               {FacePosX, H, -P, P},
                               {FacePosX, P, -H, -P}},
                              8};
    case Cross:
        return CollisionShape{{{-P, P, -H, H}, {-H, -P, -P, P}, {P, H, -P, P}},
                              3,
                              {{FaceNegZ, -H, -P, P},
                               {FaceNegZ, -P, -H, -P},
                               {FaceNegZ, -P, P, H},
                               {FacePosZ, H, -P, P},
                               {FacePosZ, P, -H, -P},
                               {FacePosZ, P, P, H},
                               {FaceNegX, -H, -P, P},
                               {FaceNegX, -P, P, H},
                               {FaceNegX, -P, -H, -P},
                               {FacePosX, H, -P, P},
                               {FacePosX, P, P, H},
                               {FacePosX, P, -H, -P}},
                              12};
    // The bare post, 0.25 by 0.25.
    default:
        return BoxShape(-P, P, -P, P);
    }
}

}  // namespace

CBlockFence::CBlockFence() : CItemBlock(kFenceVariantCount)
{
    m_displayVariant = Display;
    m_ownCollisionFaces = 1;
    // No variant fills a side of its cell: even the cross touches each side with a strip only 0.25
    // wide. The neighbours' faces therefore remain visible, and none of the masks claims a face.
    m_culledFaces = 0;
    m_occludingFaces = 0;
    m_skyBlockingFaces = 0;
    m_orientationMask = 0x04;
    for (uint32_t v = 0; v < kFenceVariantCount; ++v) {
        SetModelBounds(v, kVariantBounds[v].centre, kVariantBounds[v].size);
    }
}

void CBlockFenceWooden::Init()
{
    BuildStyleA(11);
    PrecomputeOrientations();
}

void CBlockFenceStone::Init()
{
    BuildStyleA(2);
    PrecomputeOrientations();
}

void CBlockFenceSteel::Init()
{
    BuildStyleB(13);
    PrecomputeOrientations();
}

void CBlockFenceCopper::Init()
{
    BuildStyleB(17);
    PrecomputeOrientations();
}

// A rail from the block's mid-height up to 0.25 above it, 0.25 tall.
void CBlockFence::BuildStyleA(uint32_t palette)
{
    BuildStyle(palette, 0.0f, 0.25f);
}

// A rail set higher and half as tall: from 0.25 to 0.375 above the centre.
void CBlockFence::BuildStyleB(uint32_t palette)
{
    BuildStyle(palette, 0.25f, 0.375f);
}

// Adds the drawn quads of every variant in one palette entry; the two heights are measured from
// the block's centre. Post and rails are assembled from kVariantRails, so the shape follows the
// rail bits, while the turn is left to the orientation chosen at lookup.
void CBlockFence::BuildStyle(uint32_t palette, float railBottom, float railTop)
{
    const float railHeight = railTop - railBottom;
    const float railMid = (railBottom + railTop) * 0.5f;
    for (uint32_t v = 0; v < kFenceVariantCount; ++v) {
        // The extents are full lengths, not halves. On top and bottom faces the first runs along x
        // and the second along z; on side faces the first is horizontal and the second vertical.
        const auto add = [&](uint8_t face, float x, float y, float z, float first, float second) {
            ModelQuad quad;
            quad.m_centre[0] = x;
            quad.m_centre[1] = y;
            quad.m_centre[2] = z;
            quad.m_firstExtent = first;
            quad.m_secondExtent = second;
            quad.m_face = face;
            quad.m_palette[0] = palette;
            AddModelQuad(v, quad);
        };
        const uint8_t rails = kVariantRails[v];
        add(FaceNegY, 0, -H, 0, 0.25f, 0.25f);
        add(FacePosY, 0, H, 0, 0.25f, 0.25f);

        // Post sides: split around a rail that leaves them.
        static constexpr struct {
            uint8_t face;
            uint8_t rail;
            float x;
            float z;
        } kPostSides[4] = {
            {FaceNegX, RailNegX, -P, 0}, {FacePosX, RailPosX, P, 0}, {FaceNegZ, RailNegZ, 0, -P},
            {FacePosZ, RailPosZ, 0, P}};
        for (const auto& side : kPostSides) {
            // The rail is as wide as the post and hides the band where it joins, so only the parts
            // below and above are drawn. With a rail from 0 to 0.25, the lower part is 0.5 tall
            // around y = -0.25 and the upper part 0.25 tall around y = 0.375. Without a rail, one
            // quad covers the full height.
            if (rails & side.rail) {
                add(side.face, side.x, (-H + railBottom) * 0.5f, side.z, 0.25f, railBottom + H);
                add(side.face, side.x, (railTop + H) * 0.5f, side.z, 0.25f, H - railTop);
            } else {
                add(side.face, side.x, 0, side.z, 0.25f, 1.0f);
            }
        }

        // Rails: bottom, top, two long sides, and the outer end on the display variant only.
        const float mid = (P + H) * 0.5f;  // 0.3125
        // Together with mid this spans 0.125 to 0.5, from the post's side to the cell's edge.
        const float length = H - P;        // 0.375
        // In a placed fence the outer end meets the neighbour's rail and is never seen; the
        // display variant stands alone, so its ends have to be closed.
        const bool ends = v == Display;
        if (rails & RailPosX || rails & RailNegX) {
            for (float sign : {1.0f, -1.0f}) {
                if (!(rails & (sign > 0 ? RailPosX : RailNegX))) {
                    continue;
                }
                add(FaceNegY, sign * mid, railBottom, 0, length, 0.25f);
                add(FacePosY, sign * mid, railTop, 0, length, 0.25f);
                add(FaceNegZ, sign * mid, railMid, -P, length, railHeight);
                add(FacePosZ, sign * mid, railMid, P, length, railHeight);
                if (ends) {
                    add(sign > 0 ? FacePosX : FaceNegX, sign * H, railMid, 0, 0.25f, railHeight);
                }
            }
        }
        // The same rails along z. They get no end quads, since the display variant has rails along
        // x only.
        for (float sign : {-1.0f, 1.0f}) {
            if (!(rails & (sign < 0 ? RailNegZ : RailPosZ))) {
                continue;
            }
            add(FaceNegY, 0, railBottom, sign * mid, 0.25f, length);
            add(FacePosY, 0, railTop, sign * mid, 0.25f, length);
            add(FaceNegX, -P, railMid, sign * mid, length, railHeight);
            add(FacePosX, P, railMid, sign * mid, length, railHeight);
        }
    }
}

// Adds collision quads from ShapeOf for each variant. They ignore the rail heights: an arm
// collides over the full block height, from -0.5 to 0.5, so the space above and below a rail is
// closed as well. Every material therefore has the same collision shape.
void CBlockFence::BuildCollisionQuads()
{
    for (uint32_t v = 0; v < kFenceVariantCount; ++v) {
        const CollisionShape shape = ShapeOf(v);
        const auto add = [&](uint8_t face, float x, float y, float z, float first, float second) {
            CollisionQuad quad;
            quad.m_centre[0] = x;
            quad.m_centre[1] = y;
            quad.m_centre[2] = z;
            quad.m_firstExtent = first;
            quad.m_secondExtent = second;
            quad.m_face = face;
            AddCollisionQuad(v, quad);
        };
        for (int r = 0; r < shape.rectCount; ++r) {
            const FloorRect& rect = shape.rects[r];
            const float cx = (rect.x0 + rect.x1) * 0.5f;
            const float cz = (rect.z0 + rect.z1) * 0.5f;
            add(FaceNegY, cx, -H, cz, rect.x1 - rect.x0, rect.z1 - rect.z0);
            add(FacePosY, cx, H, cz, rect.x1 - rect.x0, rect.z1 - rect.z0);
        }
        for (int s = 0; s < shape.sideCount; ++s) {
            const SideFace& side = shape.sides[s];
            // The quad is centred on its span: a side from 0.125 to 0.5 has its centre at 0.3125
            // and a length of 0.375.
            const float centre = (side.a + side.b) * 0.5f;
            if (side.face == FaceNegX || side.face == FacePosX) {
                add(side.face, side.plane, 0, centre, side.b - side.a, 1.0f);
            } else {
                add(side.face, centre, 0, side.plane, side.b - side.a, 1.0f);
            }
        }
    }
}

// Only a neighbour with this block's own id connects, so a fence with another id counts as no
// neighbour. Only entries 0 to 3, the horizontal ones, are read; nothing above or below affects
// the shape.
void CBlockFence::SelectVariant(const NeighbourIds& neighbours, uint8_t& orientation, uint32_t& variant) const
{
    const auto connected = [&](int i) { return neighbours[i] == m_id ? 1u : 0u; };
    const uint32_t pattern = connected(0) | connected(1) << 1 | connected(2) << 2 | connected(3) << 3;
    variant = kChoices[pattern].variant;
    // The low bits hold the turn: neighbours at -X and -Z give Corner with 0x21.
    orientation = static_cast<uint8_t>(0x20 + kChoices[pattern].turn);
}

// Either decodes the stored byte or works the shape out from the neighbours. A stored byte holds
// the variant in its high four bits and the turn in its low four, so 0x13 means variant 1 with
// orientation 0x23. With a stored byte the neighbours are not looked at.
void CBlockFence::ResolveVariant(const uint8_t* pData, bool storedByte, const NeighbourIds& neighbours,
                                 uint32_t& variant, uint8_t& orientation) const
{
    if (storedByte) {
        const uint8_t data = pData != nullptr ? *pData : kDefaultOrientationByte;
        variant = data >> 4;
        orientation = static_cast<uint8_t>(0x20 | (data & 0x0F));
        // A byte can name up to 16 variants, more than exist, so a number beyond the count becomes
        // the post before it is used as an index.
        if (variant >= m_variantCount) {
            variant = Post;
        }
        return;
    }
    SelectVariant(neighbours, orientation, variant);
}

// Count, quads and corner data each resolve the variant afresh from the same inputs. Callers have
// to pass the same data, flags and neighbours to all three, or an index taken from the count may
// belong to another shape.
uint8_t CBlockFence::GetFaceQuadCount(uint8_t face, const uint8_t* pData, bool collision, bool storedByte,
                                      const NeighbourIds& neighbours) const
{
    uint32_t variant = 0;
    uint8_t orientation = 0;
    ResolveVariant(pData, storedByte, neighbours, variant, orientation);
    return CountFor(variant, orientation, face, collision);
}

const void* CBlockFence::GetFaceQuads(uint8_t face, uint8_t index, const uint8_t* pData, bool collision,
                                      bool storedByte, const NeighbourIds& neighbours) const
{
    uint32_t variant = 0;
    uint8_t orientation = 0;
    ResolveVariant(pData, storedByte, neighbours, variant, orientation);
    return QuadsFor(variant, orientation, face, index, collision);
}

const CornerRecord* CBlockFence::GetFaceData(uint8_t face, uint8_t index, const uint8_t* pData, bool collision,
                                             bool storedByte, const NeighbourIds& neighbours) const
{
    uint32_t variant = 0;
    uint8_t orientation = 0;
    ResolveVariant(pData, storedByte, neighbours, variant, orientation);
    return CornersFor(variant, orientation, face, index, collision);
}

// Tests the post alone, whatever variant is shown, so a point inside a rail is reported as
// outside. The comparisons are strict: a point exactly on the surface, such as x = 0.125, does not
// count.
bool CBlockFence::ContainsPoint(const float point[3], uint8_t) const
{
    return std::fabs(point[0]) < P && std::fabs(point[1]) < H && std::fabs(point[2]) < P;
}

// Works on the post's box at full height; the rails play no part, and the variant is not resolved.
bool CBlockFence::RayTest(uint8_t, const float point[3], float margin, uint8_t, float push[3], uint8_t&) const
{
    static constexpr float kMin[3] = {-P, -H, -P};
    static constexpr float kMax[3] = {P, H, P};
    float best = FLT_MAX;
    // Only the post's four sides; the face output stays as the caller set it.
    return NearestFacePush(kMin, kMax, 0x3F, (1u << FaceNegY) | (1u << FacePosY), point, margin, push, nullptr,
                           best);
}

}  // namespace Actors
