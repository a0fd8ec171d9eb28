#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "blocks/item_receiver.h"
#include "item_list_suite.h"

namespace {

using namespace Actors;
using Counts = std::array<int, 6>;

Counts ModelCounts(const CItem& item, uint32_t variant)
{
    Counts counts{};
    for (int k = 0; k < 6; ++k) {
        counts[k] = item.Variant(variant).m_modelCounts[k];
    }
    return counts;
}

Counts CollisionCounts(const CItem& item, uint32_t variant)
{
    Counts counts{};
    for (int k = 0; k < 6; ++k) {
        counts[k] = item.Variant(variant).m_collisionCounts[k];
    }
    return counts;
}

class BlockModelsTest : public CItemListSuite {};

TEST_F(BlockModelsTest, VoxelModelQuadCounts)
{
    EXPECT_EQ(ModelCounts(s_list->m_sapling, 0), (Counts{22, 22, 12, 12, 22, 22}));
    EXPECT_EQ(ModelCounts(s_list->m_beacon, 0), (Counts{20, 20, 32, 32, 20, 20}));
    EXPECT_EQ(ModelCounts(s_list->m_creditItem, 0), (Counts{4, 4, 12, 12, 4, 4}));
    EXPECT_EQ(s_list->m_beacon.Variant(0).Indices().size(), 144u * 6);
    // Collision faces of the two block types are the six faces of their bounds.
    EXPECT_EQ(CollisionCounts(s_list->m_beacon, 0), (Counts{1, 1, 1, 1, 1, 1}));
}

TEST_F(BlockModelsTest, CreditsCoinSitsInThePositiveCorner)
{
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
    EXPECT_EQ(total, 54);
    EXPECT_TRUE(builder.m_cells.empty());
}

TEST_F(BlockModelsTest, FenceVariantCountsAreTheSameInBothStyles)
{
    const Counts expected[7] = {{1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 2}, {2, 3, 3, 3, 3, 2}, {2, 2, 3, 3, 3, 3},
                                {3, 3, 4, 4, 4, 3}, {4, 4, 5, 5, 4, 4}, {3, 3, 3, 3, 3, 3}};
    const Counts collision[7] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 1}, {1, 1, 1, 1, 1, 1},
                                 {2, 2, 2, 2, 3, 1}, {3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}};
    for (const CBlockFence* fence : {static_cast<const CBlockFence*>(&s_list->m_fenceWooden),
                                     static_cast<const CBlockFence*>(&s_list->m_fenceSteel)}) {
        for (uint32_t v = 0; v < 7; ++v) {
            EXPECT_EQ(ModelCounts(*fence, v), expected[v]) << "variant " << v;
            EXPECT_EQ(CollisionCounts(*fence, v), collision[v]) << "variant " << v;
        }
    }
    // Bounds of End: -X face centre and +Y face size.
    const BlockBounds& end = s_list->m_fenceStone.m_bounds[End];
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
        NeighbourIds ids{};
        for (int i = 0; i < 4; ++i) {
            ids[i] = (pattern & (1u << i)) ? own : uint16_t{FenceStone};
        }
        ids[4] = ids[5] = own;  // below and above never matter
        uint8_t orientation = 0;
        uint32_t variant = 99;
        fence.SelectVariant(ids, orientation, variant);
        EXPECT_NE(variant, Display);
        EXPECT_GE(orientation, 0x20);
        EXPECT_LE(orientation, 0x23);
        seen.insert({variant, orientation});
        if (pattern == 0) {
            EXPECT_EQ(variant, Post) << "fences of another material do not connect";
        }
    }
    EXPECT_EQ(seen.size(), 16u);

    // -X, +X and -Z give a Tee at 0x20; its stored byte is 0x40.
    uint8_t orientation = 0;
    uint32_t variant = 0;
    fence.SelectVariant({own, own, own, 0, 0, 0}, orientation, variant);
    EXPECT_EQ(variant, Tee);
    EXPECT_EQ(orientation, 0x20);
    EXPECT_EQ(variant * 16 + (orientation & 0x0F), 0x40u);
}

TEST_F(BlockModelsTest, FenceFaceOperationsFollowNeighboursOrStoredByte)
{
    const CBlockFence& fence = s_list->m_fenceWooden;
    const uint16_t own = FenceWooden;
    const uint8_t placed = 0x21;
    // World meshing follows the live neighbours: a straight run along X.
    const NeighbourIds straight{own, own, 0, 0, 0, 0};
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
    EXPECT_EQ(s_list->m_stepsStone.GetFaceQuadCount(FacePosX, &turned, false, false, kNoNeighbours), 1);
    const uint8_t upsideDown = 0x30;
    EXPECT_EQ(s_list->m_stepsStone.GetFaceQuadCount(FacePosY, &upsideDown, false, false, kNoNeighbours), 1);
    EXPECT_EQ(s_list->m_stepsStone.GetFaceQuadCount(FaceNegY, &upsideDown, false, false, kNoNeighbours), 2);
}

// A data byte whose orientation was never built (or lies outside the tables) falls back to the upright lists, so
// counts and lists always agree and no read leaves its list.
TEST_F(BlockModelsTest, UnbuiltOrientationFallsBackToUpright)
{
    const CItemBlock& dirt = s_list->m_dirt;
    for (uint8_t data : {uint8_t{0x10}, uint8_t{0x53}, uint8_t{0xF7}, uint8_t{0x2F}}) {
        for (uint8_t face = 0; face < 6; ++face) {
            const uint8_t count = dirt.GetFaceQuadCount(face, &data, false, false, kNoNeighbours);
            EXPECT_EQ(count, 1);
            EXPECT_NE(dirt.GetFaceQuads(face, 3, &data, false, false, kNoNeighbours), nullptr);
            EXPECT_EQ(dirt.GetFaceQuads(face, 4, &data, false, false, kNoNeighbours), nullptr);
        }
    }
    const uint8_t upright = 0x20;
    EXPECT_EQ(dirt.GetFaceQuadCount(6, &upright, false, false, kNoNeighbours), 0);
}

TEST_F(BlockModelsTest, TurnedBoundsKeepPositiveSizesAndSwapOddTurns)
{
    const BlockBounds& end = s_list->m_fenceWooden.m_bounds[End];
    // Orientation 9 (upright, one turn): the End box now runs along Z.
    const float* size = end.m_boxSize[1 + 9];
    EXPECT_FLOAT_EQ(size[0], 0.25f);
    EXPECT_FLOAT_EQ(size[2], 0.625f);
    const float* top = end.m_faceSizes[6 + 6 * 9 + FacePosY];
    EXPECT_FLOAT_EQ(top[0], 0.25f);
    EXPECT_FLOAT_EQ(top[1], 0.625f);
}

}  // namespace
