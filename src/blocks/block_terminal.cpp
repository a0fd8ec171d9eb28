#include "blocks/block_terminal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "blocks/block_tables.h"
#include "blocks/eighth_solid.h"

namespace Actors {

namespace {

constexpr uint32_t kRecessWallPalette = 13;

// A console's surface: the faces that look into the screen recess are its walls, except the screen at the
// recess's floor; every other face shows the block's tile of its direction.
Surface ConsoleSurface(const CItemBlock& block, const EighthBox& recess, const Surface& screen, uint8_t face, int x,
                       int y, int z)
{
    if (recess.Faces(face, x, y, z)) {
        return face == FaceNegZ ? screen : Surface::Palette(kRecessWallPalette);
    }
    return Surface::Tile(block.GetTileUV(ModelTileFace(face)));
}

}  // namespace

void CBlockTerminal::Init()
{
    static constexpr EighthBox kRecess{-3, 3, -3, 3, -4, -3};
    CEighthSolid solid;
    solid.Add({-4, 4, -4, 4, -4, 1});   // body
    solid.Add({-4, 4, -4, 3, 1, 2});    // back step 1
    solid.Add({-4, 4, -4, -1, 2, 3});   // back step 2, low
    solid.Add({-3, 3, -4, 2, 2, 3});    // back step 2, high
    solid.Add({-3, 3, -4, -2, 3, 4});   // back step 3, low
    solid.Add({-2, 2, -4, 1, 3, 4});    // back step 3, high
    solid.Remove(kRecess);
    const Surface screen = Surface::Palette(16);
    solid.AddQuads(*this, [&](uint8_t face, int x, int y, int z) {
        return ConsoleSurface(*this, kRecess, screen, face, x, y, z);
    });
    PrecomputeOrientations();
}

TileUV CBlockTerminal::GetTileUV(uint8_t face) const { return FaceTile({31, 31, 27, 28, 30, 29}, face); }

CBlockTerminalEx::CBlockTerminalEx()
{
    static constexpr float kCentre[3] = {0.0f, 0.0f, 0.25f};
    static constexpr float kSize[3] = {1.0f, 1.0f, 0.5f};
    SetModelBounds(0, kCentre, kSize);
}

void CBlockTerminalEx::Init()
{
    static constexpr EighthBox kRecess{-3, 3, -3, 3, 0, 1};
    CEighthSolid solid;
    solid.Add({-4, 4, -4, 4, 0, 2});   // panel
    solid.Add({-3, 3, -4, 3, 2, 3});   // back 1
    solid.Add({-2, 2, -4, 2, 3, 4});   // back 2
    solid.Remove(kRecess);
    const Surface screen = Surface::Tile(GetTileUV(FacePosZ));
    solid.AddQuads(*this, [&](uint8_t face, int x, int y, int z) {
        return ConsoleSurface(*this, kRecess, screen, face, x, y, z);
    });
    PrecomputeOrientations();
}

bool CBlockTerminalEx::ContainsPoint(const float point[3], uint8_t data) const
{
    float q[3];
    Rotate(kBlockRotationsInverse[OrientationIndex(data)], point, q);
    return std::fabs(q[0]) < 0.5f && std::fabs(q[1]) < 0.5f && std::fabs(q[2] - 0.25f) < 0.25f;
}

bool CBlockTerminalEx::RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                               uint8_t& face) const
{
    if (openFaces == 0) {
        return false;
    }
    // The back half, turned like the model and ordered so that each axis runs from its smaller value.
    static constexpr float kBackMin[3] = {-0.5f, -0.5f, 0.0f};
    static constexpr float kBackMax[3] = {0.5f, 0.5f, 0.5f};
    const float* m = kBlockRotations[OrientationIndex(data)];
    float a[3];
    float b[3];
    Rotate(m, kBackMin, a);
    Rotate(m, kBackMax, b);
    float boxMin[3];
    float boxMax[3];
    for (int i = 0; i < 3; ++i) {
        boxMin[i] = std::min(a[i], b[i]);
        boxMax[i] = std::max(a[i], b[i]);
    }
    // A drop leaves the panel through a side only, never through its top or bottom.
    static constexpr uint8_t kVertical = (1u << FaceNegY) | (1u << FacePosY);
    float best = FLT_MAX;
    NearestFacePush(boxMin, boxMax, openFaces, kVertical, point, margin, push, &face, best);
    return best < FLT_MAX;
}

TileUV CBlockTerminalEx::GetTileUV(uint8_t face) const { return FaceTile({37, 37, 33, 34, 36, 35}, face); }

}  // namespace Actors
