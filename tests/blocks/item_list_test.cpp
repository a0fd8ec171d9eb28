/*
 * Checks the finished item list: lookup by id, the properties, texture tiles and meshes of chosen
 * blocks, the orientation a placed block gets, and how an item is handed to a receiver. Ids 1 to
 * 27 are known, along with 0x10000, the credit item, which is an item but no block. Tests reach
 * items either through Find or through the list's members; both lead to the same objects. The list
 * is built once for the suite, so a test that changed an item would affect the ones after it.
 */
#include <gtest/gtest.h>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "blocks/item_receiver.h"
#include "item_list_suite.h"

namespace {

using namespace Actors;

class ItemListTest : public CItemListSuite {};

TEST_F(ItemListTest, FindAnswersOnlyKnownIds)
{
    EXPECT_EQ(s_list->Find(0), nullptr);
    EXPECT_EQ(s_list->Find(28), nullptr);
    EXPECT_EQ(s_list->Find(29), nullptr);
    EXPECT_EQ(s_list->Find(0xFFFF), nullptr);
    EXPECT_EQ(s_list->Find(0x10000), &s_list->m_creditItem);
    EXPECT_EQ(s_list->Find(Stone), &s_list->m_stone);
    EXPECT_EQ(s_list->Find(FenceCopper), &s_list->m_fenceCopper);
    EXPECT_EQ(s_list->FindBlock(0x10000), nullptr);
    for (uint32_t id = 1; id <= 27; ++id) {
        ASSERT_NE(s_list->Find(id), nullptr);
        EXPECT_EQ(s_list->Find(id)->m_id, id);
    }
}

TEST_F(ItemListTest, TableProperties)
{
    EXPECT_EQ(s_list->m_bedrock.m_breakable, 0);
    EXPECT_EQ(s_list->m_terminal.m_breakable, 0);
    EXPECT_EQ(s_list->m_terminal.m_droppable, 0);
    // Leaves do not drop themselves, yet they carry an extra Sapling drop of one in 20, so the two
    // settings are independent.
    EXPECT_EQ(s_list->m_leaves.m_dropsItem, 0);
    EXPECT_EQ(s_list->m_leaves.m_extraDropId, Sapling);
    EXPECT_EQ(s_list->m_leaves.m_extraDropOneIn, 20u);
    EXPECT_EQ(s_list->m_grass.m_altDropId, Dirt);
    EXPECT_FLOAT_EQ(s_list->m_grass.m_altDropChance, 0.9f);
    EXPECT_EQ(s_list->m_beacon.m_altDropId, Crystal);
    EXPECT_EQ(s_list->m_water.m_liquid, 1);
    EXPECT_EQ(s_list->m_water.m_dropsItem, 0);
    EXPECT_EQ(s_list->m_tallGrass.m_dropsItem, 0);
    EXPECT_EQ(s_list->m_terminalEx.m_sourceKind, SourceTerminal);
    EXPECT_EQ(s_list->m_beacon.m_sourceKind, SourceBeacon);
    EXPECT_FLOAT_EQ(s_list->m_beacon.GetSourceRadius(), 8.0f);
    EXPECT_FLOAT_EQ(s_list->m_terminal.GetSourceRadius(), 12.0f);
    // The radius is 0 although m_sourceKind is SourceTerminal, so a radius cannot be inferred from
    // the kind.
    EXPECT_FLOAT_EQ(s_list->m_terminalEx.GetSourceRadius(), 0.0f);
    EXPECT_EQ(s_list->m_stepsStone.m_culledFaces, 0x27);
    EXPECT_EQ(s_list->m_fenceSteel.m_orientationMask, 0x04);
    EXPECT_FLOAT_EQ(s_list->m_gold.m_hardness, 2.25f);
    EXPECT_EQ(s_list->m_sand.m_breakSound, BreakSand);
}

// Ore veins compare ranks as unsigned 16-bit numbers: rank -1 reads as 65,535 and is never replaced.
TEST_F(ItemListTest, OreRanksCompareUnsigned)
{
    // A vein replaces a cell only if the cell's rank is strictly lower, so equal ranks stay.
    // Without the casts, -1 would compare as the lowest rank and lose to a vein of rank 0 or more.
    const auto replaces = [](const CItemBlock& vein, const CItemBlock& cell) {
        return static_cast<uint16_t>(cell.m_oreRank) < static_cast<uint16_t>(vein.m_oreRank);
    };
    EXPECT_TRUE(replaces(s_list->m_oreCopper, s_list->m_stone));
    EXPECT_FALSE(replaces(s_list->m_oreCopper, s_list->m_oreMetal));
    EXPECT_FALSE(replaces(s_list->m_oreCopper, s_list->m_dirt));
    EXPECT_FALSE(replaces(s_list->m_gold, s_list->m_grass));
}

TEST_F(ItemListTest, AtlasTiles)
{
    // The atlas has 32 tiles to a row, each 1/32 wide: tile 31 ends row 0 at u = 31/32 = 0.96875,
    // and tile 32 starts row 1 at v = 1/32 = 0.03125.
    EXPECT_FLOAT_EQ(AtlasTile(31).u, 0.96875f);
    EXPECT_FLOAT_EQ(AtlasTile(31).v, 0.0f);
    EXPECT_FLOAT_EQ(AtlasTile(32).u, 0.0f);
    EXPECT_FLOAT_EQ(AtlasTile(32).v, 0.03125f);
    EXPECT_FLOAT_EQ(s_list->m_water.GetTileUV(0).v, 0.03125f);
    EXPECT_FLOAT_EQ(s_list->m_grass.GetTileUV(FacePosY).u, 3 / 32.0f);
    // Index 9 is outside the face codes 0 to 5 and still gets a tile; for grass it is tile 2, the
    // one dirt uses.
    EXPECT_FLOAT_EQ(s_list->m_grass.GetTileUV(9).u, 2 / 32.0f);
    EXPECT_FLOAT_EQ(s_list->m_woodLog.GetTileUV(9).u, 13 / 32.0f);
    EXPECT_FLOAT_EQ(s_list->m_stepsWooden.GetTileUV(2).u, 15 / 32.0f);
    EXPECT_FLOAT_EQ(s_list->m_fenceStone.GetTileUV(3).u, 0.0f);
}

TEST_F(ItemListTest, CubeFaceCoversExactlyItsTile)
{
    const ItemVariant& variant = s_list->m_dirt.Variant(0);
    const auto& list = variant.m_vertexLists[FaceNegX];
    ASSERT_EQ(list.size(), 4u);
    // Subtracting the tile's origin and multiplying by 32 turns atlas coordinates into 0 to 1
    // within the tile, so exact 0s and 1s mean the face neither reaches into a neighbouring tile
    // nor falls short of its own edge.
    const TileUV tile = AtlasTile(2);
    const float expected[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ((list[c].m_uv[0] - tile.u) * 32.0f, expected[c][0]);
        EXPECT_FLOAT_EQ((list[c].m_uv[1] - tile.v) * 32.0f, expected[c][1]);
    }
    // Mesh: 6 quads, indices per face in face order, two triangles 0-1-2 and 0-2-3.
    EXPECT_EQ(variant.Vertices().size(), 24u);
    // Six faces with 6 indices each. The size is asserted because the loop below reads the first
    // six.
    ASSERT_EQ(variant.Indices().size(), 36u);
    const uint16_t first[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(variant.Indices()[i], first[i]);
    }
}

// Only the orientations the mask allows are built; a cube with mask 0 has face lists for index 8 alone.
TEST_F(ItemListTest, OnlyAllowedOrientationsHaveFaceLists)
{
    const CItemBlock& dirt = s_list->m_dirt;
    for (uint8_t o = 0; o < 24; ++o) {
        EXPECT_EQ(dirt.IsOrientationBuilt(o), o == 8);
    }
    const CItemBlock& steps = s_list->m_stepsStone;
    for (uint8_t o = 8; o < 16; ++o) {
        EXPECT_TRUE(steps.IsOrientationBuilt(o));
        // An orientation owns six lists in a row, so o * 6 + 2 is entry 2 of orientation o; for o
        // = 8 that is list 50.
        EXPECT_FALSE(steps.Variant(0).m_vertexLists[o * 6 + 2].empty());
    }
    EXPECT_FALSE(steps.IsOrientationBuilt(16));
}

// hitFace is the code of the face aimed at, forward the look direction, and expected the
// orientation byte for the new block.
struct PlacementCase {
    const char* name;
    uint32_t block;
    uint8_t hitFace;
    float forward[3];
    uint8_t expected;
};

TEST_F(ItemListTest, PlacementOrientation)
{
    // Looking +Z, +X, -Z and -X gives turns 0 to 3 in the low bits. Upside-down steps add 0x10 and
    // turn by two more: looking +Z under a block gives 0x32, and looking up toward -Z gives (2 +
    // 2) mod 4 = 0, hence 0x30. On a side face the steps flip only for the upward look. Both dirt
    // rows stay at 0x20.
    const PlacementCase cases[] = {
        {"stone on top looking +Z", Stone, FacePosY, {0, 0, 1}, 0x20},
        {"stone on top looking +X", Stone, FacePosY, {1, 0, 0}, 0x21},
        {"stone on top looking -Z", Stone, FacePosY, {0, 0, -1}, 0x22},
        {"stone on top looking -X", Stone, FacePosY, {-1, 0, 0}, 0x23},
        {"stone against a side", Stone, FaceNegX, {1, 0, 0}, 0x21},
        {"steps under a block", StepsStone, FaceNegY, {0, 0, 1}, 0x32},
        {"steps on a side looking up", StepsStone, FacePosZ, {0, 0.5f, -0.8f}, 0x30},
        {"steps on a side looking level", StepsStone, FacePosZ, {0, 0, -1}, 0x22},
        {"steps on a side looking down", StepsStone, FacePosZ, {0, -0.5f, -0.8f}, 0x22},
        {"dirt whatever the face", Dirt, FaceNegX, {1, 0, 0}, 0x20},
        {"dirt from below", Dirt, FaceNegY, {0, 1, 0}, 0x20},
        {"hit face outside 0-5 uses code 2", Stone, 9, {1, 0, 0}, 0x21},
    };
    for (const PlacementCase& c : cases) {
        // The cast holds only for ids of blocks, so the credit item's id must not be added to the
        // table.
        const auto* block = static_cast<const CItemBlock*>(s_list->Find(c.block));
        EXPECT_EQ(block->GetPlacementOrientation(c.hitFace, c.forward), c.expected) << c.name;
    }
}

// Adds up what it is given. AddItems answers 0 and leaves the slot argument untouched.
class RecordingReceiver : public IItemReceiver {
public:
    uint8_t AddItems(uint32_t itemId, uint8_t count, uint8_t&) override
    {
        m_lastId = itemId;
        m_items += count;
        return 0;
    }
    void AddCredit() override { ++m_credits; }
    uint32_t m_lastId = 0;
    int m_items = 0;
    int m_credits = 0;
};

TEST_F(ItemListTest, CreditsStackGivesOneCredit)
{
    RecordingReceiver receiver;
    uint8_t slot = kAnyBarSlot;
    // A stack of five becomes a single AddCredit call and no AddItems call; the sand below is
    // passed on with its full count of 3.
    s_list->m_creditItem.GiveTo(receiver, 5, slot);
    EXPECT_EQ(receiver.m_credits, 1);
    EXPECT_EQ(receiver.m_items, 0);
    s_list->m_sand.GiveTo(receiver, 3, slot);
    EXPECT_EQ(receiver.m_lastId, Sand);
    EXPECT_EQ(receiver.m_items, 3);
}

}  // namespace
