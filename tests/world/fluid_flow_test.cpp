/*
 * Runs the water simulation pass by pass on small hand-built terrain and checks the cells, the
 * snapshots and the requests each pass leaves with its owner. A test sets blocks, makes the chunk
 * live with a fresh snapshot, then calls FlowFluids once or until nothing changes. In a water
 * cell's data the low three bits are the level, the next bit marks a source and the high digit
 * tells which sides feed it. The host records its changes as liquid groups, and clients reach the
 * same cells by applying those groups without running the flow.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chunk_fixture.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Physics::kStateLive;

class FluidFlowTest : public ChunkTest {
protected:
    // Called after the blocks are set, since the snapshot is a copy and takes in no later edit.
    static void Live(TestChunk& t)
    {
        t.chunk->m_state = kStateLive;
        t.chunk->CopyBorderSnapshot();
    }
    static void Floor(TestChunk& t, int y)
    {
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                t.Set(x, y, z, Stone);
            }
        }
    }
    // Flow passes until one changes nothing; answers how many changed something.
    static int Settle(TestChunk& t, int most = 40)
    {
        for (int pass = 0; pass < most; ++pass) {
            // A pass that changes cells adds a group to the owner, so an unchanged number means
            // the water is at rest. The pass that finds this is not counted, and a result equal to
            // most means that rest was never seen.
            const size_t groups = t.owner.m_liquidGroups.size();
            t.chunk->FlowFluids();
            if (t.owner.m_liquidGroups.size() == groups) {
                return pass;
            }
        }
        return most;
    }
};

TEST_F(FluidFlowTest, SourceFillsABasinToTheLevelsAndDirectionsOfItsFlow)
{
    // A 5 x 5 basin of stone around a source in its middle, (8, 10, 8).
    TestChunk t;
    Floor(t, 9);
    // Four walls at 5 and 11 leave x and z from 6 to 10 open.
    for (int i = 5; i <= 11; ++i) {
        t.Set(i, 10, 5, Stone);
        t.Set(i, 10, 11, Stone);
        t.Set(5, 10, i, Stone);
        t.Set(11, 10, i, Stone);
    }
    t.Set(8, 10, 8, Water, 15);
    Live(t);
    t.chunk->FlowFluids();
    // Level 6 is one less than the source's 7, and the high digit 5 stands for water coming from
    // +X, where the source lies.
    EXPECT_EQ(t.At(7, 10, 8).m_data, 0x56) << "one pass: the four sides at level 6, fed from the source";
    EXPECT_EQ(t.At(6, 10, 8).m_blockId, 0);
    EXPECT_EQ(t.At(8, 10, 8).m_data, 0x9F) << "the source sees air beside it";

    // The corners are four steps from the source and the water gains one step a pass, so it comes
    // to rest well within ten.
    EXPECT_LT(Settle(t), 10);
    // Data bytes, z from 6 to 10, x from 6 to 10: level 7 less the steps from the source, the direction the side or
    // sides it is fed from.
    const uint8_t expected[5][5] = {
        {0x43, 0x44, 0x35, 0x24, 0x23},
        {0x44, 0x45, 0x36, 0x25, 0x24},
        {0x55, 0x56, 0x0F, 0x16, 0x15},
        {0x64, 0x65, 0x76, 0x85, 0x84},
        {0x63, 0x64, 0x75, 0x84, 0x83},
    };
    for (int z = 6; z <= 10; ++z) {
        for (int x = 6; x <= 10; ++x) {
            EXPECT_EQ(t.At(x, 10, z).m_blockId, Water) << x << ", " << z;
            // The corner (6, 10, 6) is 2 + 2 steps away, so its level is 7 - 4 = 3; the digit 4
            // says that it is fed from both +X and +Z, giving 0x43. The source reads 0x0F once no
            // air is left beside it.
            EXPECT_EQ(t.At(x, 10, z).m_data, expected[z - 6][x - 6]) << x << ", " << z;
        }
    }
    EXPECT_EQ(t.At(8, 11, 8).m_blockId, 0);

    // At rest, a pass changes nothing and does not ask to run again.
    const int pending = t.owner.m_fluidPending;
    t.chunk->FlowFluids();
    EXPECT_EQ(t.owner.m_fluidPending, pending);
}

TEST_F(FluidFlowTest, OnOpenFloorTheFlowRunsDownToLevelOne)
{
    TestChunk t;
    Floor(t, 9);
    t.Set(8, 10, 8, Water, 15);
    Live(t);
    Settle(t);
    for (int d = 0; d <= 8; ++d) {
        const uint8_t level = t.At(8 + d, 10, 8).m_data & 7;
        // Each step costs one level, so the sixth cell has 7 - 6 = 1 and has nothing left to pass
        // on.
        EXPECT_EQ(level, d <= 6 ? 7 - d : 0) << "distance " << d;
        EXPECT_EQ(t.At(8 + d, 10, 8).m_blockId, d <= 6 ? uint16_t{Water} : uint16_t{0}) << "distance " << d;
    }
    // Two steps in x and three in z leave level 7 - 5 = 2.
    EXPECT_EQ(t.At(6, 10, 5).m_data, 0x42) << "fed from +X and +Z";
}

TEST_F(FluidFlowTest, WaterFallsHalvesDriesAndBecomesASource)
{
    // Over a hole: the side cell gets half the level, and the cell below fills at 7, open, on the next pass.
    TestChunk fall;
    Floor(fall, 9);
    fall.Set(8, 9, 9, 0);
    fall.Set(8, 8, 9, Stone);
    fall.Set(8, 10, 8, Water, 15);
    Live(fall);
    fall.chunk->FlowFluids();
    // A side cell with floor beneath it would get 6 from the source; over the hole it gets 3.
    EXPECT_EQ(fall.At(8, 10, 9).m_data & 7, 3);
    EXPECT_EQ(fall.At(8, 9, 9).m_blockId, 0);
    fall.chunk->FlowFluids();
    EXPECT_EQ(fall.At(8, 9, 9).m_blockId, Water);
    // The low digit 7 is a full level without the source bit, so falling water does not become a
    // source.
    EXPECT_EQ(fall.At(8, 9, 9).m_data, 0x97);

    // Between two sources a cell becomes one; alone a cell dries up in one pass.
    TestChunk pair;
    Floor(pair, 9);
    for (int x = 4; x <= 6; ++x) {
        for (int z = 3; z <= 5; ++z) {
            pair.Set(x, 10, z, Stone);
        }
    }
    pair.Set(4, 10, 4, Water, 15);
    // A flowing cell of level 3 between two sources. Afterwards its low digit must be 0xF, the
    // source bit and level 7 together.
    pair.Set(5, 10, 4, Water, 0x13);
    pair.Set(6, 10, 4, Water, 15);
    // Its data says that it is fed from +X, but there is no water there, so it must be gone after
    // one pass.
    pair.Set(12, 10, 12, Water, 0x54);
    Live(pair);
    pair.chunk->FlowFluids();
    EXPECT_EQ(pair.At(5, 10, 4).m_data & 0xF, 0xF);
    EXPECT_EQ(pair.At(12, 10, 12).m_blockId, 0);

    // Cut off from its source, a pool shrinks pass by pass to nothing.
    TestChunk pool;
    Floor(pool, 9);
    pool.Set(8, 10, 8, Water, 15);
    Live(pool);
    Settle(pool);
    pool.Set(8, 10, 8, Stone);
    // The stone was written to the cells alone; without this copy the flow would still find the
    // source in the snapshot.
    pool.chunk->CopyBorderSnapshot();
    const int passes = Settle(pool);
    EXPECT_GE(passes, 6);
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            EXPECT_NE(pool.At(x, 10, z).m_blockId, Water) << x << ", " << z;
        }
    }
}

TEST_F(FluidFlowTest, WaterTakesTallGrassAndWakesItsNeighbours)
{
    TestChunk t;
    TestChunk negX({-1, 0, 0});
    t.chunk->SetNeighbour(Physics::NeighbourNegX, negX.chunk.get());
    negX.chunk->SetNeighbour(Physics::NeighbourPosX, t.chunk.get());
    Floor(t, 9);
    t.Set(1, 10, 4, Water, 15);
    t.Set(0, 10, 4, TallGrass);
    // Stone on the other three sides leaves the grass at x = 0 as the only way out, so the changes
    // at the border come from this one cell.
    t.Set(1, 10, 5, Stone);
    t.Set(1, 10, 3, Stone);
    t.Set(2, 10, 4, Stone);
    Live(t);
    negX.chunk->m_state = kStateLive;
    negX.chunk->CopyBorderSnapshot();
    t.chunk->FlowFluids();

    EXPECT_EQ(t.At(0, 10, 4).m_blockId, Water);
    EXPECT_EQ(t.At(0, 10, 4).m_data, 0x56);
    EXPECT_EQ(t.owner.m_solidRequests, 1) << "the grass it replaced leaves the solid mesh";
    EXPECT_EQ(negX.owner.m_solidRequests, 1);
    EXPECT_EQ(negX.owner.m_fluidPending, 2) << "the border entry woke it, and so did the replaced block";
    // The cell at x = 0 is x = 16 seen from the neighbour on the -X side. An entry holds the block
    // id from bit 16 up and the data byte below it.
    const uint32_t mirrored = negX.snapshot[Physics::SnapshotIndex(16, 10, 4)];
    EXPECT_EQ(mirrored >> 16, Water);
    EXPECT_EQ((mirrored >> 8) & 0xFF, 0x56);

    // The liquid group the world sends names the changed cells.
    ASSERT_EQ(t.owner.m_liquidGroups.size(), 1u);
    const Physics::LiquidGroup& group = t.owner.m_liquidGroups[0];
    EXPECT_EQ(group.m_key, (Math::VectorInt3{0, 0, 0}));
    EXPECT_NE(std::find(group.m_cells.begin(), group.m_cells.end(),
                        Physics::LiquidCell{MakeCellIndex(0, 10, 4), 0x56, Water}),
              group.m_cells.end());
}

TEST_F(FluidFlowTest, ClientsApplyTheHostsGroupsToTheSameCells)
{
    TestChunk host;
    TestChunk client;
    // Both chunks get the same terrain, but only the host runs the flow; the client's cells can
    // change only through the groups.
    client.owner.m_host = false;
    for (TestChunk* t : {&host, &client}) {
        Floor(*t, 9);
        t->Set(3, 10, 12, Water, 15);
        t->Set(3, 9, 9, 0);
        t->Set(12, 10, 4, Water, 15);
    }
    Live(host);
    Settle(host);
    client.chunk->CopyBorderSnapshot();
    for (const Physics::LiquidGroup& group : host.owner.m_liquidGroups) {
        // The groups are applied in the order the host made them, since a later one may change a
        // cell again.
        client.chunk->ApplyLiquidGroup(group.m_cells);
    }
    EXPECT_NE(client.Cells(), host.Cells()) << "not loaded: every cell waits";
    // Writes the waiting changes into the cells, after which client and host must be equal.
    client.chunk->ApplyPendingChanges();
    EXPECT_EQ(client.Cells(), host.Cells());
    EXPECT_EQ(client.owner.m_liquidRequests, 0) << "nothing meshed before the chunk loads";

    TestChunk live;
    live.owner.m_host = false;
    Floor(live, 9);
    live.Set(3, 10, 12, Water, 15);
    live.Set(3, 9, 9, 0);
    live.Set(12, 10, 4, Water, 15);
    Live(live);
    for (const Physics::LiquidGroup& group : host.owner.m_liquidGroups) {
        live.chunk->ApplyLiquidGroup(group.m_cells);
    }
    EXPECT_EQ(live.Cells(), host.Cells());
    EXPECT_EQ(live.snapshot, host.snapshot);
    // A live chunk applies each group at once and asks for one new liquid mesh per group.
    EXPECT_EQ(live.owner.m_liquidRequests, static_cast<int>(host.owner.m_liquidGroups.size()));
    EXPECT_EQ(live.owner.m_fluidPending, 0) << "a client never runs the flow";

    // Index 70000 lies past the 16 * 16 * 256 = 65536 cells of a chunk, so the entry must be
    // dropped and the cells stay as they are.
    const Physics::LiquidCell damaged[] = {{70000, 0x0F, Water}};
    live.chunk->ApplyLiquidGroup(damaged);
    EXPECT_EQ(live.Cells(), host.Cells());
}

}  // namespace
