/*
 * Runs queued block changes against single chunks and checks the cells, light bits, drops and
 * wake-up requests that result. A typical case sets cells directly, makes the chunk live, queues a
 * change and calls RunBlockUpdates. The chunk's owner is a test double that counts requests and
 * collects drops and changes. Neighbouring chunks have owners of their own, so a wake-up can be
 * traced to the chunk that received it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "chunk_fixture.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Physics::kStateLive;

class BlockUpdatesTest : public ChunkTest {
protected:
    void Queue(TestChunk& t, int lx, int ly, int lz, uint16_t id, uint8_t data = 0x20)
    {
        t.chunk->QueueBlockUpdate(1, lx, ly, lz, MakeCellIndex(lx, ly, lz), id, data);
    }
    // Call this after the cells are set: the border snapshot is copied from them here, and later
    // Set calls do not pass through it.
    void Live(TestChunk& t)
    {
        t.chunk->m_state = kStateLive;
        t.chunk->CopyBorderSnapshot();
    }
};

TEST_F(BlockUpdatesTest, ChunkNotLiveKeepsItsQueue)
{
    TestChunk t;
    t.chunk->m_state = Physics::kStateDecorated;
    Queue(t, 1, 1, 1, Stone);
    t.chunk->RunBlockUpdates();
    EXPECT_EQ(t.At(1, 1, 1).m_blockId, 0);
    // The change is held rather than dropped, so the same entry is applied once the state becomes
    // live.
    EXPECT_EQ(t.chunk->m_blockUpdates.Count(), 1u);
    t.chunk->m_state = kStateLive;
    // Cleared so that the 1 seen below can only come from the update that was applied.
    t.chunk->m_encodeNeeded = 0;
    t.chunk->RunBlockUpdates();
    EXPECT_EQ(t.At(1, 1, 1).m_blockId, Stone);
    EXPECT_EQ(t.chunk->m_encodeNeeded.load(), 1);
    EXPECT_EQ(t.owner.m_solidRequests, 1);
    EXPECT_EQ(t.owner.m_fluidPending, 1);
}

TEST_F(BlockUpdatesTest, PlacedWaterIsAlwaysASource)
{
    TestChunk t;
    Live(t);
    // The queued data 0x52 does not survive: the placed water ends up with 15.
    Queue(t, 3, 40, 3, Water, 0x52);
    t.chunk->RunBlockUpdates();
    EXPECT_EQ(t.At(3, 40, 3).m_blockId, Water);
    EXPECT_EQ(t.At(3, 40, 3).m_data, 15);
}

// The refill reads the bordered snapshot: one handed back after meshing is filled again from the cells first.
TEST_F(BlockUpdatesTest, BrokenCellBesideASourceRefillsOnlyWhenEnclosed)
{
    struct Case {
        const char* name;
        int openX;  // -1: closed; otherwise the neighbour removed
        bool openAbove;
        bool refill;
        bool snapshotDropped;
    };
    const Case cases[] = {{"enclosed", -1, false, true, false},
                          {"air on one side", 1, false, false, false},
                          {"air above", -1, true, false, false},
                          {"enclosed, snapshot handed back", -1, false, true, true}};
    for (const Case& c : cases) {
        TestChunk t;
        // A 3 x 3 x 3 cube of stone around the cell to be broken. One side is then replaced by
        // water with data 15, so by default the cell has a source beside it and no air around it.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    t.Set(5 + dx, 50 + dy, 5 + dz, Stone);
                }
            }
        }
        t.Set(4, 50, 5, Water, 15);
        if (c.openX >= 0) {
            t.Set(6, 50, 5, 0);
        }
        if (c.openAbove) {
            t.Set(5, 51, 5, 0);
        }
        Live(t);
        if (c.snapshotDropped) {
            ASSERT_TRUE(t.chunk->DropSnapshot());
            // With the snapshot zeroed, a refill that read it without filling it again would find
            // no water next to the cell.
            std::fill(t.snapshot.begin(), t.snapshot.end(), 0u);  // whatever pages the drop could not hand back
        }
        Queue(t, 5, 50, 5, 0);
        t.chunk->RunBlockUpdates();
        EXPECT_EQ(t.At(5, 50, 5).m_blockId, c.refill ? uint16_t{Water} : uint16_t{0}) << c.name;
        if (c.refill) {
            EXPECT_EQ(t.At(5, 50, 5).m_data, 15);
        }
    }
}

TEST_F(BlockUpdatesTest, SkyBitsFollowTheHighestShadingBlock)
{
    TestChunk t;
    for (int y = 0; y <= 60; ++y) {
        // Stone from 0 to 10 and air from there to 60, so the stone placed at 40 becomes the
        // highest shading block of the column.
        t.Set(2, y, 2, y <= 10 ? uint16_t{Stone} : uint16_t{0});
    }
    Live(t);
    Queue(t, 2, 40, 2, Stone);
    t.chunk->RunBlockUpdates();
    EXPECT_EQ(t.At(2, 40, 2).m_flags, 0) << "its own bit comes from above";
    // kSkyBit marks a cell with shade above it: everything below 40 gets it, through the air and
    // on into the stone down to 0.
    EXPECT_EQ(t.At(2, 39, 2).m_flags, kSkyBit);
    EXPECT_EQ(t.At(2, 11, 2).m_flags, kSkyBit);
    EXPECT_EQ(t.At(2, 0, 2).m_flags, kSkyBit);

    // Glass-like blocks that do not shade (a sapling) leave the column lit; breaking the stone clears it again
    // down to the next shading block.
    t.Set(2, 10, 2, Stone, 0x20, kSkyBit);
    Queue(t, 2, 40, 2, 0);
    t.chunk->RunBlockUpdates();
    EXPECT_EQ(t.At(2, 39, 2).m_flags, 0);
    EXPECT_EQ(t.At(2, 11, 2).m_flags, 0);
    // Clearing stops short of the stone at 10, which keeps the bit it was given, as does the cell
    // beneath it.
    EXPECT_EQ(t.At(2, 10, 2).m_flags, kSkyBit);
    EXPECT_EQ(t.At(2, 9, 2).m_flags, kSkyBit);
}

TEST_F(BlockUpdatesTest, DropsOfBrokenBlocks)
{
    struct Case {
        const char* name;
        uint16_t block;
        uint64_t draw;
        bool host;
        std::vector<uint32_t> drops;
    };
    // As shares of the 64-bit range, 0x1000000000000000 is 0.0625 and 0xF000000000000000 is
    // 0.9375, one on each side of 0.9. For the sapling, 40 divides evenly by 20 while 41 leaves a
    // remainder of 1.
    const Case cases[] = {
        {"grass gives dirt at 0.9", Grass, 0x1000000000000000ull, true, {Dirt}},
        {"grass gives grass above 0.9", Grass, 0xF000000000000000ull, true, {Grass}},
        {"beacon gives a crystal", Beacon, 0, true, {Crystal}},
        {"leaves never give leaves; a sapling one in 20", Leaves, 40, true, {Sapling}},
        {"leaves miss the sapling", Leaves, 41, true, {}},
        {"water gives nothing", Water, 0, true, {}},
        {"tall grass gives nothing", TallGrass, 0, true, {}},
        {"clients create no drops", Stone, 0, false, {}},
    };
    for (const Case& c : cases) {
        TestChunk t;
        // Static so that the lambda below can read it without capturing anything; it is set again
        // for each case because the initialiser runs only once.
        static uint64_t s_draw = 0;
        s_draw = c.draw;
        t.chunk->m_random = [] { return s_draw; };
        t.owner.m_host = c.host;
        t.Set(7, 20, 7, c.block, static_cast<uint8_t>(c.block == Water ? 15 : 0x20));
        Live(t);
        Queue(t, 7, 20, 7, 0);
        t.chunk->RunBlockUpdates();
        std::vector<uint32_t> drops;
        for (const auto& d : t.owner.m_drops) {
            drops.push_back(static_cast<uint32_t>(d.drop.m_itemId));
            // Drops appear at the middle of the broken cell's height, 20 + 0.5.
            EXPECT_FLOAT_EQ(d.drop.m_position[1], 20.5f);
        }
        EXPECT_EQ(drops, c.drops) << c.name;
    }
}

TEST_F(BlockUpdatesTest, BreakingUnderTallGrassRemovesItSilently)
{
    TestChunk t({-1, 0, 2});
    t.Set(3, 30, 3, Dirt);
    t.Set(3, 31, 3, TallGrass);
    Live(t);
    Queue(t, 3, 30, 3, 0);
    t.chunk->RunBlockUpdates();
    // Only the tall grass is reported as a change; the dirt whose removal was queued adds no
    // entry.
    ASSERT_EQ(t.owner.m_changes.size(), 1u);
    const Multiverse::BlockChange& change = t.owner.m_changes[0];
    EXPECT_EQ(change.m_flags, Multiverse::BlockChange::kSilent);
    EXPECT_EQ(change.m_oldId, TallGrass);
    EXPECT_EQ(change.m_newId, 0);
    EXPECT_EQ(change.m_requester, -1);
    // Positions are in world units with 16 cells to a chunk: chunk x -1 puts the centre at -12.5,
    // and chunk z 2 puts it at 35.5.
    EXPECT_FLOAT_EQ(change.m_position[0], -16.0f + 3.5f);
    EXPECT_FLOAT_EQ(change.m_position[1], 31.5f);
    EXPECT_FLOAT_EQ(change.m_position[2], 32.0f + 3.5f);
}

TEST_F(BlockUpdatesTest, BorderChangesWakeTheirNeighbours)
{
    TestChunk centre;
    TestChunk negX({-1, 0, 0});
    TestChunk posZ({0, 0, 1});
    TestChunk negZ({0, 0, -1});
    centre.chunk->SetNeighbour(Physics::NeighbourNegX, negX.chunk.get());
    centre.chunk->SetNeighbour(Physics::NeighbourPosZ, posZ.chunk.get());
    centre.chunk->SetNeighbour(Physics::NeighbourNegZ, negZ.chunk.get());
    Live(centre);
    // Local x 0 lies on the -X border and z 15 on the +Z border, so one change must wake two
    // neighbours and leave the one at -Z alone.
    Queue(centre, 0, 255, 15, Stone);  // a corner in the top layer: -X and +Z, no neighbour above
    centre.chunk->RunBlockUpdates();
    EXPECT_EQ(negX.owner.m_solidRequests, 1);
    EXPECT_EQ(negX.owner.m_fluidPending, 1);
    EXPECT_EQ(posZ.owner.m_solidRequests, 1);
    EXPECT_EQ(negZ.owner.m_solidRequests, 0);

    // The mask also names +X, where no neighbour was set; that side must be passed over. This call
    // asks for liquid work only, so the solid count of the -Z chunk stays at 0.
    centre.chunk->WakeNeighbourLiquids(Physics::SideNegZ | Physics::SidePosX);
    EXPECT_EQ(negZ.owner.m_liquidRequests, 1);
    EXPECT_EQ(negZ.owner.m_solidRequests, 0);
}

TEST_F(BlockUpdatesTest, CreatureRemovalsWaitForTheLiveState)
{
    TestChunk t;
    t.chunk->m_losts.Insert(9, nullptr);
    t.chunk->m_lostRemovals.Push(9);
    t.chunk->TickDropsAndRemovals();
    EXPECT_TRUE(t.chunk->m_losts.Contains(9));
    t.chunk->m_state = kStateLive;
    // Nothing is pushed again before this tick, so the removal queued earlier must have been kept
    // through the first one.
    t.chunk->TickDropsAndRemovals();
    EXPECT_FALSE(t.chunk->m_losts.Contains(9));
}

}  // namespace
