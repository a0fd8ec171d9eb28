/*
 * Keeps a solid as one bit per eighth cube and turns its open faces into merged rectangles. A
 * block first shapes the solid with boxes; AddQuads then goes through each face direction and
 * layer, collects the squares with an empty neighbour and joins those that show the same surface.
 * The quads are queued on the item, so this has to happen before the item's Init builds its mesh.
 */
#include "blocks/eighth_solid.h"

#include <array>
#include <optional>

#include "blocks/block_tables.h"

namespace Actors {

namespace {

constexpr int kSide = 8;
constexpr int kHalf = 4;
constexpr float kEighth = 0.125f;

// Shifts each coordinate from -4..3 to 0..7 and packs the three in base 8, x highest: (-4, -4, -4)
// gives 0, (0, 0, 0) gives 292 and (3, 3, 3) gives 511. Callers check the range first, because a z
// of 4 would land on another cube's bit.
int CellBit(int x, int y, int z)
{
    return ((x + kHalf) * kSide + (y + kHalf)) * kSide + (z + kHalf);
}

// The axis a face's right vector (first extent) or up vector (second extent) runs along.
int AxisOf(const float v[3])
{
    // The sign is ignored and the first nonzero component wins, so the vector must lie along one
    // axis.
    return v[0] != 0.0f ? 0 : (v[1] != 0.0f ? 1 : 2);
}

}  // namespace

bool CEighthSolid::Filled(int x, int y, int z) const
{
    // Reading the outside as empty is what makes faces on the cell's border count as open in
    // AddQuads.
    if (x < -kHalf || x >= kHalf || y < -kHalf || y >= kHalf || z < -kHalf || z >= kHalf) {
        return false;
    }
    return m_cells.test(static_cast<size_t>(CellBit(x, y, z)));
}

// The maximum is exclusive, so -4 to 4 covers eight cubes, and parts outside the cell are dropped.
// A later call overrides an earlier one, so the order of Add and Remove shapes the result.
void CEighthSolid::Set(const EighthBox& box, bool filled)
{
    for (int x = box.x0; x < box.x1; ++x) {
        for (int y = box.y0; y < box.y1; ++y) {
            for (int z = box.z0; z < box.z1; ++z) {
                if (x >= -kHalf && x < kHalf && y >= -kHalf && y < kHalf && z >= -kHalf && z < kHalf) {
                    m_cells.set(static_cast<size_t>(CellBit(x, y, z)), filled);
                }
            }
        }
    }
}

void CEighthSolid::AddQuads(CItem& item, const SurfaceOf& surfaceOf) const
{
    for (uint8_t face = 0; face < kFaceCount; ++face) {
        // Faces come in pairs by axis, negative side first: face 5 gives axis 2 and step 1, which
        // is +Z.
        const int normalAxis = face / 2;
        const int step = (face % 2 == 0) ? -1 : 1;
        // The two in-plane axes in x, y, z order.
        const int first = normalAxis == 0 ? 1 : 0;
        const int second = normalAxis == 2 ? 1 : 2;
        const int rightAxis = AxisOf(kFaceRightVectors[face]);
        const int upAxis = AxisOf(kFaceUpVectors[face]);
        for (int layer = -kHalf; layer < kHalf; ++layer) {
            // The open squares of this plane and what they show.
            std::array<std::array<std::optional<Surface>, kSide>, kSide> open;
            for (int a = -kHalf; a < kHalf; ++a) {
                for (int b = -kHalf; b < kHalf; ++b) {
                    int at[3];
                    at[normalAxis] = layer;
                    at[first] = a;
                    at[second] = b;
                    int beyond[3] = {at[0], at[1], at[2]};
                    beyond[normalAxis] += step;
                    // A face between two filled cubes is skipped here, so surfaceOf is asked only
                    // about visible squares.
                    if (Filled(at[0], at[1], at[2]) && !Filled(beyond[0], beyond[1], beyond[2])) {
                        open[a + kHalf][b + kHalf] = surfaceOf(face, at[0], at[1], at[2]);
                    }
                }
            }
            // The bounds are tested before the array is read. Squares already used are empty and
            // never match, so rectangles cannot overlap.
            const auto same = [&](int a, int b, const Surface& surface) {
                return a < kSide && b < kSide && open[a][b].has_value() && *open[a][b] == surface;
            };
            for (int b = 0; b < kSide; ++b) {
                for (int a = 0; a < kSide; ++a) {
                    if (!open[a][b].has_value()) {
                        continue;
                    }
                    // Taken as a copy, because the reset below clears the square it comes from.
                    const Surface surface = *open[a][b];
                    int width = 1;
                    while (same(a + width, b, surface)) {
                        ++width;
                    }
                    int height = 1;
                    for (;;) {
                        bool rowFits = true;
                        for (int i = 0; i < width && rowFits; ++i) {
                            rowFits = same(a + i, b + height, surface);
                        }
                        if (!rowFits) {
                            break;
                        }
                        ++height;
                    }
                    for (int i = 0; i < width; ++i) {
                        for (int j = 0; j < height; ++j) {
                            open[a + i][b + j].reset();
                        }
                    }
                    // Centre and size in cell units; the plane lies on the open side of the layer.
                    float centre[3];
                    float size[3];
                    // Layer 3 on a positive face gives (3 + 1) * 0.125 = 0.5, the cell's edge;
                    // layer -4 on a negative face gives -0.5.
                    centre[normalAxis] = (layer + (step > 0 ? 1 : 0)) * kEighth;
                    size[normalAxis] = 0.0f;
                    // Here a runs from 0 to 7, hence the kHalf. With a = 1 and width 6 the centre
                    // is (1 - 4 + 3) * 0.125 = 0 and the size 0.75.
                    centre[first] = (a - kHalf + width * 0.5f) * kEighth;
                    size[first] = width * kEighth;
                    centre[second] = (b - kHalf + height * 0.5f) * kEighth;
                    size[second] = height * kEighth;
                    ModelQuad quad;
                    for (int i = 0; i < 3; ++i) {
                        quad.m_centre[i] = centre[i];
                    }
                    // The right and up vectors may run along the in-plane axes in either order, so
                    // the extents are picked by axis.
                    quad.m_firstExtent = size[rightAxis];
                    quad.m_secondExtent = size[upAxis];
                    quad.m_face = face;
                    quad.m_uvOffset[0] = surface.m_uv.u;
                    quad.m_uvOffset[1] = surface.m_uv.v;
                    quad.m_palette[0] = surface.m_palette;
                    item.AddModelQuad(0, quad);
                }
            }
        }
    }
}

}  // namespace Actors
