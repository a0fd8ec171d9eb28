#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chunk_fixture.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Physics::kStateLive;

uint64_t NoSapling()
{
    return 1;  // leaves' one-in-20 sapling never drops
}

class GroupChangesTest : public ChunkTest {
protected:
    static void Live(TestChunk& t)
    {
        t.chunk->m_state = kStateLive;
        t.chunk->CopyBorderSnapshot();
        t.chunk->m_random = NoSapling;
    }
    // The positions the host's group break sent, sorted.
    static std::vector<std::array<int, 3>> Broken(const TestChunk& t)
    {
        std::vector<std::array<int, 3>> out;
        for (const auto& group : t.owner.m_breakGroups) {
            for (const Math::VectorInt3& p : group) {
                out.push_back({p.x, p.y, p.z});
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(GroupChangesTest, BrokenLogTakesTheLeavesNoOtherLogHolds)
{
    // A log under a row of leaves; a second tree's log stands on the fourth leaf from it.
    TestChunk t;
    t.Set(8, 20, 8, WoodLog);
    for (int x = 5; x <= 12; ++x) {
        t.Set(x, 21, 8, Leaves);
    }
    t.Set(5, 22, 8, WoodLog);
    Live(t);
    t.chunk->QueueBlockUpdate(1, 8, 20, 8, MakeCellIndex(8, 20, 8), 0, 0x20);
    t.chunk->BreakGroup(8, 20, 8);

    // Within four leaf steps of the other log: x 5 to 8 stay; x 12 lies beyond the search.
    EXPECT_EQ(Broken(t), (std::vector<std::array<int, 3>>{{9, 21, 8}, {10, 21, 8}, {11, 21, 8}}));
    ASSERT_EQ(t.owner.m_fades.size(), 3u);
    EXPECT_EQ(t.owner.m_fades[0].second, Leaves);
    t.chunk->RunBlockUpdates();
    for (int x = 5; x <= 12; ++x) {
        EXPECT_EQ(t.At(x, 21, 8).m_blockId, x >= 9 && x <= 11 ? 0u : uint32_t{Leaves}) << "x " << x;
    }
    EXPECT_EQ(t.At(8, 20, 8).m_blockId, 0);
    EXPECT_EQ(t.At(5, 22, 8).m_blockId, WoodLog) << "logs never break with the group";
    ASSERT_EQ(t.owner.m_drops.size(), 1u) << "leaves drop only their rare sapling";
    EXPECT_EQ(t.owner.m_drops[0].drop.m_itemId, WoodLog);
}

TEST_F(GroupChangesTest, LogsJoinOnlyThroughLeaves)
{
    // A trunk: breaking its middle log breaks nothing else.
    TestChunk trunk;
    for (int y = 10; y <= 14; ++y) {
        trunk.Set(4, y, 4, WoodLog);
    }
    Live(trunk);
    trunk.chunk->BreakGroup(4, 12, 4);
    EXPECT_TRUE(Broken(trunk).empty());

    // Leaves beside leaves still held by a log: breaking one breaks nothing else.
    TestChunk canopy;
    canopy.Set(4, 10, 4, WoodLog);
    canopy.Set(4, 11, 4, Leaves);
    canopy.Set(4, 12, 4, Leaves);
    canopy.Set(5, 12, 4, Leaves);
    Live(canopy);
    canopy.chunk->BreakGroup(5, 12, 4);
    EXPECT_TRUE(Broken(canopy).empty());
}

TEST_F(GroupChangesTest, GroupsReachIntoNeighbours)
{
    // Host: leaves across the +X edge are queued on the neighbour and sent relative to the breaking chunk.
    TestChunk host;
    TestChunk posX({1, 0, 0});
    host.chunk->SetNeighbour(Physics::NeighbourPosX, posX.chunk.get());
    host.Set(15, 30, 3, WoodLog);
    host.Set(15, 31, 3, Leaves);
    posX.Set(0, 31, 3, Leaves);
    Live(host);
    host.chunk->BreakGroup(15, 30, 3);
    EXPECT_EQ(Broken(host), (std::vector<std::array<int, 3>>{{15, 31, 3}, {16, 31, 3}}));
    EXPECT_EQ(posX.chunk->m_blockUpdates.Count(), 1u);

    // Client: a neighbour that is not loaded yet keeps the cells as pending changes until it loads.
    TestChunk client;
    TestChunk negZ({0, 0, -1});
    client.owner.m_host = false;
    client.chunk->SetNeighbour(Physics::NeighbourNegZ, negZ.chunk.get());
    client.Set(2, 40, 0, Leaves);
    negZ.Set(2, 40, 15, Leaves);
    Live(client);
    const std::vector<Math::VectorInt3> cells = {{2, 40, 0}, {2, 40, -1}, {2, 300, 0}, {40, 40, 0}, {2, 40, 20}};
    client.chunk->ApplyBreakGroup(cells);
    EXPECT_EQ(client.chunk->m_blockUpdates.Count(), 1u);
    EXPECT_EQ(client.owner.m_fades.size(), 1u);
    EXPECT_EQ(negZ.chunk->m_blockUpdates.Count(), 0u);
    negZ.chunk->ApplyPendingChanges();
    EXPECT_EQ(negZ.At(2, 40, 15).m_blockId, 0);

    const std::vector<Multiverse::BlockPlaceRecord> placed = {
        {WoodLog, 2, 41, 0}, {Leaves, 2, 41, -1}, {Leaves, -1, 41, 0}, {Leaves, 2, -5, 0}};
    client.chunk->ApplyPlaceGroup(placed);
    EXPECT_EQ(client.chunk->m_blockUpdates.Count(), 2u);
    negZ.chunk->ApplyPendingChanges();
    client.chunk->RunBlockUpdates();
    EXPECT_EQ(client.At(2, 41, 0).m_blockId, WoodLog);
    EXPECT_EQ(client.At(2, 40, 0).m_blockId, 0);
}

}  // namespace
