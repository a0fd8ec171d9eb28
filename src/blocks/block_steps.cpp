/*
 * Builds the two stair models from flat quads and answers point and push-out tests against the
 * same shape. Each Init adds the shared quads with one tile, then its own sides, and calls
 * PrecomputeOrientations once the whole list is in place. The tests do not read those quads: they
 * restate the solid as boxes in model space, so a change of shape has to be made in both places.
 */
#include "blocks/block_steps.h"

#include <algorithm>
#include <cfloat>

#include "blocks/block_tables.h"

namespace Actors {

// The extents follow the face's right and up vectors: on an X face first spans z and second spans
// y, on a Y face they span x and z.
void CBlockSteps::AddQuad(uint8_t face, float x, float y, float z, float first, float second, const TileUV& tile)
{
    ModelQuad quad;
    quad.m_centre[0] = x;
    quad.m_centre[1] = y;
    quad.m_centre[2] = z;
    quad.m_firstExtent = first;
    quad.m_secondExtent = second;
    quad.m_face = face;
    quad.m_uvOffset[0] = tile.u;
    quad.m_uvOffset[1] = tile.v;
    AddModelQuad(0, quad);
}

void CBlockSteps::AddCommonQuads(const TileUV& tile)
{
    AddQuad(FaceNegY, 0.0f, -0.5f, 0.0f, 1.0f, 1.0f, tile);
    AddQuad(FacePosY, 0.0f, 0.5f, 0.25f, 1.0f, 0.5f, tile);
    AddQuad(FacePosY, 0.0f, 0.0f, -0.25f, 1.0f, 0.5f, tile);
    AddQuad(FaceNegZ, 0.0f, -0.25f, -0.5f, 1.0f, 0.5f, tile);
    AddQuad(FaceNegZ, 0.0f, 0.25f, 0.0f, 1.0f, 0.5f, tile);
    AddQuad(FacePosZ, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, tile);
}

void CBlockStepsStone::Init()
{
    const TileUV tile = GetTileUV(0);
    AddCommonQuads(tile);
    AddQuad(FaceNegX, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f, tile);
    AddQuad(FaceNegX, -0.5f, -0.25f, -0.25f, 0.5f, 0.5f, tile);
    AddQuad(FacePosX, 0.5f, 0.0f, 0.25f, 0.5f, 1.0f, tile);
    AddQuad(FacePosX, 0.5f, -0.25f, -0.25f, 0.5f, 0.5f, tile);
    PrecomputeOrientations();
}

void CBlockStepsWooden::Init()
{
    const TileUV tile = GetTileUV(0);
    AddCommonQuads(tile);
    // Each pair is y, then z. The absent fourth square, (0.25, -0.25), is the open space above the
    // front half.
    static constexpr float kSquares[3][2] = {{-0.25f, 0.25f}, {0.25f, 0.25f}, {-0.25f, -0.25f}};
    for (float x : {-0.5f, 0.5f}) {
        const uint8_t face = x < 0.0f ? FaceNegX : FacePosX;
        for (const auto& square : kSquares) {
            AddQuad(face, x, square[0], square[1], 0.5f, 0.5f, tile);
        }
    }
    PrecomputeOrientations();
}

bool CBlockSteps::ContainsPoint(const float point[3], uint8_t data) const
{
    float q[3];
    Rotate(kBlockRotationsInverse[OrientationIndex(data)], point, q);
    if (q[0] < -0.5f || q[0] > 0.5f) {
        return false;
    }
    // The slab stops short of y = 0 and the upper block starts there, so a point exactly on the
    // front tread counts as outside.
    const bool inSlab = q[1] >= -0.5f && q[1] < 0.0f && q[2] >= -0.5f && q[2] <= 0.5f;
    const bool inUpper = q[1] >= 0.0f && q[1] <= 0.5f && q[2] >= 0.0f && q[2] <= 0.5f;
    return inSlab || inUpper;
}

bool CBlockSteps::RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                          uint8_t& face) const
{
    const uint8_t o = OrientationIndex(data);
    const float* m = kBlockRotations[o];
    // The world faces on which the model's back (+Z) and front (-Z) land under this orientation.
    uint8_t worldBack = 0;
    uint8_t worldFront = 0;
    // The remap goes from world face to model face, so the reverse lookup is a search; each row is
    // a permutation, so both faces are found.
    for (uint8_t k = 0; k < kFaceCount; ++k) {
        if (kFaceRemap[o][k] == FacePosZ) {
            worldBack = k;
        }
        if (kFaceRemap[o][k] == FaceNegZ) {
            worldFront = k;
        }
    }
    struct Box {
        float min[3];
        float max[3];
        uint8_t excluded;
    };
    // The low box's +Z side lies against the tall box, so a push that way would end inside the
    // stairs.
    Box boxes[2] = {
        {{-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, static_cast<uint8_t>(1u << worldBack)},
        {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.0f, 0.0f}, static_cast<uint8_t>((1u << worldBack) | (1u << worldFront))},
    };
    float best = FLT_MAX;
    bool answered = false;
    for (Box& box : boxes) {
        float a[3];
        float b[3];
        Rotate(m, box.min, a);
        Rotate(m, box.max, b);
        // A turn can swap the corners: for byte 0x22 the tall box's z range 0 to 0.5 becomes 0 to
        // -0.5 and is reordered to -0.5 to 0.
        for (int i = 0; i < 3; ++i) {
            box.min[i] = std::min(a[i], b[i]);
            box.max[i] = std::max(a[i], b[i]);
        }
        answered |= NearestFacePush(box.min, box.max, openFaces, box.excluded, point, margin, push, &face, best);
    }
    return answered;
}

}  // namespace Actors
