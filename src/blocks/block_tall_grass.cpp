/*
 * Turns a small character map of blade heights into the quads of the grass model. The constructor
 * sets bounds that fit the tallest blade, and Init walks the map once for the tops and once for
 * each side direction, looking up the neighbouring blade to drop hidden parts. No undersides are
 * added. PrecomputeOrientations runs after the last quad.
 */
#include "blocks/block_tall_grass.h"

#include "blocks/block_tables.h"

namespace Actors {

namespace {

// Blade heights in eighths on an 8 x 8 grid: row k (z), column i (x); '.' is no blade.
constexpr const char* kBladeMap[8] = {
    "...1..1.", ".2......", ".....3..", "..12...1", ".....1..", "1.3.....", "....1.2.", "2.......",
};

// Cells off the grid count as height 0, so blades at the rim keep their full outer sides.
int BladeHeight(int i, int k)
{
    if (i < 0 || i > 7 || k < 0 || k > 7) {
        return 0;
    }
    const char c = kBladeMap[k][i];
    return c == '.' ? 0 : c - '0';
}

constexpr float kBlade = 0.125f;

}  // namespace

CBlockTallGrass::CBlockTallGrass()
{
    static constexpr float kCentre[3] = {0.0f, -0.3125f, 0.0f};
    // Spans y from -0.5 to -0.125, three eighths, which is the highest digit in the map; a taller
    // blade needs larger bounds.
    static constexpr float kSize[3] = {1.0f, 0.375f, 1.0f};
    SetModelBounds(0, kCentre, kSize);
}

void CBlockTallGrass::Init()
{
    const auto add = [&](uint8_t face, float x, float y, float z, float first, float second) {
        ModelQuad quad;
        quad.m_centre[0] = x;
        quad.m_centre[1] = y;
        quad.m_centre[2] = z;
        quad.m_firstExtent = first;
        quad.m_secondExtent = second;
        quad.m_face = face;
        quad.m_palette[0] = 21;
        AddModelQuad(0, quad);
    };
    // Tops, then the -Z, +Z, -X and +X sides; a side shows only the part above its neighbouring blade.
    static constexpr struct {
        uint8_t face;
        int di;
        int dk;
    } kSides[4] = {{FaceNegZ, 0, -1}, {FacePosZ, 0, 1}, {FaceNegX, -1, 0}, {FacePosX, 1, 0}};
    // Pass -1 emits the tops; passes 0 to 3 index kSides.
    for (int pass = -1; pass < 4; ++pass) {
        for (int k = 0; k < 8; ++k) {
            for (int i = 0; i < 8; ++i) {
                const int h = BladeHeight(i, k);
                if (h == 0) {
                    continue;
                }
                const float cx = -0.5f + (i + 0.5f) * kBlade;
                const float cz = -0.5f + (k + 0.5f) * kBlade;
                const float top = -0.5f + h * kBlade;
                if (pass < 0) {
                    add(FacePosY, cx, top, cz, kBlade, kBlade);
                    continue;
                }
                const auto& side = kSides[pass];
                const int low = BladeHeight(i + side.di, k + side.dk);
                // A neighbour at least as tall hides this side completely. In row 3 the height 2
                // blade at column 3 meets height 1 on its -X side, so only y from -0.375 to -0.25
                // is drawn there, and the shorter blade adds nothing facing it.
                if (low >= h) {
                    continue;
                }
                const float bottom = -0.5f + low * kBlade;
                const float cy = (bottom + top) * 0.5f;
                const float height = top - bottom;
                // Moves from the blade's centre to its edge, half a blade along the side's axis.
                const float x = side.di == 0 ? cx : cx + side.di * kBlade * 0.5f;
                const float z = side.dk == 0 ? cz : cz + side.dk * kBlade * 0.5f;
                add(side.face, x, cy, z, kBlade, height);
            }
        }
    }
    PrecomputeOrientations();
}

}  // namespace Actors
