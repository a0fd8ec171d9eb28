/*
 * Checks the geometry the block list builds: quad counts per face, vertex positions, texture
 * coordinates, palette entries, bounds and collision faces. Expected numbers are written out per
 * block, while other tests check rules such as closed surfaces or turned normals. Face arrays run
 * -X, +X, -Y, +Y, -Z, +Z. Queries by face take a data byte, a flag that chooses collision over
 * model quads, a flag that makes a fence read its variant from the stored byte, and the neighbour
 * ids used otherwise. Counts are in quads, whereas lists are indexed by corner, four to a quad.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "blocks/item_receiver.h"
#include "item_list_suite.h"

namespace {

using namespace Actors;
using Counts = std::array<int, 6>;

// Copies the six counts into an array, so that one comparison covers the whole variant and a
// failure prints all faces together.
Counts ModelCounts(const CItem& item, uint32_t variant)
{
    Counts counts{};
    for (int k = 0; k < 6; ++k) {
        counts[k] = item.Variant(variant).m_modelCounts[k];
    }
    return counts;
}

// Does the same for the collision quads, which are counted separately and are often fewer: the
// beacon has 144 model quads but 6 collision quads.
Counts CollisionCounts(const CItem& item, uint32_t variant)
{
    Counts counts{};
    for (int k = 0; k < 6; ++k) {
        counts[k] = item.Variant(variant).m_collisionCounts[k];
    }
    return counts;
}

// The tests read blocks through s_list, which this base provides, and none of them changes a
// block.
class BlockModelsTest : public CItemListSuite {};

TEST_F(BlockModelsTest, VoxelModelQuadCounts)
{
    EXPECT_EQ(ModelCounts(s_list->m_sapling, 0), (Counts{22, 22, 12, 12, 22, 22}));
    EXPECT_EQ(ModelCounts(s_list->m_beacon, 0), (Counts{20, 20, 32, 32, 20, 20}));
    EXPECT_EQ(ModelCounts(s_list->m_creditItem, 0), (Counts{4, 4, 12, 12, 4, 4}));
    // The six counts above add up to 20 + 20 + 32 + 32 + 20 + 20 = 144 quads, and each quad takes
    // six indices for its two triangles.
    EXPECT_EQ(s_list->m_beacon.Variant(0).Indices().size(), 144u * 6);
    // Collision faces of the two block types are the six faces of their bounds.
    EXPECT_EQ(CollisionCounts(s_list->m_beacon, 0), (Counts{1, 1, 1, 1, 1, 1}));
}

TEST_F(BlockModelsTest, CreditsCoinSitsInThePositiveCorner)
{
    // The starting values lie outside the cell, which reaches from -0.5 to 0.5, so the first
    // vertex replaces them. With no vertices they would stay and the checks below would fail.
    float lo[3] = {1, 1, 1};
    float hi[3] = {-1, -1, -1};
    for (const ItemVertex& v : s_list->m_creditItem.Variant(0).Vertices()) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v.m_position[i]);
            hi[i] = std::max(hi[i], v.m_position[i]);
        }
    }
    EXPECT_FLOAT_EQ(lo[0], 0.0f);
    EXPECT_FLOAT_EQ(hi[0], 0.5f);
    EXPECT_FLOAT_EQ(lo[1], 0.375f);
    EXPECT_FLOAT_EQ(hi[1], 0.5f);
    EXPECT_FLOAT_EQ(lo[2], 0.0f);
}

TEST(CItemUtilBuilder, HiddenFacesAndEmptyCells)
{
    CItem item(1);
    CItemUtilBuilder builder(&item);
    builder.Alloc(3, 3, 3);
    for (uint32_t x = 0; x < 3; ++x) {
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t z = 0; z < 3; ++z) {
                // The middle layer gets a different first word to show that faces between unlike
                // filled cells are hidden too. If they were drawn, the total below would grow by
                // 34: 8 touching pairs on one side, 9 on the other, two faces for each pair.
                builder.SetCell(x, y, z, {x == 1 ? 2u : 1u, 0});
            }
        }
    }
    // An empty first word makes the cell empty whatever its second word.
    builder.SetCell(0, 0, 0, {0xFFFFFFFF, 5});
    builder.Build();
    // 3x3x3 cube: 54 outer faces; the removed corner takes 3 away and opens 3 inner faces.
    int total = 0;
    for (int k = 0; k < 6; ++k) {
        total += item.Variant(0).m_modelCounts[k];
    }
    // The total also shows that neighbouring coplanar faces stay separate quads, since merging
    // them would give fewer than 54.
    EXPECT_EQ(total, 54);
    // Build must leave the working cells empty.
    EXPECT_TRUE(builder.m_cells.empty());
}

TEST_F(BlockModelsTest, FenceVariantCountsAreTheSameInBothStyles)
{
    // Rows are variants and columns are faces. The tests below rely on these rows: row 2 is Corner
    // and row 4 is Tee.
    const Counts expected[7] = {{1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 2}, {2, 3, 3, 3, 3, 2}, {2, 2, 3, 3, 3, 3},
                                {3, 3, 4, 4, 4, 3}, {4, 4, 5, 5, 4, 4}, {3, 3, 3, 3, 3, 3}};
    const Counts collision[7] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 1}, {1, 1, 1, 1, 1, 1},
                                 {2, 2, 2, 2, 3, 1}, {3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}};
    // The casts give both elements one pointer type, which the braced list needs.
    for (const CBlockFence* fence : {static_cast<const CBlockFence*>(&s_list->m_fenceWooden),
                                     static_cast<const CBlockFence*>(&s_list->m_fenceSteel)}) {
        for (uint32_t v = 0; v < 7; ++v) {
            EXPECT_EQ(ModelCounts(*fence, v), expected[v]) << "variant " << v;
            EXPECT_EQ(CollisionCounts(*fence, v), collision[v]) << "variant " << v;
        }
    }
    // Bounds of End: -X face centre and +Y face size.
    const BlockBounds& end = s_list->m_fenceStone.m_bounds[End];
    // The -X face at -0.125 and a top 0.625 long put the other end at 0.5: the box runs from the
    // near side of the post to the +X edge of the cell.
    EXPECT_FLOAT_EQ(end.m_faceCentres[FaceNegX][0], -0.125f);
    EXPECT_FLOAT_EQ(end.m_faceSizes[FacePosY][0], 0.625f);
    EXPECT_FLOAT_EQ(end.m_faceSizes[FacePosY][1], 0.25f);
}

TEST_F(BlockModelsTest, FenceNeighbourPatterns)
{
    const CBlockFence& fence = s_list->m_fenceWooden;
    const uint16_t own = FenceWooden;
    std::set<std::pair<uint32_t, uint8_t>> seen;
    for (uint32_t pattern = 0; pattern < 16; ++pattern) {
        // Ids are not in face order: the four sides -X, +X, -Z, +Z come first, then below and
        // above. Bits 0 to 3 of the pattern follow the same order.
        NeighbourIds ids{};
        for (int i = 0; i < 4; ++i) {
            // A side without the own fence gets another fence type rather than nothing, so the
            // test also proves that only the same type connects.
            ids[i] = (pattern & (1u << i)) ? own : uint16_t{FenceStone};
        }
        ids[4] = ids[5] = own;  // below and above never matter
        uint8_t orientation = 0;
        uint32_t variant = 99;
        fence.SelectVariant(ids, orientation, variant);
        EXPECT_NE(variant, Display);
        // The range 0x20 to 0x23 is the upright code with turns 0 to 3, so a fence selected from
        // its neighbours is not tipped over.
        EXPECT_GE(orientation, 0x20);
        EXPECT_LE(orientation, 0x23);
        seen.insert({variant, orientation});
        if (pattern == 0) {
            EXPECT_EQ(variant, Post) << "fences of another material do not connect";
        }
    }
    // Sixteen distinct pairs mean that no two neighbour patterns end up with the same shape and
    // turn.
    EXPECT_EQ(seen.size(), 16u);

    // -X, +X and -Z give a Tee at 0x20; its stored byte is 0x40.
    uint8_t orientation = 0;
    uint32_t variant = 0;
    fence.SelectVariant({own, own, own, 0, 0, 0}, orientation, variant);
    EXPECT_EQ(variant, Tee);
    EXPECT_EQ(orientation, 0x20);
    // The stored form keeps the variant in the high nibble and the turn in the low one: Tee is 4
    // and the turn 0, so 4 * 16 + 0 = 0x40. The upright code 2 is dropped, which is why the byte's
    // meaning depends on who reads it.
    EXPECT_EQ(variant * 16 + (orientation & 0x0F), 0x40u);
}

TEST_F(BlockModelsTest, FenceFaceOperationsFollowNeighboursOrStoredByte)
{
    const CBlockFence& fence = s_list->m_fenceWooden;
    const uint16_t own = FenceWooden;
    // Read as a placement this is upright with one turn. Read as a stored fence byte it is variant
    // 2 with one turn.
    const uint8_t placed = 0x21;
    // World meshing follows the live neighbours: a straight run along X.
    const NeighbourIds straight{own, own, 0, 0, 0, 0};
    // Own fences on -X and +X select the straight variant, whose model has 3 quads on -Y. The
    // second flag is false, so the neighbours decide.
    EXPECT_EQ(fence.GetFaceQuadCount(FaceNegY, &placed, false, false, straight), 3);
    // Stored-byte readers take a placed 0x21 as variant 2 (Corner) turned once.
    EXPECT_EQ(fence.GetFaceQuadCount(FaceNegY, &placed, true, true, kNoNeighbours), 2);
    // A variant nibble past the table (from a file or a peer) reads as a post, never past the variants.
    const uint8_t bad = 0x90;
    EXPECT_EQ(fence.GetFaceQuadCount(FaceNegY, &bad, false, true, kNoNeighbours), 1);
    EXPECT_NE(fence.GetFaceQuads(FaceNegY, 0, &bad, false, true, kNoNeighbours), nullptr);
}

TEST_F(BlockModelsTest, TallGrassAndStepsQuads)
{
    EXPECT_EQ(ModelCounts(s_list->m_tallGrass, 0), (Counts{13, 12, 0, 13, 13, 13}));
    EXPECT_EQ(ModelCounts(s_list->m_stepsStone, 0), (Counts{2, 2, 1, 2, 2, 1}));
    EXPECT_EQ(ModelCounts(s_list->m_stepsWooden, 0), (Counts{3, 3, 1, 2, 2, 1}));
    // Under a quarter turn the stair's two-quad sides move: world -Z shows the model's -X side.
    const uint8_t turned = 0x21;
    // World +X now shows the model's +Z side, the one upright side with a single quad.
    EXPECT_EQ(s_list->m_stepsStone.GetFaceQuadCount(FacePosX, &turned, false, false, kNoNeighbours), 1);
    const uint8_t upsideDown = 0x30;
    // Code 3 puts the model's base on world +Y. The top therefore shows the single bottom quad,
    // and the bottom shows the two quads of the model's top.
    EXPECT_EQ(s_list->m_stepsStone.GetFaceQuadCount(FacePosY, &upsideDown, false, false, kNoNeighbours), 1);
    EXPECT_EQ(s_list->m_stepsStone.GetFaceQuadCount(FaceNegY, &upsideDown, false, false, kNoNeighbours), 2);
}

// A data byte whose orientation was never built (or lies outside the tables) falls back to the upright lists, so
// counts and lists always agree and no read leaves its list.
TEST_F(BlockModelsTest, UnbuiltOrientationFallsBackToUpright)
{
    const CItemBlock& dirt = s_list->m_dirt;
    // Two of these bytes are valid codes, 1 with turn 0 and 5 with turn 3. The other two are
    // outside the tables: 0xF7 has code 15, and 0x2F has a turn of 15.
    for (uint8_t data : {uint8_t{0x10}, uint8_t{0x53}, uint8_t{0xF7}, uint8_t{0x2F}}) {
        for (uint8_t face = 0; face < 6; ++face) {
            const uint8_t count = dirt.GetFaceQuadCount(face, &data, false, false, kNoNeighbours);
            EXPECT_EQ(count, 1);
            // Index 3 is the last corner of the single quad and index 4 is the first one past it,
            // which must give null instead of a pointer beyond the list.
            EXPECT_NE(dirt.GetFaceQuads(face, 3, &data, false, false, kNoNeighbours), nullptr);
            EXPECT_EQ(dirt.GetFaceQuads(face, 4, &data, false, false, kNoNeighbours), nullptr);
        }
    }
    const uint8_t upright = 0x20;
    // Faces run from 0 to 5, so 6 must count as having no quads.
    EXPECT_EQ(dirt.GetFaceQuadCount(6, &upright, false, false, kNoNeighbours), 0);
}

// The machine blocks: the counts of their surfaces' rectangles, and a surface with no hole: on every axis the quads
// facing one way cover as much as those facing the other way.
TEST_F(BlockModelsTest, MachineBlocksAreClosedSurfacesOfTheirQuadCounts)
{
    const struct {
        const CItemBlock* block;
        Counts counts;
    } cases[] = {
        {&s_list->m_terminal, {7, 7, 3, 9, 5, 11}},
        {&s_list->m_terminalEx, {4, 4, 4, 4, 5, 7}},
        {&s_list->m_construct, {8, 8, 15, 9, 8, 8}},
        {&s_list->m_storage, {9, 9, 17, 17, 12, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelCounts(*c.block, 0), c.counts) << c.block->m_id;
        float area[6] = {};
        for (uint8_t face = 0; face < 6; ++face) {
            const std::vector<ItemVertex>& list = c.block->Variant(0).m_vertexLists[face];
            // Steps through whole quads, four corners at a time. The bound also stops before an
            // incomplete group at the end.
            for (size_t q = 0; q + 3 < list.size(); q += 4) {
                float side[2][3];
                for (int i = 0; i < 3; ++i) {
                    side[0][i] = list[q + 1].m_position[i] - list[q].m_position[i];
                    side[1][i] = list[q + 3].m_position[i] - list[q].m_position[i];
                }
                // The cross product of the two edges leaving corner 0 has the rectangle's area as
                // its length. Edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1), so the area appears on
                // the axis of the faces, which is face / 2.
                const float cross[3] = {side[0][1] * side[1][2] - side[0][2] * side[1][1],
                                        side[0][2] * side[1][0] - side[0][0] * side[1][2],
                                        side[0][0] * side[1][1] - side[0][1] * side[1][0]};
                area[face] += std::fabs(cross[face / 2]);
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            // A missing or doubled rectangle would leave one direction with more area than its
            // opposite, even where the quad counts had been adjusted to match.
            EXPECT_FLOAT_EQ(area[axis * 2], area[axis * 2 + 1]) << c.block->m_id << " axis " << axis;
        }
    }
    // The panel's surface spans only the back half of its cell.
    for (const ItemVertex& v : s_list->m_terminalEx.Variant(0).Vertices()) {
        EXPECT_GE(v.m_position[2], 0.0f);
    }
}

// Chosen quads of the machine models by their centre: corner 0's position and texture coordinates and the palette
// entry, as a mesh copies them.
TEST_F(BlockModelsTest, MachineBlockQuadsCarryTheirTilesAndPaletteEntries)
{
    // One tile is a 32nd of the texture along both axes, so expected coordinates are (tile +
    // fraction) * t. For the terminal screen, a -Z quad, corner 0 lies at x = -0.375 and y =
    // -0.375. The fractions are 0.5 - x and 0.5 - y, both 0.875, within tile 0.
    constexpr float t = 1.0f / 32.0f;
    const struct {
        const char* name;
        const CItemBlock* block;
        uint8_t face;
        float centre[3];
        float corner[3];
        float uv[2];
        // In these cases a quad has either a palette entry and tile 0, or a tile of its own and
        // entry 0.
        uint32_t palette;
    } cases[] = {
        {"terminal screen", &s_list->m_terminal, FaceNegZ, {0, 0, -0.375f}, {-0.375f, -0.375f, -0.375f},
         {0.875f * t, 0.875f * t}, 16},
        {"terminal recess ceiling", &s_list->m_terminal, FaceNegY, {0, 0.375f, -0.4375f}, {-0.375f, 0.375f, -0.375f},
         {0.875f * t, 0.125f * t}, 13},
        {"terminal bottom under body and steps", &s_list->m_terminal, FaceNegY, {0, -0.5f, -0.0625f},
         {-0.5f, -0.5f, 0.375f}, {(27 + 1.0f) * t, 0.875f * t}, 0},
        {"terminal frame's bottom bar (tile of +Z)", &s_list->m_terminal, FaceNegZ, {0, -0.4375f, -0.5f},
         {-0.5f, -0.5f, -0.5f}, {(29 + 1.0f) * t, 1.0f * t}, 0},
        {"terminal top step's back (tile of -Z)", &s_list->m_terminal, FacePosZ, {0, -0.0625f, 0.5f},
         {0.25f, -0.25f, 0.5f}, {(30 + 0.25f) * t, 0.75f * t}, 0},
        {"panel screen", &s_list->m_terminalEx, FaceNegZ, {0, 0, 0.125f}, {-0.375f, -0.375f, 0.125f},
         {(3 + 0.875f) * t, (1 + 0.875f) * t}, 0},
        {"panel left side", &s_list->m_terminalEx, FaceNegX, {-0.5f, 0, 0.125f}, {-0.5f, -0.5f, 0.25f},
         {(5 + 0.75f) * t, (1 + 1.0f) * t}, 0},
        {"construct cap", &s_list->m_construct, FacePosY, {0, 0.5f, 0}, {-0.375f, 0.5f, -0.375f},
         {(23 + 0.875f) * t, 0.125f * t}, 0},
        {"construct ring's middle under the body", &s_list->m_construct, FaceNegY, {0, -0.25f, -0.4375f},
         {-0.25f, -0.25f, -0.375f}, {0.75f * t, 0.125f * t}, 13},
        {"construct ring's end under the body", &s_list->m_construct, FaceNegY, {-0.3125f, -0.25f, -0.4375f},
         {-0.375f, -0.25f, -0.375f}, {0.875f * t, 0.125f * t}, 10},
        {"storage latch top", &s_list->m_storage, FacePosY, {0, 0.25f, -0.4375f}, {-0.125f, 0.25f, -0.5f},
         {0.625f * t, 0}, 13},
        {"storage latch front (tile of +Z)", &s_list->m_storage, FaceNegZ, {0, 0.1875f, -0.5f},
         {-0.125f, 0.125f, -0.5f}, {(19 + 0.625f) * t, 0.375f * t}, 0},
        {"storage slot ceiling over the latch", &s_list->m_storage, FaceNegY, {0, 0.375f, -0.4375f},
         {-0.125f, 0.375f, -0.375f}, {0.625f * t, 0.125f * t}, 13},
        {"storage slot back wall", &s_list->m_storage, FaceNegZ, {0, 0.3125f, -0.375f}, {-0.25f, 0.25f, -0.375f},
         {0.75f * t, 0.25f * t}, 16},
        {"storage body top beside the latch", &s_list->m_storage, FacePosY, {0.1875f, 0.125f, -0.4375f},
         {0.125f, 0.125f, -0.5f}, {0.375f * t, 0}, 14},
        {"storage back strip's end", &s_list->m_storage, FacePosY, {0.3125f, 0.125f, 0.4375f},
         {0.25f, 0.125f, 0.375f}, {0.25f * t, 0.875f * t}, 17},
    };
    for (const auto& c : cases) {
        const std::vector<ItemVertex>& list = c.block->Variant(0).m_vertexLists[c.face];
        int found = 0;
        for (size_t q = 0; q + 3 < list.size(); q += 4) {
            float centre[3];
            for (int i = 0; i < 3; ++i) {
                // Corners 0 and 2 are opposite ends of a diagonal, so their mean is the
                // rectangle's centre.
                centre[i] = (list[q].m_position[i] + list[q + 2].m_position[i]) * 0.5f;
            }
            // Exact comparison works here because the centres are multiples of 1/16, which floats
            // hold without rounding.
            if (centre[0] != c.centre[0] || centre[1] != c.centre[1] || centre[2] != c.centre[2]) {
                continue;
            }
            ++found;
            const ItemVertex& v = list[q];
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(v.m_position[i], c.corner[i]) << c.name << " axis " << i;
            }
            EXPECT_FLOAT_EQ(v.m_uv[0], c.uv[0]) << c.name;
            EXPECT_FLOAT_EQ(v.m_uv[1], c.uv[1]) << c.name;
            EXPECT_EQ(v.m_palette[0], c.palette) << c.name;
            EXPECT_EQ(v.m_palette[1], 0u) << c.name;
        }
        // Catches a quad that is missing, split differently or present twice. Without it, a case
        // whose centre matched nothing would pass unnoticed.
        EXPECT_EQ(found, 1) << c.name;
    }
}

TEST_F(BlockModelsTest, PanelBoundsAndCollisionAreTheBackHalf)
{
    const BlockBounds& b = s_list->m_terminalEx.m_bounds[0];
    const float expectCentres[6][3] = {{-0.5f, 0, 0.25f}, {0.5f, 0, 0.25f}, {0, -0.5f, 0.25f},
                                       {0, 0.5f, 0.25f},  {0, 0, 0},        {0, 0, 0.5f}};
    // The first two values are the face's extents and the third stays 1. For the X faces the first
    // is the depth, for the Y faces the second is, so the halved 0.5 changes place.
    const float expectSizes[6][3] = {{0.5f, 1, 1}, {0.5f, 1, 1}, {1, 0.5f, 1}, {1, 0.5f, 1}, {1, 1, 1}, {1, 1, 1}};
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(b.m_faceCentres[k][i], expectCentres[k][i]) << "face " << k;
            EXPECT_FLOAT_EQ(b.m_faceSizes[k][i], expectSizes[k][i]) << "face " << k;
        }
    }
    // Index 0 is the box before turning: centre 0.25 and size 0.5 along Z span 0 to 0.5.
    EXPECT_FLOAT_EQ(b.m_boxCentre[0][2], 0.25f);
    EXPECT_FLOAT_EQ(b.m_boxSize[0][2], 0.5f);
    EXPECT_EQ(CollisionCounts(s_list->m_terminalEx, 0), (Counts{1, 1, 1, 1, 1, 1}));
    // The returned pointer is untyped, so the cast has to agree with the collision flag passed as
    // true.
    const auto* front = static_cast<const CollisionVertex*>(
        s_list->m_terminalEx.GetFaceQuads(FaceNegZ, 0, &kDefaultOrientationByte, true, true, kNoNeighbours));
    ASSERT_NE(front, nullptr);
    EXPECT_FLOAT_EQ(front->m_position[2], 0.0f);
    // The console keeps a cube's bounds and collides as one.
    EXPECT_FLOAT_EQ(s_list->m_terminal.m_bounds[0].m_boxSize[0][2], 1.0f);
    EXPECT_EQ(CollisionCounts(s_list->m_terminal, 0), (Counts{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(CollisionCounts(s_list->m_storage, 0), (Counts{1, 1, 1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(s_list->m_terminal.GetSourceRadius(), 12.0f);
    EXPECT_FLOAT_EQ(s_list->m_terminalEx.GetSourceRadius(), 0.0f);
}

// Every built orientation of a turnable block is its model turned whole: the quads listed for a world face face that
// way, and no corner leaves the cell.
TEST_F(BlockModelsTest, TurnedModelsFaceTheirWorldFacesAndStayInTheCell)
{
    for (const CItemBlock* block : {static_cast<const CItemBlock*>(&s_list->m_storage),
                                    static_cast<const CItemBlock*>(&s_list->m_terminal),
                                    static_cast<const CItemBlock*>(&s_list->m_stepsStone)}) {
        for (uint8_t o = 0; o < kOrientationCount; ++o) {
            // An orientation that was not built answers with the upright lists, which would say
            // nothing about its own turn.
            if (!block->IsOrientationBuilt(o)) {
                continue;
            }
            // Turns a table row back into a data byte, code in the high nibble and turn in the
            // low: row 9 gives 2 * 16 + 1 = 0x21.
            const auto data = static_cast<uint8_t>((o / 4) * 16 + o % 4);
            for (bool collision : {false, true}) {
                for (uint8_t face = 0; face < 6; ++face) {
                    const uint8_t count = block->GetFaceQuadCount(face, &data, collision, true, kNoNeighbours);
                    for (uint8_t i = 0; i < count * 4; ++i) {
                        // Model and collision records can both be read as floats here because both
                        // begin with three position values followed by three normal values.
                        // Reordering either vertex type would break this loop.
                        const auto* record =
                            static_cast<const float*>(block->GetFaceQuads(face, i, &data, collision, true,
                                                                          kNoNeighbours));
                        ASSERT_NE(record, nullptr);
                        for (int a = 0; a < 3; ++a) {
                            EXPECT_LE(std::fabs(record[a]), 0.5f + 1e-6f);
                            EXPECT_NEAR(record[3 + a], kFaceNormals[face][a], 1e-6f)
                                << block->m_id << " orientation " << int(o) << " face " << int(face);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(BlockModelsTest, TurnedBoundsKeepPositiveSizesAndSwapOddTurns)
{
    const BlockBounds& end = s_list->m_fenceWooden.m_bounds[End];
    // Orientation 9 (upright, one turn): the End box now runs along Z.
    const float* size = end.m_boxSize[1 + 9];
    EXPECT_FLOAT_EQ(size[0], 0.25f);
    EXPECT_FLOAT_EQ(size[2], 0.625f);
    // The first six entries are the unturned faces, followed by six for each orientation: 6 + 6 *
    // 9 + 3 = 63 is the top face after one turn. Its two extents trade places compared with the
    // unturned 0.625 by 0.25.
    const float* top = end.m_faceSizes[6 + 6 * 9 + FacePosY];
    EXPECT_FLOAT_EQ(top[0], 0.25f);
    EXPECT_FLOAT_EQ(top[1], 0.625f);
}

}  // namespace
