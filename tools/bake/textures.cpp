/*
 * Paints the game's textures in code and hands them to the bake output as DDS files. Small painter
 * functions each colour one pixel of a 16 × 16 block tile, and a table maps tile numbers to them
 * for the block atlas. Other helpers build whole images: frames, discs, gradients, noise and cube
 * faces. BakeTextures at the end runs them all through a Writer, which encodes each image, records
 * its path and remembers failures. The noise seeds are constants in the code, so changing a seed
 * or a threshold changes the look of the baked file. The emissive atlas repeats tile numbers and
 * screen rectangles from the colour painters, so the two must be edited together.
 */
#include "bake/textures.h"

#include <cmath>
#include <numeric>

#include "bake/dds_writer.h"

namespace Bake {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Block tiles -------------------------------------------------------------------------------------------------

using TilePainter = Rgba (*)(int x, int y);

Rgba Speckled(int x, int y, Rgba base, float spread, uint32_t seed)
{
    const float coarse = ValueNoise(static_cast<float>(x), static_cast<float>(y), 4.0f, 4, seed);
    const float fine = Noise(x, y, seed + 1);
    return Scale(base, 0.78f + spread * (coarse * 0.6f + fine * 0.4f));
}

// Also serves as the background of Ore and Crystal, so a change here shows in those tiles too, and
// their surroundings match plain stone pixel for pixel.
Rgba Stone(int x, int y)
{
    Rgba c = Speckled(x, y, MakeRgba(0.50f, 0.50f, 0.52f), 0.45f, 11);
    // A few darker cracks.
    if (ValueNoise(static_cast<float>(x), static_cast<float>(y), 3.0f, 16 / 3 + 1, 12) > 0.82f) {
        c = Scale(c, 0.75f);
    }
    return c;
}

Rgba Dirt(int x, int y)
{
    Rgba c = Speckled(x, y, MakeRgba(0.45f, 0.31f, 0.19f), 0.4f, 21);
    // Seed 22 is the one Speckled already used for its fine grain (21 + 1), so the pebbles replace
    // exactly the pixels where that grain is highest.
    if (Noise(x, y, 22) > 0.93f) {
        c = MakeRgba(0.58f, 0.50f, 0.42f);  // pebbles
    }
    return c;
}

Rgba GrassTop(int x, int y)
{
    return Speckled(x, y, MakeRgba(0.33f, 0.62f, 0.22f), 0.4f, 31);
}

Rgba GrassSide(int x, int y)
{
    // Green fringe with a ragged lower edge over dirt.
    const int fringe = 3 + static_cast<int>(Noise(x, 0, 33) * 3.0f);
    // The fringe depends on x alone, so each column has one clean cut: for noise from 0 up to but
    // not including 1 it is 3, 4 or 5 pixels deep, counted from row 0 at the top. Both halves call
    // the full tile painters, so they match the grass and dirt tiles.
    return y < fringe ? GrassTop(x, y) : Dirt(x, y);
}

Rgba Bedrock(int x, int y)
{
    const float n = ValueNoise(static_cast<float>(x), static_cast<float>(y), 3.0f, 16, 41);
    // The range is wider than in Speckled: noise from 0 to 1 scales the dark base by 0.5 to 1.4,
    // which gives strong patches instead of a fine grain.
    return Scale(MakeRgba(0.22f, 0.22f, 0.24f), 0.5f + n * 0.9f);
}

// Puts blobs of mineral into the stone tile. The threshold of 0.68 sets how much ore shows:
// raising it shrinks the blobs. The seed places them and seed + 1 varies their shine, so each ore
// needs its own pair to avoid sharing a pattern with another.
Rgba Ore(int x, int y, Rgba mineral, uint32_t seed)
{
    const float blob = ValueNoise(static_cast<float>(x), static_cast<float>(y), 3.0f, 16, seed);
    if (blob > 0.68f) {
        const float shine = Noise(x, y, seed + 1);
        return Scale(mineral, 0.8f + shine * 0.4f);
    }
    return Stone(x, y);
}

Rgba OreCopper(int x, int y) { return Ore(x, y, MakeRgba(0.85f, 0.48f, 0.22f), 71); }
Rgba OreMetal(int x, int y) { return Ore(x, y, MakeRgba(0.70f, 0.72f, 0.80f), 101); }
Rgba Silver(int x, int y) { return Ore(x, y, MakeRgba(0.86f, 0.88f, 0.92f), 251); }
Rgba Gold(int x, int y) { return Ore(x, y, MakeRgba(0.95f, 0.78f, 0.20f), 261); }

Rgba Crystal(int x, int y)
{
    // Diagonal shards of cyan in stone.
    const int d = (x + y * 2) % 7;
    // The remainder draws slanted lines two pixels wide, repeating every seven in x: at y = 2, x =
    // 3 gives 0 (light cyan) and x = 4 gives 1 (darker). The noise test breaks the lines into
    // separate shards. PaintBlockAtlasEmissive recognises the light shade by its red and blue
    // values, so check its limits when changing these colours.
    if ((d == 0 || d == 1) && ValueNoise(static_cast<float>(x), static_cast<float>(y), 4.0f, 4, 111) > 0.45f) {
        return d == 0 ? MakeRgba(0.55f, 0.95f, 1.0f) : MakeRgba(0.25f, 0.70f, 0.90f);
    }
    return Stone(x, y);
}

Rgba LogSide(int x, int y)
{
    // Vertical bark ridges.
    const float ridge = 0.5f + 0.5f * std::sin(static_cast<float>(x) * 1.6f + Noise(x, y / 4, 121) * 2.0f);
    // The ridge comes from a sine across x whose phase is shifted by noise that holds for four
    // rows at a time, so the ridges jog sideways in short steps rather than running perfectly
    // straight.
    return Scale(MakeRgba(0.40f, 0.27f, 0.15f), 0.65f + ridge * 0.45f + Noise(x, y, 122) * 0.1f);
}

Rgba LogEnd(int x, int y)
{
    // 7.5 is the centre of a 16-pixel tile, midway between pixels 7 and 8. At the middle of a
    // side, pixel (0, 7) lies about 7.52 away and becomes bark, while (1, 7) lies about 6.52 away
    // and belongs to the rings, so bark closes the whole outline.
    const float dx = static_cast<float>(x) - 7.5f;
    const float dy = static_cast<float>(y) - 7.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 7.0f) {
        return LogSide(x, y);  // bark around the rings
    }
    const float ring = 0.5f + 0.5f * std::cos(r * 2.2f);
    return Scale(MakeRgba(0.72f, 0.56f, 0.34f), 0.75f + ring * 0.3f);
}

Rgba Leaves(int x, int y)
{
    const float n = Noise(x, y, 141);
    const float clump = ValueNoise(static_cast<float>(x), static_cast<float>(y), 3.0f, 16, 142);
    // The clump term shades whole patches, and the last term adds 0.3 to the few pixels whose own
    // noise is above 0.85, as bright leaf tips.
    return Scale(MakeRgba(0.18f, 0.46f, 0.14f), 0.55f + clump * 0.5f + (n > 0.85f ? 0.3f : 0.0f));
}

Rgba Planks(int x, int y)
{
    const int board = y / 4;
    // Each board is four rows high, its last row being the gap to the next. The joint across a
    // board moves by five pixels per board: it falls at x = 0, 11, 6 and 1 for boards 0 to 3, so
    // the joints do not line up.
    const bool seam = y % 4 == 3 || (x + board * 5) % 16 == 0;
    // Dividing x by 3 stretches the noise into short streaks along the board, and adding the board
    // number to the seed gives each board its own grain.
    const float grain = Noise(x / 3, y, 151 + static_cast<uint32_t>(board));
    Rgba c = Scale(MakeRgba(0.70f, 0.52f, 0.30f), 0.82f + grain * 0.25f);
    return seam ? Scale(c, 0.6f) : c;
}

Rgba Sand(int x, int y)
{
    return Speckled(x, y, MakeRgba(0.86f, 0.80f, 0.56f), 0.25f, 161);
}

// The common casing of the storage, construct and terminal tiles. The frame and rivet positions
// are written for a 16-pixel tile. Callers draw their details over the result, so a detail that
// covers a rivet or the frame replaces or darkens it.
Rgba Metal(int x, int y, Rgba base, uint32_t seed)
{
    Rgba c = Scale(base, 0.9f + Noise(x, y, seed) * 0.12f);
    if (x == 0 || y == 0 || x == 15 || y == 15) {
        // Scales the base and not the speckled colour, so the frame is one flat shade without
        // grain.
        c = Scale(base, 0.55f);  // frame edge
    } else if ((x == 2 || x == 13) && (y == 2 || y == 13)) {
        c = MakeRgba(0.85f, 0.85f, 0.88f);  // rivets
    }
    return c;
}

const Rgba kStorageBody = MakeRgba(0.36f, 0.40f, 0.44f);
Rgba StorageBottom(int x, int y) { return Metal(x, y, Scale(kStorageBody, 0.8f), 171); }
Rgba StorageTop(int x, int y)
{
    Rgba c = Metal(x, y, kStorageBody, 181);
    // The seam runs the full height of the tile, so it also darkens the frame pixels in those two
    // columns.
    return (x == 7 || x == 8) ? Scale(c, 0.7f) : c;  // lid seam
}
Rgba StorageFront(int x, int y)
{
    Rgba c = Metal(x, y, kStorageBody, 191);
    if (x >= 6 && x <= 9 && y >= 5 && y <= 8) {
        c = MakeRgba(0.90f, 0.70f, 0.20f);  // latch
    }
    return c;
}
Rgba StorageBack(int x, int y) { return Metal(x, y, Scale(kStorageBody, 0.9f), 201); }
Rgba StorageSide(int x, int y)
{
    Rgba c = Metal(x, y, kStorageBody, 211);
    return (y == 5 || y == 10) ? Scale(c, 0.75f) : c;  // ribs
}

const Rgba kConstructBody = MakeRgba(0.55f, 0.42f, 0.28f);
Rgba ConstructBottom(int x, int y) { return Metal(x, y, Scale(kConstructBody, 0.8f), 221); }
Rgba ConstructTop(int x, int y)
{
    // A work surface with a grid.
    Rgba c = Metal(x, y, MakeRgba(0.62f, 0.60f, 0.55f), 231);
    return (x % 4 == 0 || y % 4 == 0) ? Scale(c, 0.8f) : c;
}
Rgba ConstructSide(int x, int y)
{
    Rgba c = Planks(x, y);
    // The metal posts cover only columns 0, 1, 14 and 15. Metal's rivets sit in columns 2 and 13,
    // so none appear here; the posts show its frame edge and grain alone.
    return (x < 2 || x > 13) ? Metal(x, y, MakeRgba(0.45f, 0.45f, 0.48f), 241) : c;
}

const Rgba kTerminalBody = MakeRgba(0.24f, 0.26f, 0.30f);
Rgba TerminalPlain(int x, int y, uint32_t seed) { return Metal(x, y, kTerminalBody, seed); }
Rgba TerminalBottom(int x, int y) { return TerminalPlain(x, y, 271); }
Rgba TerminalTop(int x, int y)
{
    Rgba c = TerminalPlain(x, y, 281);
    // The vents are columns 1, 4, 7, 10 and 13 within rows 4 to 11.
    return (y >= 4 && y <= 11 && x % 3 == 1) ? Scale(c, 0.6f) : c;  // vents
}
Rgba TerminalFront(int x, int y)
{
    // The same rectangle is lit in PaintBlockAtlasEmissive for tile 29; move both together or the
    // glow will not sit on the screen. The screen hides the two upper rivets of the casing, while
    // the lower two stay visible beside the keys.
    if (x >= 2 && x <= 13 && y >= 2 && y <= 10) {
        // The screen: dark teal with scan lines.
        return y % 2 == 0 ? MakeRgba(0.05f, 0.30f, 0.32f) : MakeRgba(0.04f, 0.22f, 0.25f);
    }
    if (y >= 12 && y <= 13 && x >= 3 && x <= 12) {
        return x % 2 == 0 ? MakeRgba(0.75f, 0.75f, 0.78f) : MakeRgba(0.45f, 0.45f, 0.5f);  // keys
    }
    return TerminalPlain(x, y, 291);
}
Rgba TerminalBack(int x, int y)
{
    Rgba c = TerminalPlain(x, y, 301);
    return (x >= 5 && x <= 10 && y >= 5 && y <= 10 && (x + y) % 2 == 0) ? Scale(c, 0.6f) : c;
}
Rgba TerminalSide(int x, int y) { return TerminalPlain(x, y, 311); }

// The field terminal: the same layout in a lighter, yellow-striped casing.
const Rgba kFieldBody = MakeRgba(0.60f, 0.55f, 0.30f);
Rgba FieldPlain(int x, int y, uint32_t seed)
{
    Rgba c = Metal(x, y, kFieldBody, seed);
    // Diagonal bands three pixels wide, limited to the two top and two bottom rows. In row 0,
    // pixels 0 to 2 are dark, 3 to 5 keep the casing and 6 to 8 are dark again.
    return ((x + y) / 3) % 2 == 0 && (y < 2 || y > 13) ? MakeRgba(0.15f, 0.15f, 0.15f) : c;
}
Rgba FieldBottom(int x, int y) { return FieldPlain(x, y, 331); }
Rgba FieldTop(int x, int y) { return FieldPlain(x, y, 341); }
Rgba FieldFront(int x, int y)
{
    // Must match the rectangle lit for tile 35 in PaintBlockAtlasEmissive. It is one pixel smaller
    // on each side than the screen of TerminalFront, which leaves all four rivets showing.
    if (x >= 3 && x <= 12 && y >= 3 && y <= 9) {
        return y % 2 == 0 ? MakeRgba(0.05f, 0.30f, 0.32f) : MakeRgba(0.04f, 0.22f, 0.25f);
    }
    return FieldPlain(x, y, 351);
}
Rgba FieldBack(int x, int y) { return FieldPlain(x, y, 361); }
Rgba FieldSide(int x, int y) { return FieldPlain(x, y, 371); }

Rgba Water(int x, int y)
{
    // The wave repeats every 8 pixels in x and every 16 in y, both of which divide the tile size,
    // so neighbouring water tiles join without a visible step.
    const float wave = 0.5f + 0.5f * std::sin((static_cast<float>(x) + static_cast<float>(y) * 0.5f) * kPi / 4.0f);
    return MakeRgba(0.16f + wave * 0.08f, 0.38f + wave * 0.1f, 0.78f, 0.75f);
}

// Tile 0 is combined with a palette entry by the block material: a near-white, lightly textured tile.
Rgba PaletteBase(int x, int y)
{
    return Scale(MakeRgba(1.0f, 1.0f, 1.0f), 0.88f + Noise(x, y, 1) * 0.12f);
}

// Fallback checkerboard of 4-pixel squares for tile numbers that kTiles leaves out below its
// highest entry, such as 6, 8 and 9.
Rgba Unused(int x, int y)
{
    return ((x / 4 + y / 4) % 2 == 0) ? MakeRgba(0.4f, 0.4f, 0.4f) : MakeRgba(0.3f, 0.3f, 0.3f);
}

struct TileEntry {
    int tile;
    TilePainter painter;
};

// The numbers are positions in the atlas, counted row by row. PaintBlockAtlas stops after tile 37,
// so an entry with a higher number also needs that limit raised. Tiles 11, 29 and 35 are named
// again by number in PaintBlockAtlasEmissive and must keep their meaning there.
constexpr TileEntry kTiles[] = {
    {0, PaletteBase},    {1, Stone},           {2, Dirt},          {3, GrassTop},       {4, GrassSide},
    {5, Bedrock},        {7, OreCopper},       {10, OreMetal},     {11, Crystal},       {12, LogSide},
    {13, LogEnd},        {14, Leaves},         {15, Planks},       {16, Sand},          {17, StorageBottom},
    {18, StorageTop},    {19, StorageFront},   {20, StorageBack},  {21, StorageSide},   {22, ConstructBottom},
    {23, ConstructTop},  {24, ConstructSide},  {25, Silver},       {26, Gold},          {27, TerminalBottom},
    {28, TerminalTop},   {29, TerminalFront},  {30, TerminalBack}, {31, TerminalSide},  {32, Water},
    {33, FieldBottom},   {34, FieldTop},       {35, FieldFront},   {36, FieldBack},     {37, FieldSide},
};

// ---- Interface sprites -------------------------------------------------------------------------------------------

const Rgba kFrameBorder = MakeRgba(0.55f, 0.80f, 0.90f, 1.0f);
const Rgba kFrameFill = MakeRgba(0.05f, 0.08f, 0.11f, 0.80f);

// A nine-slice frame: a border of the given thickness with a small bevel, and the inside filled.
CImage Frame(int size, int border, Rgba edge, Rgba fill, bool roundCorners = false)
{
    CImage image(size, size, Rgba{0, 0, 0, 0});
    const float radius = roundCorners ? static_cast<float>(size) / 4.0f : 0.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance in pixels to the nearest side of the image, with 0 on the outermost ring.
            const int d = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
            if (radius > 0.0f) {
                // Clamping the pixel centre to an inner rectangle gives the nearest point of that
                // rectangle, so r is the distance to the corner's circle centre near a corner and
                // the plain distance to the core along a side. With size 32 the radius is 8: pixel
                // (0, 0) is about 10.6 from (8, 8) and stays transparent.
                const float cx = std::clamp(static_cast<float>(x) + 0.5f, radius, size - radius);
                const float cy = std::clamp(static_cast<float>(y) + 0.5f, radius, size - radius);
                const float dx = static_cast<float>(x) + 0.5f - cx;
                const float dy = static_cast<float>(y) + 0.5f - cy;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (r > radius) {
                    continue;
                }
                // With a border of 3 and a radius of 8, pixels farther than 5 from the core are
                // edge: (3, 3) at about 6.4 is edge, (4, 4) at about 4.9 is fill.
                const bool onEdge = r > radius - static_cast<float>(border) || d < border;
                image.At(x, y) = onEdge ? edge : fill;
                continue;
            }
            if (d < border) {
                // The bevel is the outermost ring at 0.7 brightness. With a border of 1 that ring
                // is the whole border, so thin frames come out darker than the edge colour passed
                // in. Rounded frames do not take this path and have no bevel.
                image.At(x, y) = d == 0 ? Scale(edge, 0.7f) : edge;
            } else {
                image.At(x, y) = fill;
            }
        }
    }
    return image;
}

CImage Crosshair()
{
    // Drawn at 7.5 × 7.5 px, so each screen pixel covers about four texels: the arms are eight texels thick and
    // the gap at the centre eight wide, or they would fall between the samples and the cross would vanish.
    CImage image(32, 32, Rgba{0, 0, 0, 0});
    const Rgba white = MakeRgba(1, 1, 1, 0.9f);
    for (int i = 0; i < 32; ++i) {
        if (i >= 12 && i <= 19) {
            continue;  // a gap at the centre
        }
        // Each pass adds one column of the horizontal arms and one row of the vertical arms. Since
        // columns and rows 12 to 19 are skipped, the two bars never overlap and the centre stays
        // clear.
        image.FillRect(i, 12, 1, 8, white);
        image.FillRect(12, i, 8, 1, white);
    }
    return image;
}

CImage BoxSheet()
{
    // A 2 × 2 sheet of 32-texel cells: the box at the top left and the tick alone at the top right, drawn over the
    // box; the bottom row holds the same pair in the hovered look.
    CImage image(64, 64, Rgba{0, 0, 0, 0});
    for (int row = 0; row < 2; ++row) {
        const bool hovered = row == 1;
        image.Blit(Frame(32, 3, hovered ? MakeRgba(1, 1, 1) : kFrameBorder, kFrameFill), 0, row * 32);
        for (int i = 0; i < 12; ++i) {
            const int x = 32 + 9 + i;
            // The tick goes down for five steps (15 to 19 within the cell), turns at 20 on the
            // sixth and climbs to 14 on the last. Each step is a stamp two wide and three high, so
            // consecutive stamps overlap into an unbroken stroke.
            const int y = row * 32 + (i < 5 ? 15 + i : 20 - (i - 5));
            image.FillRect(x, y, 2, 3, hovered ? MakeRgba(1, 1, 1) : MakeRgba(0.6f, 1.0f, 0.7f));
        }
    }
    return image;
}

// ---- Logos and environment ---------------------------------------------------------------------------------------

float Coverage(float distance)
{
    // Turns a signed distance to a shape's outline, negative inside, into an opacity: 1 at half a
    // pixel inside, 0.5 on the outline, 0 at half a pixel outside. The distance must be in pixels,
    // or the soft edge gets the wrong width.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// A soft dot whose opacity falls from the centre to nothing at the middle of each side. A higher
// sharpness tightens it: halfway out, 1.5 leaves about 0.35 and 3 leaves 0.125. The colour is
// written at full strength even where the opacity is 0, so blending between texels does not pull
// in a dark rim.
CImage RadialSprite(int size, Rgba colour, float sharpness)
{
    CImage image(size, size, Rgba{0, 0, 0, 0});
    const float half = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::pow(std::clamp(1.0f - r, 0.0f, 1.0f), sharpness);
            image.At(x, y) = MakeRgba(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, a);
        }
    }
    return image;
}

CImage Disc(int size, Rgba colour, bool craters)
{
    CImage image(size, size, Rgba{0, 0, 0, 0});
    const float half = static_cast<float>(size) / 2.0f;
    // Leaves a clear margin around the disc, about 6.4 pixels at size 128, so its soft edge is not
    // cut off by the image border.
    const float radius = half * 0.9f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - half;
            const float dy = static_cast<float>(y) + 0.5f - half;
            const float r = std::sqrt(dx * dx + dy * dy);
            float shade = 1.0f;
            if (craters) {
                shade = 0.75f + 0.35f * ValueNoise(static_cast<float>(x), static_cast<float>(y), size / 8.0f, 64, 901);
            }
            const float a = Coverage(r - radius);
            image.At(x, y) = Scale(MakeRgba(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, a), shade);
            // Written again after Scale so that the crater shading changes the colour only and the
            // opacity stays the plain coverage of the disc.
            image.At(x, y).a = ToByte(a);
        }
    }
    return image;
}

// Spreads the stops evenly from the first column to the last, each column being one colour. It
// needs a width of at least 2 and at least two stops: a width of 1 divides zero by zero, and a
// single stop makes the index negative.
CImage Gradient(int width, int height, const std::vector<Rgba>& stops)
{
    CImage image(width, height);
    for (int x = 0; x < width; ++x) {
        const float t = static_cast<float>(x) / static_cast<float>(width - 1) * static_cast<float>(stops.size() - 1);
        // The last column has t equal to the last stop's index, which has no successor. Holding i
        // one lower makes it blend fully into the last stop instead: with four stops at x = 255, t
        // is 3, i is 2 and the fraction is 1.
        const int i = std::min(static_cast<int>(t), static_cast<int>(stops.size()) - 2);
        const Rgba c = Mix(stops[static_cast<size_t>(i)], stops[static_cast<size_t>(i) + 1], t - static_cast<float>(i));
        for (int y = 0; y < height; ++y) {
            image.At(x, y) = c;
        }
    }
    return image;
}

// White noise reshaped into a blue-ish noise: high-passed, then ranked so every value is equally common.
std::vector<uint8_t> BlueNoise(int size, uint32_t seed)
{
    const size_t count = static_cast<size_t>(size) * size;
    std::vector<float> white(count);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            white[static_cast<size_t>(y) * size + x] = Noise(x, y, seed);
        }
    }
    std::vector<float> high(count);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float blur = 0.0f;
            for (int oy = -2; oy <= 2; ++oy) {
                for (int ox = -2; ox <= 2; ++ox) {
                    // The 5 × 5 average wraps around the edges, so the finished noise can be
                    // tiled. Adding size before the remainder keeps the index from going negative.
                    blur += white[static_cast<size_t>((y + oy + size) % size) * size + (x + ox + size) % size];
                }
            }
            // Subtracting the local average removes the slow variation and keeps the differences
            // between neighbours.
            high[static_cast<size_t>(y) * size + x] = white[static_cast<size_t>(y) * size + x] - blur / 25.0f;
        }
    }
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not values. The stable sort keeps equal values in index order, so ties
    // always resolve the same way.
    std::stable_sort(order.begin(), order.end(), [&high](size_t a, size_t b) { return high[a] < high[b]; });
    std::vector<uint8_t> out(count);
    for (size_t rank = 0; rank < count; ++rank) {
        // Maps the rank to 0 to 255. For size 64 there are 4096 ranks, so each byte value is used
        // exactly 16 times and the last rank gives 4095 * 256 / 4096 = 255.
        out[order[rank]] = static_cast<uint8_t>(rank * 256 / count);
    }
    return out;
}

CImage AvatarGrid()
{
    CImage image(64, 64, MakeRgba(0.85f, 0.88f, 0.92f));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x % 8 == 0 || y % 8 == 0) {
                image.At(x, y) = MakeRgba(0.35f, 0.40f, 0.48f);
            }
        }
    }
    return image;
}

// Returns the six faces one after another in a single buffer, which is the layout Writer::Cube
// passes on. Each face adds its number to the seed, so a call uses up six seeds in a row.
std::vector<uint8_t> CubeFaces(int size, uint32_t seed, bool cracks)
{
    std::vector<uint8_t> pixels;
    for (int face = 0; face < 6; ++face) {
        CImage image(size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                float v = 0.0f;
                if (cracks) {
                    // Crack lines: thin valleys of a ridged noise; the value says how early a crack appears.
                    const float n = ValueNoise(static_cast<float>(x), static_cast<float>(y), 8.0f, size / 8,
                                               seed + static_cast<uint32_t>(face));
                    const float ridge = 1.0f - std::abs(n - 0.5f) * 2.0f;
                    // The ridge is 1 where the noise crosses 0.5, and the sixth power narrows it
                    // to a thin line: noise of 0.5 gives 1, 0.6 gives about 0.26 and 0.75 about
                    // 0.02.
                    v = std::pow(ridge, 6.0f);
                } else {
                    // Integer division gives each 4 × 4 group of pixels the same value, so a
                    // 64-pixel face has 16 × 16 squares.
                    v = Noise(x / 4, y / 4, seed + static_cast<uint32_t>(face));  // coarse pixels
                }
                image.At(x, y) = MakeRgba(v, v, v, v);
            }
        }
        const std::vector<uint8_t> bytes = image.Bytes();
        pixels.insert(pixels.end(), bytes.begin(), bytes.end());
    }
    return pixels;
}

// Encodes images and sends them to the output, sharing one result flag. It keeps references, so
// the output and the list must outlive it. Inside this struct the name Rgba means the method and
// hides the colour type.
struct Writer {
    CBakeOutput& output;
    std::vector<std::string>& written;
    bool ok = true;

    void Rgba(const std::string& path, const CImage& image)
    {
        const std::vector<uint8_t> bytes = image.Bytes();
        Emit(path, WriteDds(static_cast<uint32_t>(image.Width()), static_cast<uint32_t>(image.Height()),
                            DdsFormat::Rgba8, false, bytes));
    }
    void Gray(const std::string& path, int width, int height, const std::vector<uint8_t>& bytes)
    {
        Emit(path, WriteDds(static_cast<uint32_t>(width), static_cast<uint32_t>(height), DdsFormat::R8, false, bytes));
    }
    void Cube(const std::string& path, int size, const std::vector<uint8_t>& bytes)
    {
        Emit(path, WriteDds(static_cast<uint32_t>(size), static_cast<uint32_t>(size), DdsFormat::Rgba8, true, bytes));
    }
    void Emit(const std::string& path, const std::vector<uint8_t>& dds)
    {
        // Write stands before the && so that it runs even after an earlier failure; with the
        // operands swapped, the first failure would skip every later file. Once false, ok stays
        // false.
        ok = output.Write("Textures/" + path, dds) && ok;
        // The path is recorded whether or not the write succeeded, so the list alone does not show
        // what was stored.
        written.push_back("Textures/" + path);
    }
};

}  // namespace

// Fills the atlas row by row from kTiles. The painters assume coordinates from 0 to 15, so the
// layout depends on kAtlasTileSize being 16.
CImage PaintBlockAtlas()
{
    const int side = kAtlasTileSize * kAtlasTilesPerRow;
    CImage atlas(side, side);
    for (int tile = 0; tile < kAtlasTilesPerRow * kAtlasTilesPerRow; ++tile) {
        TilePainter painter = Unused;
        for (const TileEntry& entry : kTiles) {
            if (entry.tile == tile) {
                painter = entry.painter;
            }
        }
        // Tiles are visited in rising order, so leaving the loop here keeps every later cell as
        // the image was created.
        if (tile > 37) {
            break;
        }
        const int x0 = (tile % kAtlasTilesPerRow) * kAtlasTileSize;
        const int y0 = (tile / kAtlasTilesPerRow) * kAtlasTileSize;
        for (int y = 0; y < kAtlasTileSize; ++y) {
            for (int x = 0; x < kAtlasTileSize; ++x) {
                atlas.At(x0 + x, y0 + y) = painter(x, y);
            }
        }
    }
    return atlas;
}

// Uses the same tile placement as PaintBlockAtlas, so both atlases can be read with the same
// coordinates. Everything starts opaque black, and only the three tiles passed to glow are
// rewritten.
CImage PaintBlockAtlasEmissive()
{
    const int side = kAtlasTileSize * kAtlasTilesPerRow;
    CImage atlas(side, side, MakeRgba(0, 0, 0, 1));
    auto glow = [&atlas](int tile, auto lit) {
        const int x0 = (tile % kAtlasTilesPerRow) * kAtlasTileSize;
        const int y0 = (tile / kAtlasTilesPerRow) * kAtlasTileSize;
        for (int y = 0; y < kAtlasTileSize; ++y) {
            for (int x = 0; x < kAtlasTileSize; ++x) {
                atlas.At(x0 + x, y0 + y) = lit(x, y);
            }
        }
    };
    // Crystal shards glow faintly; terminal screens glow.
    glow(11, [](int x, int y) {
        const Rgba c = Crystal(x, y);
        // Picks out the light shards alone: their red is about 140 and their blue 255. The darker
        // shards have red near 64 and fail the first limit of 100, and the stone around them stays
        // below 200 in blue.
        return c.b > 200 && c.r > 100 ? MakeRgba(0.2f, 0.6f, 0.7f) : MakeRgba(0, 0, 0);
    });
    glow(29, [](int x, int y) {
        return (x >= 2 && x <= 13 && y >= 2 && y <= 10) ? MakeRgba(0.1f, 0.7f, 0.75f) : MakeRgba(0, 0, 0);
    });
    glow(35, [](int x, int y) {
        return (x >= 3 && x <= 12 && y >= 3 && y <= 9) ? MakeRgba(0.1f, 0.7f, 0.75f) : MakeRgba(0, 0, 0);
    });
    return atlas;
}

CImage PaintLogo(int size)
{
    // A ring with a diamond inside: the studio's mark, in the interface's cyan.
    CImage image(size, size, Rgba{0, 0, 0, 0});
    const float half = static_cast<float>(size) / 2.0f;
    // The sizes below are given for a 128-pixel logo and scaled from there, while the soft edge
    // stays one pixel wide at every size.
    const float scale = static_cast<float>(size) / 128.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - half;
            const float dy = static_cast<float>(y) + 0.5f - half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // A ring 14 units thick around a radius of 52, so it spans 45 to 59 and fits inside
            // the half width of 64.
            const float ring = Coverage(std::abs(r - 52.0f * scale) - 7.0f * scale);
            // Dividing by the square root of 2 turns the sum into a true distance at right angles
            // to the diamond's sides. Its points reach about 31 units from the centre, well short
            // of the ring, so taking the larger opacity never mixes the two shapes.
            const float diamond = Coverage((std::abs(dx) + std::abs(dy)) / 1.41421356f - 22.0f * scale);
            const float a = std::max(ring, diamond);
            const Rgba c = ring >= diamond ? MakeRgba(0.55f, 0.85f, 0.95f, a) : MakeRgba(0.95f, 0.75f, 0.30f, a);
            image.At(x, y) = c;
        }
    }
    return image;
}

// Writes every texture in turn and does not stop at a failure; the result is false if at least one
// write failed. The paths are appended to written, which is not cleared first.
bool BakeTextures(CBakeOutput& output, std::vector<std::string>& written)
{
    Writer w{output, written};

    // The world.
    w.Rgba("Universe/World/blocks_albedo.DDS", PaintBlockAtlas());
    w.Rgba("Universe/World/blocks_emissive.DDS", PaintBlockAtlasEmissive());
    {
        // Palette entry (n, m) is texel (n, m): colours for the shaped blocks' painted faces.
        CImage albedo(32, 32, MakeRgba(1, 1, 1));
        CImage emissive(32, 32, MakeRgba(0, 0, 0));
        const struct {
            int n;
            Rgba colour;
        } entries[] = {
            {1, MakeRgba(0.80f, 0.80f, 0.82f)}, {2, MakeRgba(0.50f, 0.50f, 0.52f)},
            {10, MakeRgba(0.60f, 0.85f, 1.0f)}, {11, MakeRgba(0.62f, 0.45f, 0.26f)},
            {12, MakeRgba(0.20f, 0.60f, 0.25f)}, {13, MakeRgba(0.62f, 0.65f, 0.70f)},
            {14, MakeRgba(0.30f, 0.35f, 0.40f)}, {16, MakeRgba(0.05f, 0.30f, 0.32f)},
            {17, MakeRgba(0.80f, 0.48f, 0.25f)}, {21, MakeRgba(0.95f, 0.75f, 0.20f)},
        };
        for (const auto& entry : entries) {
            for (int m = 0; m < 32; ++m) {
                // Each column darkens by 1.5 percent per row, from full brightness at m = 0 to
                // 0.535 at m = 31. Columns without an entry stay white.
                albedo.At(entry.n, m) = Scale(entry.colour, 1.0f - static_cast<float>(m) * 0.015f);
            }
        }
        for (int m = 0; m < 32; ++m) {
            // Columns 10 and 16 are the same palette entries as in the list above, and all their
            // shades glow equally.
            emissive.At(10, m) = MakeRgba(0.3f, 0.6f, 0.9f);  // beacon light
            emissive.At(16, m) = MakeRgba(0.1f, 0.7f, 0.75f);  // terminal screen
        }
        w.Rgba("Universe/World/palette_albedo.DDS", albedo);
        w.Rgba("Universe/World/palette_emissive.DDS", emissive);
    }
    {
        CImage water(64, 64);
        CImage cutout(64, 64);
        CImage glow(64, 64, MakeRgba(0, 0, 0));
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // One noise value drives all three images, so the surface, the holes of the cutout
                // and the glints line up. Glints need noise above 0.85 and holes appear at 0.35 or
                // less, so a glint never falls in a hole.
                const float n = ValueNoise(static_cast<float>(x), static_cast<float>(y), 8.0f, 8, 501);
                water.At(x, y) = MakeRgba(0.14f + n * 0.1f, 0.36f + n * 0.12f, 0.76f + n * 0.1f, 0.72f);
                cutout.At(x, y) = MakeRgba(0.14f + n * 0.1f, 0.36f + n * 0.12f, 0.76f + n * 0.1f, n > 0.35f ? 1 : 0);
                if (n > 0.85f) {
                    glow.At(x, y) = MakeRgba(0.05f, 0.08f, 0.12f);  // glints
                }
            }
        }
        w.Rgba("Universe/World/water_albedo.DDS", water);
        w.Rgba("Universe/World/water_cutout_albedo.DDS", cutout);
        w.Rgba("Universe/World/water_emissive.DDS", glow);
    }
    w.Cube("Universe/World/blockbreak_cubemap.DDS", 64, CubeFaces(64, 601, true));
    w.Cube("Universe/Life/pixel_dissolve_cubemap.DDS", 64, CubeFaces(64, 701, false));
    w.Rgba("Universe/Life/AvatarGrid.DDS", AvatarGrid());

    // Sky and environment.
    w.Rgba("Defaults/default_particle.DDS", RadialSprite(64, MakeRgba(1, 1, 1), 1.5f));
    w.Rgba("Universe/Environment/star_point.DDS", RadialSprite(32, MakeRgba(1, 1, 0.95f), 3.0f));
    w.Rgba("Universe/Environment/sun.DDS", Disc(128, MakeRgba(1.0f, 0.92f, 0.70f), false));
    w.Rgba("Universe/Environment/moon.DDS", Disc(128, MakeRgba(0.85f, 0.88f, 0.95f), true));
    w.Rgba("Universe/Environment/sky_gradient.DDS",
           Gradient(256, 4, {MakeRgba(0.01f, 0.01f, 0.04f), MakeRgba(0.10f, 0.16f, 0.35f),
                             MakeRgba(0.42f, 0.62f, 0.90f), MakeRgba(0.62f, 0.80f, 1.0f)}));
    // Here the opacity varies along with the colour: it starts at 0, rises through 0.6 to 0.9 and
    // drops to 0.3 at the far end.
    w.Rgba("Universe/Environment/sunrise_gradient.DDS",
           Gradient(256, 4, {MakeRgba(0.0f, 0.0f, 0.0f, 0.0f), MakeRgba(0.80f, 0.30f, 0.15f, 0.6f),
                             MakeRgba(1.0f, 0.65f, 0.30f, 0.9f), MakeRgba(1.0f, 0.90f, 0.70f, 0.3f)}));

    // Noise.
    {
        std::vector<uint8_t> gray(256 * 256);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const uint32_t hash = Hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 801);
                gray[static_cast<size_t>(y) * 256 + x] = static_cast<uint8_t>(hash >> 24);
            }
        }
        w.Gray("Utilities/rand_gray.DDS", 256, 256, gray);
        CImage normal(64, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // A random direction on the upper hemisphere, stored as 0.5 + 0.5 × component.
                const float a = Noise(x, y, 811) * 2.0f * kPi;
                const float z = Noise(x, y, 812);
                // The radius of the unit sphere at height z, which makes the direction unit
                // length: z = 0.6 gives 0.8. Choosing the height and the angle evenly spreads the
                // directions evenly over the hemisphere.
                const float s = std::sqrt(1.0f - z * z);
                normal.At(x, y) =
                    MakeRgba(0.5f + 0.5f * s * std::cos(a), 0.5f + 0.5f * s * std::sin(a), 0.5f + 0.5f * z);
            }
        }
        w.Rgba("Utilities/rand_normal.DDS", normal);
        w.Gray("Utilities/BlueNoise/64_64/LDR_LLL.DDS", 64, 64, BlueNoise(64, 821));
        // Each channel is a separate noise with its own seed, so the three do not rise and fall
        // together.
        const std::vector<uint8_t> r = BlueNoise(64, 831);
        const std::vector<uint8_t> g = BlueNoise(64, 832);
        const std::vector<uint8_t> b = BlueNoise(64, 833);
        CImage rgb(64, 64);
        for (int i = 0; i < 64 * 64; ++i) {
            const auto at = static_cast<size_t>(i);
            // Column i % 64 and row i / 64 undo the row-by-row order in which BlueNoise stores its
            // values.
            rgb.At(i % 64, i / 64) = Rgba{r[at], g[at], b[at], 255};
        }
        w.Rgba("Utilities/BlueNoise/64_64/LDR_RGB.DDS", rgb);
    }

    // Head-up display and interface.
    const Rgba clear{0, 0, 0, 0};
    w.Rgba("UI/HUD/Frames/HUDThickFrame.DDS", Frame(64, 6, kFrameBorder, kFrameFill));
    w.Rgba("UI/HUD/Frames/HUDFrameThin.DDS", Frame(64, 1, kFrameBorder, kFrameFill));
    w.Rgba("UI/HUD/Frames/HUDFrame.DDS", Frame(64, 3, kFrameBorder, kFrameFill));
    w.Rgba("UI/HUD/Frames/HUDFrameOpaque.DDS", Frame(64, 3, kFrameBorder, MakeRgba(0.05f, 0.08f, 0.11f)));
    w.Rgba("UI/HUD/Frames/HUDFrameThickOpaque.DDS", Frame(64, 6, kFrameBorder, MakeRgba(0.05f, 0.08f, 0.11f)));
    // Edge and fill are both white, so this is a solid rounded shape rather than a visible border.
    w.Rgba("UI/HUD/Frames/HUDFrameRoundedStencil32by32.DDS", Frame(32, 3, MakeRgba(1, 1, 1), MakeRgba(1, 1, 1), true));
    w.Rgba("UI/HUD/Frames/HUDFrameRoundedHollow32by32.DDS", Frame(32, 2, kFrameBorder, clear, true));
    w.Rgba("UI/HUD/HUDCrosshair.DDS", Crosshair());
    {
        CImage caret(8, 32, clear);
        // A bar two pixels wide in columns 3 and 4, with clear space around it on all sides.
        caret.FillRect(3, 2, 2, 28, MakeRgba(1, 1, 1));
        w.Rgba("UI/Sprites/UICaret000.DDS", caret);
    }
    w.Rgba("UI/Sprites/UIBoxSheet000.DDS", BoxSheet());
    for (int size : {16, 32, 64}) {
        const std::string n = std::to_string(size);
        // Keeps the border in proportion: 1, 2 and 4 pixels for sizes 16, 32 and 64.
        const int border = std::max(1, size / 16);
        const Rgba white = MakeRgba(1, 1, 1);
        // Although both colours are white, Frame still darkens the outermost ring, so the outline
        // remains visible.
        w.Rgba("UI/Frames/bordered_frame_blank_" + n + ".DDS", Frame(size, border, white, white));
        w.Rgba("UI/Frames/bordered_frame_" + n + ".DDS", Frame(size, border, kFrameBorder, kFrameFill));
        w.Rgba("UI/Frames/bordered_frame_inv_" + n + ".DDS",
               Frame(size, border, MakeRgba(0.05f, 0.08f, 0.11f), MakeRgba(0.55f, 0.80f, 0.90f, 0.9f)));
        w.Rgba("UI/Frames/bordered_frame_hollow_" + n + ".DDS", Frame(size, border, kFrameBorder, clear));
    }
    w.Rgba("UI/Frames/bordered_frame_hollow_thick_64.DDS", Frame(64, 8, kFrameBorder, clear));
    w.Rgba("UI/Frames/bordered_frame_hollow_thin_64.DDS", Frame(64, 1, kFrameBorder, clear));
    for (int size : {128, 256, 512}) {
        w.Rgba("Logos/Orrivane/official_" + std::to_string(size) + ".DDS", PaintLogo(size));
    }
    return w.ok;
}

}  // namespace Bake
