#pragma once
// A block model's solid made of eighth-cell cubes, and its surface cut into model quads. The machine blocks are
// unions of boxes on the eighth grid with a few parts cut away; describing the solid and naming what each face
// shows keeps their surfaces exact (no face inside the solid, none missing) without listing every quad by hand.

#include <bitset>
#include <cstdint>
#include <functional>

#include "blocks/item_block.h"

namespace Actors {

// A box in eighths of a cell, each coordinate -4 to 4 (the cell runs from -0.5 to 0.5), minimum first.
struct EighthBox {
    int x0, x1;
    int y0, y1;
    int z0, z1;

    constexpr bool Contains(int x, int y, int z) const
    {
        return x >= x0 && x < x1 && y >= y0 && y < y1 && z >= z0 && z < z1;
    }
    // Whether the face of the cube at (x, y, z) toward `face` looks into the box.
    constexpr bool Faces(uint8_t face, int x, int y, int z) const
    {
        const int step = (face % 2 == 0) ? -1 : 1;
        return Contains(x + (face / 2 == 0 ? step : 0), y + (face / 2 == 1 ? step : 0), z + (face / 2 == 2 ? step : 0));
    }
};

// What one face of the solid shows: an atlas tile, or a palette entry with the atlas origin.
struct Surface {
    TileUV m_uv;
    uint32_t m_palette = 0;

    static Surface Tile(const TileUV& uv) { return {uv, 0}; }
    static Surface Palette(uint32_t entry) { return {{}, entry}; }
    bool operator==(const Surface& other) const
    {
        return m_uv.u == other.m_uv.u && m_uv.v == other.m_uv.v && m_palette == other.m_palette;
    }
};

// The square inside the cell's four corner columns (x and z -3 to 3) over rows y0 to y1.
constexpr EighthBox CoreSquare(int y0, int y1)
{
    return {-3, 3, y0, y1, -3, 3};
}

// A square (x, z) of the ring that a notched square leaves around the core square lies on one of four strips: the
// left and right ones run along z, the front and back ones along x. True on the strip's middle half (-2 to 2).
constexpr bool OnRingMiddle(int x, int z)
{
    const int along = (x < -3 || x >= 3) ? z : x;
    return along >= -2 && along < 2;
}

// The machine blocks' models show on their front (-Z) the tile the block names for +Z and on their back the one
// for -Z: the face whose tile a model face shows.
constexpr uint8_t ModelTileFace(uint8_t face)
{
    return face == 4 ? 5 : (face == 5 ? 4 : face);
}

class CEighthSolid {
public:
    void Add(const EighthBox& box) { Set(box, true); }
    void Remove(const EighthBox& box) { Set(box, false); }
    // The cell's square without its four corner columns over rows y0 to y1.
    void AddNotchedSquare(int y0, int y1)
    {
        Add({-3, 3, y0, y1, -4, 4});
        Add({-4, 4, y0, y1, -3, 3});
    }
    // The eighth cube whose minimum corner is (x, y, z), each -4 to 3; anything outside the cell is empty.
    bool Filled(int x, int y, int z) const;

    // The surface of the cube at (x, y, z) toward `face`, asked only where that face is open.
    using SurfaceOf = std::function<Surface(uint8_t face, int x, int y, int z)>;

    // Appends the solid's surface to variant 0 of the item, face by face (-X to +Z) and, within a face, plane by
    // plane from the lowest coordinate. Each plane is cut into rectangles of one surface: from its first uncovered
    // square (lowest on the second in-plane axis of x, y, z, then on the first), a rectangle grows along the first
    // in-plane axis as far as it can, then along the second while whole rows fit.
    void AddQuads(CItem& item, const SurfaceOf& surfaceOf) const;

private:
    void Set(const EighthBox& box, bool filled);

    std::bitset<512> m_cells;
};

}  // namespace Actors
