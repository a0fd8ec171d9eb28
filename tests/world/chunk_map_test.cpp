#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "world/world_fixture.h"

namespace {

using namespace Multiverse;
using WorldTest::TestWorld;

std::set<std::pair<int, int>> WalkKeys(CChunkMap& map)
{
    std::set<std::pair<int, int>> keys;
    map.ForEachChunk([&](CWorldChunk& chunk) { keys.insert({chunk.m_key.x, chunk.m_key.z}); });
    return keys;
}

TEST(ChunkMap, GrowsItsBucketsOnlyPastTwoChunksPerBucket)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    EXPECT_EQ(map.BucketCount(), 7u);
    for (int x = 0; x < 15; ++x) {
        map.GetOrCreateChunk({x, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    }
    // The call that made the 15th chunk saw 14: still 7.
    EXPECT_EQ(map.BucketCount(), 7u);
    ASSERT_NE(map.GetOrCreateChunk({3, 0, 0}, -1, nullptr, CChunkMap::kFind), nullptr);
    EXPECT_EQ(map.BucketCount(), 13u);
    EXPECT_EQ(WalkKeys(map).size(), 15u);
}

TEST(ChunkMap, RecyclesChunkBlocksThroughItsFreeRing)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    EXPECT_EQ(map.FreeBlocks(), 8u);
    for (int x = 0; x < 9; ++x) {
        map.GetOrCreateChunk({x, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    }
    // The ninth chunk took a block of its own.
    EXPECT_EQ(map.FreeBlocks(), 0u);
    EXPECT_EQ(map.BlocksInUse(), 9u);
    // The chunk that goes has filled its cells.
    BlockCell* cells = map.GetOrCreateChunk({4, 0, 0}, -1, nullptr, CChunkMap::kFind)->m_physics.m_cells;
    std::fill(cells, cells + kChunkCells, BlockCell{0, 3, Actors::Stone});
    EXPECT_TRUE(map.RemoveChunk({4, 0, 0}));
    EXPECT_FALSE(map.RemoveChunk({4, 0, 0}));
    map.ReleasePending();
    EXPECT_EQ(map.FreeBlocks(), 1u);
    EXPECT_EQ(map.BlocksInUse(), 8u);
    EXPECT_EQ(map.ChunkCount(), 8u);
    // The returned block keeps none of those pages in memory.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(cells) + page - 1) / page * page;
    std::vector<unsigned char> resident((kChunkCells * sizeof(BlockCell)) / page - 1);
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(first), resident.size() * page, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }), 0);
    // A chunk made now reuses the returned block, with every cell empty.
    CWorldChunk* pReused = map.GetOrCreateChunk({20, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    EXPECT_EQ(map.FreeBlocks(), 0u);
    EXPECT_EQ(pReused->m_physics.m_cells, cells);
    EXPECT_TRUE(std::all_of(cells, cells + kChunkCells, [](const BlockCell& c) { return c == BlockCell{}; }));
}

TEST(ChunkMap, FindingAMissingKeyMakesNothing)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    bool created = true;
    EXPECT_EQ(map.GetOrCreateChunk({1, 0, 1}, 0, nullptr, CChunkMap::kFind, &created), nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(map.ChunkCount(), 0u);
    map.GetOrCreateChunk({1, 0, 1}, -1, nullptr, CChunkMap::kCreate, &created);
    EXPECT_TRUE(created);
    map.GetOrCreateChunk({1, 0, 1}, -1, nullptr, CChunkMap::kCreate, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(map.GetOrCreateChunk({1, 0, 1}, -1, nullptr, 3), nullptr);
}

TEST(ChunkMap, TheChunkListSurvivesRemovingItsNewestAndInnerChunks)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    for (int x = 0; x < 5; ++x) {
        map.GetOrCreateChunk({x, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    }
    EXPECT_TRUE(map.RemoveChunk({4, 0, 0}));
    EXPECT_TRUE(map.RemoveChunk({2, 0, 0}));
    EXPECT_EQ(WalkKeys(map), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {3, 0}}));
    map.GetOrCreateChunk({7, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    EXPECT_EQ(WalkKeys(map).size(), 4u);
}

TEST(ChunkMap, AKeyAskedTwiceForRemovalGoesOnce)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    map.GetOrCreateChunk({0, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    map.GetOrCreateChunk({1, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    map.RequestRemoval({0, 0, 0});
    map.RequestRemoval({0, 0, 0});
    t.Tick();
    EXPECT_EQ(map.ChunkCount(), 1u);
    // The release job goes to the chunk thread on the next pass.
    ASSERT_TRUE(t.TickUntil([&] { return map.PendingReleases() == 0 && map.FreeBlocks() == 7; }));
}

}  // namespace
