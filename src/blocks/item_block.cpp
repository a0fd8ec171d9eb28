/*
 * Turns a block's model quads into face lists and bounds for each allowed orientation, and answers
 * world queries from them. Init adds the quads of a cube, and PrecomputeOrientations lets the base
 * class build the model lists before turning them. The face queries then go through FaceEntry,
 * which maps a data byte and world face to one list entry, so the orientations must be built
 * before any lookup. The remaining methods test points against the block, choose a placement
 * orientation from a look direction, and bind a user to a terminal cell.
 */
#include "blocks/item_block.h"

#include <cfloat>
#include <cmath>
#include <mutex>

#include "blocks/block_tables.h"

namespace Actors {

namespace {

void SetUnitCubeBounds(BlockBounds& bounds)
{
    // Only the model-frame slots are filled here: box 0 and faces 0 to 5. The slots of the turned
    // orientations get their values later, in RotateBounds.
    bounds = BlockBounds{};
    for (int i = 0; i < 3; ++i) {
        bounds.m_boxSize[0][i] = 1.0f;
    }
    for (int k = 0; k < kFaceCount; ++k) {
        for (int i = 0; i < 3; ++i) {
            bounds.m_faceCentres[k][i] = kFaceNormals[k][i] * 0.5f;
            bounds.m_faceSizes[k][i] = 1.0f;
        }
    }
}

// Copy a model face's records into an orientation's list, turning positions, normals and corner directions.
template <typename Vertex>
void RotateList(const std::vector<Vertex>& source, std::vector<Vertex>& target, const float m[9])
{
    // Copying first carries over the fields that do not turn. Rotate then gets the same array as
    // input and output, so it has to cope with aliasing.
    target = source;
    for (Vertex& vertex : target) {
        Rotate(m, vertex.m_position, vertex.m_position);
        Rotate(m, vertex.m_normal, vertex.m_normal);
    }
}

// The two corner vectors are directions, so they are turned about the origin like normals; the
// rest of the record is copied as it stands.
void RotateCorners(const std::vector<CornerRecord>& source, std::vector<CornerRecord>& target, const float m[9])
{
    target = source;
    for (CornerRecord& corner : target) {
        Rotate(m, corner.m_first, corner.m_first);
        Rotate(m, corner.m_second, corner.m_second);
    }
}

}  // namespace

CItemBlock::CItemBlock(uint32_t variantCount)
    : CItem(variantCount), m_bounds(std::make_unique<BlockBounds[]>(variantCount))
{
    // The base class starts with a tile size of 1; a block's texture covers one atlas tile, 1/32
    // of the atlas width.
    m_modelScale = 1.0f;
    m_tileSize = kAtlasTileSize;
    // Each variant starts as a unit cube, so bounds are usable even when SetModelBounds is not
    // called for it.
    for (uint32_t v = 0; v < variantCount; ++v) {
        SetUnitCubeBounds(m_bounds[v]);
    }
}

void CItemBlock::Init()
{
    // Quads are added to variant 0 in this order, which is not the numeric order of the faces.
    static constexpr uint8_t kCubeFaceOrder[6] = {FaceNegX, FacePosX, FacePosY, FaceNegY, FacePosZ, FaceNegZ};
    for (uint8_t face : kCubeFaceOrder) {
        ModelQuad quad;
        for (int i = 0; i < 3; ++i) {
            quad.m_centre[i] = kFaceNormals[face][i] * 0.5f;
        }
        quad.m_firstExtent = 1.0f;
        quad.m_secondExtent = 1.0f;
        quad.m_face = face;
        // A virtual call, so a derived block supplies its own tiles here while the rest of the
        // cube stays the same.
        const TileUV tile = GetTileUV(face);
        quad.m_uvOffset[0] = tile.u;
        quad.m_uvOffset[1] = tile.v;
        AddModelQuad(0, quad);
    }
    // Has to follow the loop, because the lists are built from the quads added above.
    PrecomputeOrientations();
}

void CItemBlock::Release()
{
    // The bounds are gone after this, so nothing may read m_bounds once the block is released.
    m_bounds.reset();
    CItem::Release();
}

TileUV CItemBlock::GetTileUV(uint8_t) const
{
    // Without an override, each face shows the tile at the atlas origin.
    return {};
}

bool CItemBlock::IsOrientationBuilt(uint8_t o) const
{
    if (o >= kOrientationCount) {
        return false;
    }
    // Four turns share a code, and the code is the bit number in the mask: index 13 gives code 3,
    // tested with 0x08.
    const uint8_t code = o / 4;
    if (code == 2) {
        // The upright index counts as built even when the mask lacks bit 2, since FaceEntry needs
        // a list to fall back to.
        return o == kUprightOrientationIndex || (m_orientationMask & 0x04) != 0;
    }
    return (m_orientationMask & (1u << code)) != 0;
}

void CItemBlock::PrecomputeOrientations()
{
    // Collision quads must be in place before CItem::Init, which makes the face lists from them.
    // They are derived from the model bounds, so those must be final by now too.
    if (m_ownCollisionFaces != 0) {
        BuildCollisionQuads();
    }
    // The qualified name calls the base version directly; a virtual call would re-enter the
    // block's own Init and come back here.
    CItem::Init();
    for (uint32_t v = 0; v < m_variantCount; ++v) {
        RotateBounds(v);
        ItemVariant& variant = m_variants[v];
        // Built first and whatever the mask says: codes 0, 1, 3, 4 and 5 copy from orientation 8.
        BuildOrientationLists(variant, 8);
        const auto buildCode = [&](int code) {
            for (int t = 0; t < 4; ++t) {
                BuildOrientationLists(variant, static_cast<uint8_t>(code * 4 + t));
            }
        };
        // Indices 9 to 11 still read the model from the entries of orientation 0. They must be
        // built before buildCode(0), which overwrites those entries with turned lists.
        if (m_orientationMask & 0x04) {
            for (uint8_t o = 9; o <= 11; ++o) {
                BuildOrientationLists(variant, o);
            }
        }
        if (m_orientationMask & 0x08) {
            buildCode(3);
        }
        if (m_orientationMask & 0x01) {
            buildCode(0);
        }
        if (m_orientationMask & 0x02) {
            buildCode(1);
        }
        if (m_orientationMask & 0x10) {
            buildCode(4);
        }
        if (m_orientationMask & 0x20) {
            buildCode(5);
        }
    }
}

void CItemBlock::BuildOrientationLists(ItemVariant& variant, uint8_t o)
{
    const float* m = kBlockRotations[o];
    // Orientations 8-11 read the model as built (entries of orientation 0); the others read orientation 8,
    // which is the same model, so building code 0 cannot disturb its own source.
    const bool fromModel = o >= 8 && o <= 11;
    std::vector<ItemVertex> vertices[6];
    std::vector<CornerRecord> corners[6];
    std::vector<CollisionVertex> collision[6];
    std::vector<CornerRecord> collisionCorners[6];
    for (int k = 0; k < kFaceCount; ++k) {
        // World face k shows the model face that the turn brings there, so the list is fetched by
        // model face but stored by world face. For orientation 13, entries 78 to 83 are filled
        // from entries 48 to 53.
        const uint8_t modelFace = kFaceRemap[o][k];
        const uint32_t source = fromModel ? modelFace : 48u + modelFace;
        RotateList(variant.m_vertexLists[source], vertices[k], m);
        RotateCorners(variant.m_cornerLists[source], corners[k], m);
        // Without own collision faces, the collision lists are neither read nor written for the
        // orientation.
        if (m_ownCollisionFaces != 0) {
            RotateList(variant.m_collisionLists[source], collision[k], m);
            RotateCorners(variant.m_collisionCornerLists[source], collisionCorners[k], m);
        }
    }
    for (int k = 0; k < kFaceCount; ++k) {
        const uint32_t entry = o * 6u + k;
        variant.m_vertexLists[entry] = std::move(vertices[k]);
        variant.m_cornerLists[entry] = std::move(corners[k]);
        if (m_ownCollisionFaces != 0) {
            variant.m_collisionLists[entry] = std::move(collision[k]);
            variant.m_collisionCornerLists[entry] = std::move(collisionCorners[k]);
        }
    }
}

void CItemBlock::RotateBounds(uint32_t v)
{
    BlockBounds& b = m_bounds[v];
    for (int o = 0; o < kOrientationCount; ++o) {
        const float* m = kBlockRotations[o];
        // Slot 0 holds the model box and slot 1 + o its turned copy. Faces work alike: 0 to 5 are
        // the model's, and world face k of orientation o is at 6 + 6 * o + k, so orientation 9,
        // face 3 is slot 63.
        Rotate(m, b.m_boxCentre[0], b.m_boxCentre[1 + o]);
        Rotate(m, b.m_boxSize[0], b.m_boxSize[1 + o]);
        for (int i = 0; i < 3; ++i) {
            // A size is turned like a vector, which can leave negative components; extents must be
            // lengths.
            b.m_boxSize[1 + o][i] = std::fabs(b.m_boxSize[1 + o][i]);
        }
        for (int k = 0; k < kFaceCount; ++k) {
            const uint8_t modelFace = kFaceRemap[o][k];
            Rotate(m, b.m_faceCentres[modelFace], b.m_faceCentres[6 + 6 * o + k]);
            for (int i = 0; i < 3; ++i) {
                b.m_faceSizes[6 + 6 * o + k][i] = b.m_faceSizes[modelFace][i];
            }
        }
        // An odd quarter turn about a code's axis swaps the extents of the two faces on that axis.
        const int code = o / 4;
        const int turn = o % 4;
        if (turn == 1 || turn == 3) {
            // Picks the first of the two faces on the code's axis: codes 0 and 1 give face 0,
            // codes 2 and 3 face 2, codes 4 and 5 face 4.
            const int axisFace = (code / 2) * 2;
            const int swapA = code < 2 ? 1 : 0;
            const int swapB = code < 2 ? 2 : (code < 4 ? 1 : 2);
            for (int f = axisFace; f < axisFace + 2; ++f) {
                float* size = b.m_faceSizes[6 + 6 * o + f];
                std::swap(size[swapA], size[swapB]);
            }
        }
    }
}

// Writes the model slots only. Call it before PrecomputeOrientations, or the turned slots keep
// values derived from the old box.
void CItemBlock::SetModelBounds(uint32_t variant, const float centre[3], const float size[3])
{
    BlockBounds& b = m_bounds[variant];
    for (int i = 0; i < 3; ++i) {
        b.m_boxCentre[0][i] = centre[i];
        b.m_boxSize[0][i] = size[i];
    }
    for (int k = 0; k < kFaceCount; ++k) {
        for (int i = 0; i < 3; ++i) {
            // Half the size along the normal puts the centre on the box surface: with centre 0 and
            // height 0.5, the +Y face lies at 0.25.
            b.m_faceCentres[k][i] = centre[i] + kFaceNormals[k][i] * size[i] * 0.5f;
        }
        // Faces come in pairs per axis. The first two sizes are the in-plane extents, (z, y) for X
        // faces, (x, z) for Y faces and (x, y) for Z faces, the same order BuildCollisionQuads
        // passes them in.
        const int axis = k / 2;
        b.m_faceSizes[k][0] = axis == 0 ? size[2] : size[0];
        b.m_faceSizes[k][1] = axis == 1 ? size[2] : size[1];
        b.m_faceSizes[k][2] = 1.0f;
    }
}

void CItemBlock::BuildCollisionQuads()
{
    // Makes one quad per face of each variant's model box. The offsets are relative to the box
    // centre, so a box that is off-centre in its cell keeps its place.
    for (uint32_t v = 0; v < m_variantCount; ++v) {
        const float* c = m_bounds[v].m_boxCentre[0];
        const float* s = m_bounds[v].m_boxSize[0];
        const auto add = [&](uint8_t face, float dx, float dy, float dz, float first, float second) {
            CollisionQuad quad;
            quad.m_centre[0] = c[0] + dx;
            quad.m_centre[1] = c[1] + dy;
            quad.m_centre[2] = c[2] + dz;
            quad.m_firstExtent = first;
            quad.m_secondExtent = second;
            quad.m_face = face;
            AddCollisionQuad(v, quad);
        };
        add(FaceNegX, -s[0] / 2, 0, 0, s[2], s[1]);
        add(FacePosX, s[0] / 2, 0, 0, s[2], s[1]);
        add(FacePosY, 0, s[1] / 2, 0, s[0], s[2]);
        add(FaceNegY, 0, -s[1] / 2, 0, s[0], s[2]);
        add(FacePosZ, 0, 0, s[2] / 2, s[0], s[1]);
        add(FaceNegZ, 0, 0, -s[2] / 2, s[0], s[1]);
    }
}

uint32_t CItemBlock::FaceEntry(uint8_t data, uint8_t face, uint32_t, bool, uint8_t& modelFace) const
{
    uint8_t o = OrientationIndex(data);
    // A stored byte may name an orientation this type does not allow; its lists were not filled,
    // so the upright ones stand in. Orientation 13 with face 3 would give entry 81.
    if (!IsOrientationBuilt(o)) {
        o = kUprightOrientationIndex;
    }
    modelFace = kFaceRemap[o][face];
    return o * 6u + face;
}

uint8_t CItemBlock::CountFor(uint32_t variant, uint8_t data, uint8_t face, bool collision) const
{
    if (face >= kFaceCount || variant >= m_variantCount) {
        return 0;
    }
    uint8_t modelFace = 0;
    FaceEntry(data, face, variant, collision, modelFace);
    const ItemVariant& v = m_variants[variant];
    // Counts are kept per model face, as turning a face does not change how many quads it has. The
    // lists are kept per orientation entry, which is why FaceEntry answers both numbers.
    return collision ? v.m_collisionCounts[modelFace] : v.m_modelCounts[modelFace];
}

const void* CItemBlock::QuadsFor(uint32_t variant, uint8_t data, uint8_t face, uint8_t index, bool collision) const
{
    // The variant is checked as well as the face, because both index arrays directly; a caller
    // sees a bad value as a missing record.
    if (face >= kFaceCount || variant >= m_variantCount) {
        return nullptr;
    }
    uint8_t modelFace = 0;
    const uint32_t entry = FaceEntry(data, face, variant, collision, modelFace);
    return FaceRecord(m_variants[variant], entry, index, collision);
}

const CornerRecord* CItemBlock::CornersFor(uint32_t variant, uint8_t data, uint8_t face, uint8_t index,
                                           bool collision) const
{
    if (face >= kFaceCount || variant >= m_variantCount) {
        return nullptr;
    }
    uint8_t modelFace = 0;
    const uint32_t entry = FaceEntry(data, face, variant, collision, modelFace);
    return CornerRecordAt(m_variants[variant], entry, index, collision);
}

uint8_t CItemBlock::GetFaceQuadCount(uint8_t face, const uint8_t* pData, bool collision, bool,
                                     const NeighbourIds&) const
{
    // Without a data byte, the default orientation is used, as for an item that is not placed in a
    // cell.
    return CountFor(m_displayVariant, pData != nullptr ? *pData : kDefaultOrientationByte, face, collision);
}

const void* CItemBlock::GetFaceQuads(uint8_t face, uint8_t index, const uint8_t* pData, bool collision, bool,
                                     const NeighbourIds&) const
{
    return QuadsFor(m_displayVariant, pData != nullptr ? *pData : kDefaultOrientationByte, face, index, collision);
}

const CornerRecord* CItemBlock::GetFaceData(uint8_t face, uint8_t index, const uint8_t* pData, bool collision, bool,
                                            const NeighbourIds&) const
{
    return CornersFor(m_displayVariant, pData != nullptr ? *pData : kDefaultOrientationByte, face, index, collision);
}

bool CItemBlock::ContainsPoint(const float point[3], uint8_t) const
{
    for (int i = 0; i < 3; ++i) {
        // The point is relative to the cell centre, and the limits are inclusive, so a point
        // exactly on a face is contained.
        if (point[i] < -0.5f || point[i] > 0.5f) {
            return false;
        }
    }
    return true;
}

// Finds the top-face quad closest below the point. The distance is both input and output: the
// caller sets the largest drop it accepts, and only a smaller one replaces it. With the point at
// 0.75 and a quad at 0.5, the drop is 0.25.
bool CItemBlock::GetWalkableHeight(const float point[3], uint8_t data, float& distance) const
{
    const bool collision = m_ownCollisionFaces != 0;
    const uint8_t n = GetFaceQuadCount(FacePosY, &data, collision, true, kNoNeighbours);
    bool found = false;
    for (uint32_t q = 0; q < n; ++q) {
        const float* corners[4];
        bool complete = true;
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t index = q * 4 + c;
            // Records are asked for by an 8-bit index, four per quad, so quads from number 64 on
            // cannot be reached and are skipped instead of wrapping round to the first ones.
            const void* record =
                index <= 255 ? GetFaceQuads(FacePosY, static_cast<uint8_t>(index), &data, collision, true,
                                            kNoNeighbours)
                             : nullptr;
            if (record == nullptr) {
                complete = false;
                break;
            }
            // Both vertex layouts start with the position.
            corners[c] = static_cast<const float*>(record);
        }
        // The first corner's height stands for the whole quad, so the quad is taken as level. A
        // quad above the point cannot be stood on from there.
        if (!complete || point[1] < corners[0][1]) {
            continue;
        }
        const float p[3] = {point[0], corners[0][1], point[2]};
        bool inside = true;
        for (int e = 0; e < 4 && inside; ++e) {
            const float* start = corners[e];
            const float* end = corners[(e + 1) % 4];
            // (edge x (0, 1, 0)) . (p - start)
            const float ex = end[0] - start[0];
            const float ez = end[2] - start[2];
            const float cross[3] = {-ez, 0.0f, ex};
            const float dot = cross[0] * (p[0] - start[0]) + cross[2] * (p[2] - start[2]);
            // The point must lie strictly on the inner side of the four edges, so one exactly on
            // an edge is outside. The sign depends on the corners' winding order.
            inside = dot > 0.0f;
        }
        const float drop = point[1] - corners[0][1];
        if (inside && distance > drop) {
            distance = drop;
            found = true;
        }
    }
    return found;
}

bool CItemBlock::NearestFacePush(const float boxMin[3], const float boxMax[3], uint8_t openFaces, uint8_t excluded,
                                 const float point[3], float margin, float push[3], uint8_t* pFace, float& best)
{
    // Only a point inside the box or on its surface is handled; otherwise push, face and best stay
    // untouched.
    for (int i = 0; i < 3; ++i) {
        if (point[i] < boxMin[i] || point[i] > boxMax[i]) {
            return false;
        }
    }
    bool answered = false;
    const uint8_t candidates = openFaces & static_cast<uint8_t>(~excluded);
    for (int k = 0; k < kFaceCount; ++k) {
        if ((candidates & (1u << k)) == 0) {
            continue;
        }
        const int axis = k / 2;
        const float bound = (k % 2 == 0) ? boxMin[axis] : boxMax[axis];
        const float d = std::fabs(bound - point[axis]);
        // The strict comparison means that on a tie the lower face number wins, and that a later
        // box replaces an earlier answer only if it is nearer.
        if (best > d) {
            push[0] = push[1] = push[2] = 0.0f;
            // The push goes to the face and then past it by the margin, outward on either side.
            // From x 0.4 to a bound of 0.5 with margin 0.01 it is 0.11; from -0.4 to -0.5 it is
            // -0.11.
            push[axis] = (k % 2 == 1) ? bound - point[axis] + margin : bound - point[axis] - margin;
            if (pFace != nullptr) {
                *pFace = static_cast<uint8_t>(k);
            }
            best = d;
            answered = true;
        }
    }
    return answered;
}

bool CItemBlock::RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t, float push[3],
                         uint8_t& face) const
{
    if (openFaces == 0) {
        return false;
    }
    static constexpr float kMin[3] = {-0.5f, -0.5f, -0.5f};
    static constexpr float kMax[3] = {0.5f, 0.5f, 0.5f};
    float best = FLT_MAX;
    NearestFacePush(kMin, kMax, openFaces, 0, point, margin, push, &face, best);
    // The nearest distance leaves its start value only if a face was accepted, so a point outside
    // the cube answers false.
    return best < FLT_MAX;
}

uint8_t CItemBlock::GetPlacementOrientation(uint8_t hitFace, const float f[3]) const
{
    // The block touches the surface with the face opposite the one that was hit: hitting the top,
    // face 3, gives code 2. A hit face out of range also gives 2.
    static constexpr uint8_t kTouchingFace[6] = {1, 0, 3, 2, 5, 4};
    uint8_t code = hitFace < kFaceCount ? kTouchingFace[hitFace] : 2;
    if ((m_orientationMask & (1u << code)) == 0) {
        code = 2;
        // When the wanted code is not allowed, a block that permits code 3 uses it for an upward
        // look, and code 2 otherwise.
        if ((m_orientationMask & 0x08) != 0) {
            code = f[1] > 0.0f ? 3 : 2;
        }
    }
    // The fallback may itself be missing from the mask: with only 0x08 set and a level look, code
    // 2 fails here and the default byte is answered.
    if ((m_orientationMask & (1u << code)) == 0) {
        return kDefaultOrientationByte;
    }
    const float* up = kFaceUpVectors[code];
    const float* right = kFaceRightVectors[code];
    // Only the part of the look direction within the face plane matters for the turn, so it is
    // projected on the code's up and right vectors.
    const float fu = f[0] * up[0] + f[1] * up[1] + f[2] * up[2];
    const float fr = f[0] * right[0] + f[1] * right[1] + f[2] * right[2];
    float y = 0.0f;
    float x = 0.0f;
    switch (code) {
    case 0:
        y = fu;
        x = fr;
        break;
    case 1:
        y = -fu;
        x = -fr;
        break;
    case 5:
        y = fr;
        x = -fu;
        break;
    default:
        y = -fr;
        x = fu;
        break;
    }
    constexpr float kTwoPi = 6.2831855f;
    // The offset is 225 degrees, which puts the borders between turns on the diagonals. Since
    // atan2 answers -180 to 180 degrees, the sum is at most 405 and one subtraction is enough. An
    // angle of 0 gives 225 / 360 * 4 = 2.5, so turn 2.
    float a = std::atan2(y, x) + 3.926991f;
    if (a >= kTwoPi) {
        a -= kTwoPi;
    }
    // The mask keeps the turn within 0 to 3 even if rounding brings the quotient up to 4.
    const int turn = static_cast<int>(std::floor(a / kTwoPi * 4.0f)) & 3;
    // The code goes in the high four bits and the turn in the low ones: code 3 with turn 1 is 49.
    return static_cast<uint8_t>(code * 16 + turn);
}

uint16_t CellOfHit(const BlockHit& hit, Math::VectorInt3& key)
{
    // Floor, not a plain cast, so that negative coordinates round down: -0.5 becomes -1, which is
    // column -1, local x 15.
    const int x = static_cast<int>(std::floor(hit.m_point[0]));
    const int y = static_cast<int>(std::floor(hit.m_point[1]));
    const int z = static_cast<int>(std::floor(hit.m_point[2]));
    key = Math::VectorInt3{x >> 4, y >> 8, z >> 4};
    // A column is 16 by 256 by 16 cells with height counted from the top, so the largest index,
    // 65535, just fits. The point (-0.5, 70.2, 18) gives 15 * 4096 + 2 * 256 + 185 = 62137.
    return static_cast<uint16_t>((x & 15) * 4096 + (z & 15) * 256 + (255 - (y & 255)));
}

void CItemBlock::Use(IBlockUser& user, const BlockHit& hit)
{
    ITerminalUsers* pUsers = GetTerminalUsers();
    if (m_terminal == 0 || pUsers == nullptr) {
        return;
    }
    Math::VectorInt3 key;
    const uint16_t cell = CellOfHit(hit, key);
    pUsers->VisitChunk(key, [&](Physics::CPhysicsChunk& chunk) {
        TerminalBinding& binding = user.GetTerminalBinding();
        // Held across the comparison and the writes below, so that another holder of this lock
        // does not see a binding with mixed old and new fields.
        std::scoped_lock lock(binding.m_lock);
        // Only the host keeps the user lists. Using the same cell again changes nothing there, so
        // the player is not added twice.
        if (user.IsHost() && (binding.m_chunk != &chunk || binding.m_cellIndex != cell)) {
            // The player leaves the previous terminal before joining the new one; this has to
            // happen while the binding still holds the old chunk and cell.
            if (binding.m_chunk != nullptr) {
                pUsers->RemoveTerminalUser(*binding.m_chunk, binding.m_cellIndex, user.GetPlayerId());
            }
            pUsers->AddTerminalUser(chunk, cell, user.GetPlayerId());
        }
        binding.m_cellIndex = cell;
        binding.m_blockId = static_cast<uint16_t>(m_id);
        binding.m_chunkKey = key;
        binding.m_chunk = &chunk;
        binding.m_flag = 0;
    });
}

}  // namespace Actors
