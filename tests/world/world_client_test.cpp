#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "world/world_fixture.h"

namespace {

using namespace Multiverse;
using WorldTest::CTestPawn;
using WorldTest::TestWorld;

// The stages of the chunks in rows of x, keyed by z.
int8_t StageAt(TestWorld& t, int x, int z)
{
    CWorldChunk* chunk = t.Chunk(x, z);
    return chunk != nullptr ? chunk->Stage() : int8_t{-2};
}

TEST(WorldClient, RingWalkGoesOutwardFromTheMiddleAndVisitsEachCellOnce)
{
    TestWorld t;
    auto pawn = std::make_shared<CTestPawn>(9, false, 0.0f, 70.0f, 0.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(pawn));
    std::shared_ptr<CWorldClient> client = t.world.FindWorldClient(9);
    ASSERT_EQ(client->RingSize(), 4u);
    std::vector<std::pair<int, int>> order;
    client->ForEachRingCell([&](int i, int j) { order.emplace_back(i, j); }, 0);
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 0}, {1, 0},
                                                       {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3},
                                                       {1, 3}, {0, 3}, {0, 2}, {0, 1}};
    EXPECT_EQ(order, expected);
    order.clear();
    client->ForEachRingCell([&](int i, int j) { order.emplace_back(i, j); }, 1);
    EXPECT_EQ(order.size(), 4u);
    // The host created the pawn's grid in that order: the oldest chunks are the middle square.
    std::vector<Math::VectorInt3> newestFirst;
    t.world.ChunkMap().ForEachChunk([&](CWorldChunk& chunk) { newestFirst.push_back(chunk.m_key); });
    ASSERT_EQ(newestFirst.size(), 16u);
    EXPECT_EQ(newestFirst.back(), (Math::VectorInt3{-1, 0, -1}));
    EXPECT_EQ(newestFirst[15 - 1], (Math::VectorInt3{0, 0, -1}));
    EXPECT_FALSE(t.world.RegisterWorldClient(pawn));
    EXPECT_EQ(t.world.WorldClientCount(), 1u);
}

TEST(WorldClient, HostLocalGridGeneratesDecoratesAndMeshesNestedSquares)
{
    TestWorld t(true, 8);
    auto pawn = std::make_shared<CTestPawn>(0, true, 0.0f, 70.0f, 0.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(pawn));
    ASSERT_EQ(t.world.LocalClient()->RingSize(), 26u);
    std::map<int8_t, int> stages;
    t.world.ChunkMap().ForEachChunk([&](CWorldChunk& chunk) { ++stages[chunk.Stage()]; });
    EXPECT_EQ(stages[kStageMesh], 16 * 16);
    EXPECT_EQ(stages[kStageDecorate], 22 * 22 - 16 * 16);
    EXPECT_EQ(stages[kStageGenerate], 26 * 26 - 22 * 22);
    EXPECT_EQ(StageAt(t, -13, -13), kStageGenerate);
    EXPECT_EQ(StageAt(t, 7, 7), kStageMesh);
    EXPECT_EQ(StageAt(t, 8, 7), kStageDecorate);
    // The loading counted that first burst.
    EXPECT_GT(App::CGameLoader::Get().m_total.load(), 0);
}

TEST(WorldClient, ScrollingReusesTheTrailingRowAndStagesTheRowsBehindTheEdge)
{
    TestWorld t(true, 8);
    auto pawn = std::make_shared<CTestPawn>(0, true, 0.0f, 70.0f, 0.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(pawn));
    pawn->MoveTo(16.0f, 70.0f, 0.0f);
    t.Tick();
    EXPECT_EQ(t.world.LocalClient()->Centre(), (Math::VectorInt3{1, 0, 0}));
    std::shared_ptr<CWorldClient> client = t.world.LocalClient();
    // The row that held x = -13 now holds x = 13, generated across its whole width.
    for (int z = -13; z <= 12; ++z) {
        EXPECT_EQ(StageAt(t, 13, z), kStageGenerate) << z;
    }
    EXPECT_EQ(client->ChunkAt(25, 0), t.Chunk(13, -13));
    // x = 11 is decorated and x = 8 meshed, except near the ends of their rows.
    EXPECT_EQ(StageAt(t, 11, -12), kStageGenerate);
    EXPECT_EQ(StageAt(t, 11, -11), kStageDecorate);
    EXPECT_EQ(StageAt(t, 11, 10), kStageDecorate);
    EXPECT_EQ(StageAt(t, 11, 11), kStageGenerate);
    EXPECT_EQ(StageAt(t, 8, -9), kStageDecorate);
    EXPECT_EQ(StageAt(t, 8, -8), kStageMesh);
    EXPECT_EQ(StageAt(t, 8, 7), kStageMesh);
    EXPECT_EQ(StageAt(t, 8, 8), kStageDecorate);

    // A jump of three chunks is caught up one step per update.
    pawn->MoveTo(64.0f, 70.0f, -16.0f);
    const std::vector<Math::VectorInt3> expected = {{2, 0, -1}, {3, 0, -1}, {4, 0, -1}};
    for (const Math::VectorInt3& centre : expected) {
        t.Tick();
        EXPECT_EQ(client->Centre(), centre);
    }
}

TEST(WorldClient, ChunksLeftBehindUnloadOnceIdle)
{
    TestWorld t(true, 2);
    auto pawn = std::make_shared<CTestPawn>(0, true, 0.0f, 70.0f, 0.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(pawn));
    ASSERT_NE(t.Chunk(0, 0), nullptr);
    pawn->MoveTo(16.0f * 20, 70.0f, 0.0f);
    // One step a pass: 20 passes reach the new place; the old chunks idle out once their last jobs are done.
    for (int pass = 0; pass < 20; ++pass) {
        t.Tick(1.0f);
    }
    ASSERT_TRUE(t.TickUntil([&] { return t.Chunk(0, 0) == nullptr; }, 1.0f));
    EXPECT_NE(t.Chunk(20, 0), nullptr);
    EXPECT_EQ(t.world.LocalClient()->Centre(), (Math::VectorInt3{20, 0, 0}));
}

TEST(WorldClient, ChangingTheViewDistanceRebuildsTheGridAroundThePawn)
{
    TestWorld t(true, 2);
    auto pawn = std::make_shared<CTestPawn>(0, true, 40.0f, 70.0f, 40.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(pawn));
    std::shared_ptr<CWorldClient> client = t.world.LocalClient();
    EXPECT_EQ(client->RingSize(), 14u);
    const uint64_t before = t.world.ChunkMap().ChunkCount();
    client->SetViewDistance(2);
    EXPECT_EQ(t.world.ChunkMap().ChunkCount(), before);
    client->SetViewDistance(3);
    EXPECT_EQ(client->RingSize(), 16u);
    EXPECT_EQ(client->Centre(), (Math::VectorInt3{3, 0, 3}));
    EXPECT_EQ(client->KeyAt(0, 0), (Math::VectorInt3{-5, 0, -5}));
    EXPECT_EQ(StageAt(t, -5, -5), kStageGenerate);
}

TEST(WorldClient, OnAClientTheLocalGridAsksForItsRingsAndAnotherPawnsGridOnlyLooks)
{
    TestWorld t(false, 8);
    auto local = std::make_shared<CTestPawn>(3, true, 0.0f, 70.0f, 0.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(local));
    EXPECT_EQ(t.world.LocalClient()->RingSize(), 18u);
    // 26 x 26 at level 0, 22 x 22 at level 1, and the data of the 18 x 18 chunks it made.
    EXPECT_EQ(t.world.QueuedChunkRequests(), 26u * 26u + 22u * 22u + 18u * 18u);
    EXPECT_EQ(t.world.ChunkMap().ChunkCount(), 18u * 18u);

    auto other = std::make_shared<CTestPawn>(4, false, 16.0f * 30, 70.0f, 0.0f);
    ASSERT_TRUE(t.world.RegisterWorldClient(other));
    EXPECT_EQ(t.world.ChunkMap().ChunkCount(), 18u * 18u);
    // Until every chunk around that pawn is there, nothing is measured for it.
    t.Tick();
    EXPECT_EQ(other->m_vitalsWrites, 0);
    EXPECT_GT(local->m_vitalsWrites, 0);
}

}  // namespace
