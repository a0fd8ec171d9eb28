/*
 * Checks a single chunk: how SetBlock keeps the side tables in step with the cells, and how reads
 * and changes depend on whether the chunk is loaded. Before that, SetBlock takes the old block for
 * air, ProbeCell finds nothing and DeferIfNotLoaded keeps unchecked changes for
 * ApplyPendingChanges. In a live chunk on the host, removing a block also clears its table entries
 * and reports drops and closes to the owner, whose lists the tests read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "chunk_fixture.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Physics::kStateLive;

class PhysicsChunkTest : public ChunkTest {};

TEST_F(PhysicsChunkTest, SetBlockOnAnUnloadedChunkTreatsTheOldBlockAsAir)
{
    TestChunk t;
    const uint16_t cell = MakeCellIndex(1, 2, 3);
    t.chunk->StoreCellId(cell, Storage);  // stale bytes of a chunk that is not loaded yet
    // Old and new id are both Storage, which would look like no change if the stale id counted.
    // Read as air, it is a placement and makes the storage entry.
    t.chunk->SetBlock(cell, Storage, 0x20);
    EXPECT_TRUE(t.chunk->m_storages.Contains(cell));
    // Removing it leaves the entry, because the chunk is still not loaded and SetBlock sees no
    // storage to clear.
    t.chunk->SetBlock(cell, 0, 0x20);
    EXPECT_TRUE(t.chunk->m_storages.Contains(cell)) << "the old block still reads as air";
    EXPECT_EQ(t.chunk->ReadCell(cell).m_blockId, 0);
}

TEST_F(PhysicsChunkTest, SetBlockSideTables)
{
    TestChunk t;
    t.chunk->m_state = kStateLive;
    const uint16_t cell = MakeCellIndex(4, 60, 4);

    t.chunk->SetBlock(cell, Beacon, 0x20);
    EXPECT_TRUE(t.chunk->m_sourceBlocks.Contains(cell));
    EXPECT_TRUE(t.chunk->m_sourceKindBlocks.Contains(cell));
    t.chunk->SetBlock(cell, 0, 0x20);
    EXPECT_FALSE(t.chunk->m_sourceBlocks.Contains(cell));
    EXPECT_FALSE(t.chunk->m_sourceKindBlocks.Contains(cell));
    ASSERT_EQ(t.owner.m_sourceChanges.size(), 2u);
    EXPECT_EQ(t.owner.m_sourceChanges[1].second, 0);

    t.chunk->SetBlock(cell, TerminalEx, 0x20);
    EXPECT_FALSE(t.chunk->m_sourceBlocks.Contains(cell));
    // TerminalEx belongs to the second table alone, while Beacon was in both.
    EXPECT_TRUE(t.chunk->m_sourceKindBlocks.Contains(cell));
    EXPECT_TRUE(t.chunk->m_terminals.Contains(cell));
    EXPECT_TRUE(t.chunk->AddTerminalUser(cell, 5));
    // A user already listed is refused, so the removal below sends one close for user 5.
    EXPECT_FALSE(t.chunk->AddTerminalUser(cell, 5));
    t.chunk->SetBlock(cell, 0, 0x20);
    EXPECT_FALSE(t.chunk->m_terminals.Contains(cell));
    EXPECT_FALSE(t.chunk->m_terminalUsers.Contains(cell));
    ASSERT_EQ(t.owner.m_terminalCloses.size(), 1u);
    EXPECT_EQ(t.owner.m_terminalCloses[0], (std::pair<uint16_t, uint32_t>{cell, 5}));

    t.chunk->SetBlock(cell, Sapling, 0x20);
    // Set to 1 by hand, so that a record made anew by the second SetBlock could be told from the
    // kept one.
    t.chunk->m_growth.Visit(cell, [](Multiverse::BlockGrowthData& g) { g.m_stepsLeft = 1; });
    t.chunk->SetBlock(cell, Sapling, 0x20);
    uint8_t steps = 0;
    t.chunk->m_growth.Visit(cell, [&](Multiverse::BlockGrowthData& g) { steps = g.m_stepsLeft; });
    EXPECT_EQ(steps, 1) << "an existing growth record is kept";
    t.chunk->SetBlock(cell, 0, 0x20);
    EXPECT_FALSE(t.chunk->m_growth.Contains(cell));

    t.chunk->SetBlock(cell, Water, 0x35);
    EXPECT_TRUE(t.chunk->m_flowingWater.Contains(cell));
    // The id stays Water and only the data differs, so the table has to follow the data as well as
    // the id.
    t.chunk->SetBlock(cell, Water, 0x05);
    EXPECT_FALSE(t.chunk->m_flowingWater.Contains(cell));
}

TEST_F(PhysicsChunkTest, StorageRemovalOnHostAndClient)
{
    for (bool host : {true, false}) {
        // Chunk (1, 0, 2) starts at x 16 and z 32, so cell (0, 10, 0) has its centre at (16.5,
        // 10.5, 32.5), which the drops are measured against.
        TestChunk t({1, 0, 2});
        t.owner.m_host = host;
        t.chunk->m_state = kStateLive;
        const uint16_t cell = MakeCellIndex(0, 10, 0);
        t.chunk->SetBlock(cell, Storage, 0x20);
        EXPECT_TRUE(t.chunk->AddStorageViewer(cell, 3));
        EXPECT_TRUE(t.chunk->AddStorageViewer(cell, 0));
        EXPECT_TRUE(t.chunk->StoragePut(cell, 0, 3, Stone, 5));
        EXPECT_TRUE(t.chunk->StoragePut(cell, 2, 2, Sand, 64));
        // Slot row 6 does not exist, and taking 6 from a stack of 5 is refused whole: the host's
        // drop still has all 5.
        EXPECT_FALSE(t.chunk->StoragePut(cell, 6, 0, Stone, 5));
        EXPECT_FALSE(t.chunk->StorageTake(cell, 0, 3, 6));
        t.chunk->SetBlock(cell, 0, 0x20);
        // A client keeps the stored items when the block goes; the host clears them and turns them
        // into drops.
        EXPECT_EQ(t.chunk->m_storages.Contains(cell), !host);
        EXPECT_FALSE(t.chunk->m_storageViewers.Contains(cell));
        EXPECT_FALSE(t.chunk->AddStorageViewer(cell, 4)) << "no viewer set left";
        if (!host) {
            EXPECT_TRUE(t.owner.m_storageDrops.empty());
            EXPECT_TRUE(t.owner.m_storageCloses.empty());
            EXPECT_EQ(t.chunk->m_itemDrops.Count(), 0u);
            continue;
        }
        // One drop per filled slot, row by row, within the scatter around the block's centre; one message.
        ASSERT_EQ(t.owner.m_storageDrops.size(), 1u);
        const auto& [dropCell, drops] = t.owner.m_storageDrops[0];
        EXPECT_EQ(dropCell, cell);
        ASSERT_EQ(drops.size(), 2u);
        EXPECT_EQ(drops[0].m_itemId, Stone);
        EXPECT_EQ(drops[0].m_count, 5);
        EXPECT_EQ(drops[1].m_itemId, Sand);
        EXPECT_EQ(drops[1].m_count, 64);
        for (const auto& drop : drops) {
            EXPECT_NEAR(drop.m_position[0], 16.5f, 0.475f);
            EXPECT_NEAR(drop.m_position[1], 10.5f, 0.2375f);
            EXPECT_NEAR(drop.m_position[2], 32.5f, 0.475f);
            EXPECT_EQ(drop.m_cell, cell);
        }
        EXPECT_EQ(t.chunk->m_itemDrops.Count(), 2u);
        std::vector<std::pair<uint16_t, uint32_t>> closes = t.owner.m_storageCloses;
        // Sorted so that the order in which viewers are told does not matter. Viewer 0 is told
        // like any other.
        std::sort(closes.begin(), closes.end());
        EXPECT_EQ(closes, (std::vector<std::pair<uint16_t, uint32_t>>{{cell, 0}, {cell, 3}}));
    }
}

TEST_F(PhysicsChunkTest, PendingChangesWaitForLoadAndApplyInOrder)
{
    TestChunk t;
    bool refused = false;
    const uint16_t cell = MakeCellIndex(2, 3, 4);
    EXPECT_TRUE(t.chunk->DeferIfNotLoaded(cell, Stone, 0x21, false, refused));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(t.chunk->DeferIfNotLoaded(cell, Dirt, 0x20, false, refused));
    EXPECT_TRUE(t.chunk->DeferIfNotLoaded(cell, Sand, 0x20, true, refused));
    EXPECT_TRUE(refused) << "a checked change into an unloaded chunk is refused";
    t.chunk->ApplyPendingChanges();
    // Stone and then Dirt were kept, and the later one wins; the refused Sand was not kept.
    EXPECT_EQ(t.chunk->ReadCell(cell).m_blockId, Dirt);
    EXPECT_EQ(t.chunk->m_state.load(), Physics::kStateGenerated);
    EXPECT_FALSE(t.chunk->DeferIfNotLoaded(cell, Stone, 0x20, false, refused));
}

TEST_F(PhysicsChunkTest, ProbeReadAndOverlap)
{
    TestChunk t;
    const uint16_t water = MakeCellIndex(0, 0, 0);
    const uint16_t grass = MakeCellIndex(0, 1, 0);
    const uint16_t bedrock = MakeCellIndex(0, 2, 0);
    t.chunk->StoreCell(water, BlockCell{0, 15, Water});
    t.chunk->StoreCell(grass, BlockCell{0, 0x20, TallGrass});
    t.chunk->StoreCell(bedrock, BlockCell{0, 0x20, Bedrock});
    uint16_t id = 0;
    uint8_t data = 0;
    EXPECT_FALSE(t.chunk->ProbeCell(bedrock, true, false, id, data)) << "not loaded";
    t.chunk->m_state = kStateLive;
    EXPECT_TRUE(t.chunk->ProbeCell(bedrock, false, false, id, data));
    // The first flag passes over water but finds tall grass; the second finds what collides, which
    // takes in water and leaves out tall grass.
    EXPECT_FALSE(t.chunk->ProbeCell(water, true, false, id, data));
    EXPECT_TRUE(t.chunk->ProbeCell(water, false, true, id, data));
    EXPECT_TRUE(t.chunk->ProbeCell(grass, true, false, id, data));
    EXPECT_FALSE(t.chunk->ProbeCell(grass, false, true, id, data)) << "tall grass does not collide";

    Physics::BlockRef ref;
    EXPECT_FALSE(t.chunk->ReadBlock(bedrock, true, ref));
    EXPECT_TRUE(t.chunk->ReadBlock(bedrock, false, ref));
    EXPECT_EQ(ref.m_blockId, Bedrock);
    t.chunk->StoreCellId(bedrock, 200);
    EXPECT_TRUE(t.chunk->ReadBlock(bedrock, true, ref));
    EXPECT_EQ(ref.m_blockId, 0);
    EXPECT_EQ(ref.m_data, 0x20);

    // The pawn's centre is one layer up, at y 1.4, but its box reaches down into the cell at y 0.
    // Sideways it ends short of x = 1.
    t.owner.m_pawns.push_back({{0.5f, 1.4f, 0.5f}, {0.3f, 0.9f, 0.3f}});
    const float inside[3] = {0.5f, 0.5f, 0.5f};
    const float apart[3] = {1.5f, 0.5f, 0.5f};
    EXPECT_TRUE(t.chunk->OverlapsActor(inside));
    EXPECT_FALSE(t.chunk->OverlapsActor(apart));
}

TEST_F(PhysicsChunkTest, SourceSignalKeepsTheStrongest)
{
    TestChunk t({1, 0, 0});
    t.chunk->m_state = kStateLive;
    t.chunk->SetBlock(MakeCellIndex(0, 10, 0), Beacon, 0x20);
    t.chunk->SetBlock(MakeCellIndex(8, 10, 0), Terminal, 0x20);
    // The point is the centre of the terminal's cell, x 16 + 8 + 0.5, so the distance is 0 and the
    // strength full; the beacon is 8 blocks away.
    const float point[3] = {24.5f, 10.5f, 0.5f};
    float strength = 0.0f;
    uint16_t id = 0;
    float distance = 0.0f;
    ASSERT_TRUE(t.chunk->SourceSignalAt(point, strength, id, distance));
    EXPECT_EQ(id, Terminal);
    EXPECT_FLOAT_EQ(strength, 1.0f);
    EXPECT_FLOAT_EQ(distance, 0.0f);
}

}  // namespace
