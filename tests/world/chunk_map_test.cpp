#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "blocks/item_id.h"
#include "world/world_fixture.h"

namespace {

using namespace Multiverse;
using WorldTest::TestWorld;
using WorldTest::WaitUntil;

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

// The live count is how the soak run knows which loaded chunks hold their snapshot's pages: a chunk only generated or
// decorated has none, a meshed one has them until it goes.
TEST(ChunkMap, CountsTheLoadedChunksWhoseMeshesAreBuilt)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    CWorldChunk* meshed = map.GetOrCreateChunk({0, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    CWorldChunk* generated = map.GetOrCreateChunk({3, 0, 0}, kStageGenerate, nullptr, CChunkMap::kCreate);
    meshed->Touch(kStageDecorate);
    meshed->Touch(kStageMesh);
    ASSERT_TRUE(WaitUntil([&] {
        return meshed->m_physics.m_state.load() == Physics::kStateLive &&
               generated->m_physics.m_state.load() == Physics::kStateGenerated;
    }));
    EXPECT_EQ(map.ChunkCount(), 2u);
    EXPECT_EQ(map.LiveChunkCount(), 1u);
    EXPECT_TRUE(map.RemoveChunk({0, 0, 0}));
    EXPECT_EQ(map.LiveChunkCount(), 0u);
    map.ReleasePending();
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
    // The chunk that goes has written all its cells: every section holds its whole array.
    Physics::CPhysicsChunk& going = map.GetOrCreateChunk({4, 0, 0}, -1, nullptr, CChunkMap::kFind)->m_physics;
    for (uint32_t cell = 0; cell < kChunkCells; ++cell) {
        going.StoreCell(cell, BlockCell{0, 3, static_cast<uint16_t>(cell & 1 ? Actors::Stone : Actors::Dirt)});
    }
    const uint8_t* store = going.m_cells.Store();
    EXPECT_TRUE(map.RemoveChunk({4, 0, 0}));
    EXPECT_FALSE(map.RemoveChunk({4, 0, 0}));
    map.ReleasePending();
    EXPECT_EQ(map.FreeBlocks(), 1u);
    EXPECT_EQ(map.BlocksInUse(), 8u);
    EXPECT_EQ(map.ChunkCount(), 8u);
    // The returned block keeps none of those pages in memory.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(store) % page, 0u);
    std::vector<unsigned char> resident(Physics::kCellStoreBytes / page);
    ASSERT_EQ(::mincore(const_cast<uint8_t*>(store), resident.size() * page, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }), 0);
    // A chunk made now reuses the returned block, with every cell empty.
    CWorldChunk* pReused = map.GetOrCreateChunk({20, 0, 0}, -1, nullptr, CChunkMap::kCreate);
    EXPECT_EQ(map.FreeBlocks(), 0u);
    EXPECT_EQ(pReused->m_physics.m_cells.Store(), store);
    for (uint32_t cell = 0; cell < kChunkCells; ++cell) {
        ASSERT_EQ(pReused->m_physics.ReadCell(cell), BlockCell{}) << cell;
    }
}

// Cells written once a chunk is loaded are compacted again by the network pass, once they were left alone for a
// sweep, and never while a job, a mesh job's face pass or the block store's user may be reading or writing them or
// the chunk is still loading.
TEST(ChunkMap, QuietCellsAreCompactedWhenNothingHoldsThem)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    Physics::CPhysicsChunk& loaded = map.GetOrCreateChunk({0, 0, 0}, -1, nullptr, CChunkMap::kCreate)->m_physics;
    Physics::CPhysicsChunk& loading = map.GetOrCreateChunk({1, 0, 0}, -1, nullptr, CChunkMap::kCreate)->m_physics;
    loaded.m_state.store(Physics::kStateLive);
    const uint16_t cell = MakeCellIndex(3, 40, 3);
    for (Physics::CPhysicsChunk* pChunk : {&loaded, &loading}) {
        pChunk->StoreCell(cell, BlockCell{0x80, 0x20, Actors::Stone});
        ASSERT_EQ(pChunk->m_cells.WholeSections(), 1);
    }
    const auto sweeps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            t.Tick(1.5f);
        }
    };
    for (int holder = 0; holder < 3; ++holder) {
        SCOPED_TRACE(holder == 0 ? "a job" : holder == 1 ? "the block store's user" : "a face pass");
        std::atomic<bool> held{false};
        std::atomic<bool> done{false};
        std::thread job([&] {
            const auto hold = [&] {
                held.store(true);
                while (!done.load()) {
                    std::this_thread::yield();
                }
            };
            if (holder == 0) {
                const auto use = map.LockNeighbourUse();
                hold();
            } else if (holder == 1) {
                t.store.WithChunkShared({0, 0, 0}, [&](Physics::CPhysicsChunk&) { hold(); });
            } else {
                // The face pass holds only the chunk's snapshot, and writes the variants of fences meanwhile.
                std::shared_lock snapshot(loaded.m_snapshotLock);
                hold();
            }
        });
        ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
        sweeps(3);
        EXPECT_EQ(loaded.m_cells.WholeSections(), 1);
        done.store(true);
        job.join();
    }
    sweeps(1);
    EXPECT_EQ(loaded.m_cells.WholeSections(), 1) << "written since the last sweep came by";
    sweeps(1);
    EXPECT_EQ(loaded.m_cells.WholeSections(), 0);
    EXPECT_EQ(loaded.ReadCell(cell), (BlockCell{0x80, 0x20, Actors::Stone}));
    EXPECT_EQ(loading.m_cells.WholeSections(), 1) << "not loaded yet";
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

TEST(ChunkMap, AnUnloadedChunkLeavesNoLinkInItsNeighbours)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    for (int x = -1; x <= 2; ++x) {
        for (int z = -1; z <= 1; ++z) {
            map.GetOrCreateChunk({x, 0, z}, -1, nullptr, CChunkMap::kCreate);
        }
    }
    for (int x = -1; x <= 2; ++x) {
        for (int z = -1; z <= 1; ++z) {
            t.Chunk(x, z)->LinkJob();
        }
    }
    const Physics::CPhysicsChunk* gone = &t.Chunk(0, 0)->m_physics;
    const auto linksTo = [&](int x, int z, const Physics::CPhysicsChunk* target) {
        const auto& links = t.Chunk(x, z)->m_physics.m_neighbours;
        return std::count(std::begin(links), std::end(links), target);
    };
    ASSERT_EQ(linksTo(1, 1, gone), 1);
    const Physics::CPhysicsChunk* kept = &t.Chunk(2, 0)->m_physics;

    EXPECT_TRUE(map.RemoveChunk({0, 0, 0}));
    map.ReleasePending();
    // Every chunk around it, the diagonal ones too, sees no chunk there now; their other links stay.
    for (int x = -1; x <= 1; ++x) {
        for (int z = -1; z <= 1; ++z) {
            if (x != 0 || z != 0) {
                EXPECT_EQ(linksTo(x, z, gone), 0) << x << "," << z;
            }
        }
    }
    EXPECT_EQ(linksTo(1, 0, kept), 1);
    // The block goes to the next chunk made; no neighbour reads that chunk's cells as its own border.
    ASSERT_EQ(map.FreeBlocks(), 1u);
    CWorldChunk* pReused = map.GetOrCreateChunk({9, 0, 9}, -1, nullptr, CChunkMap::kCreate);
    ASSERT_EQ(&pReused->m_physics, gone);
    EXPECT_EQ(linksTo(1, 0, gone), 0);
}

// A neighbour's mesh, water or random-tick job that is under way when a chunk unloads: the chunk's memory goes back
// only once the job is done, and the job read the chunk as it was.
TEST(ChunkMap, AnUnloadedChunkWaitsForTheJobsOfItsNeighbours)
{
    struct Case {
        const char* name;
        std::function<void(CWorldChunk&)> run;
        bool copiesBorder;
    };
    const Case cases[] = {
        {"solid mesh", [](CWorldChunk& c) { c.BuildSolidMesh(nullptr, 0); }, true},
        {"fluid flow", [](CWorldChunk& c) { c.FluidJob(); }, false},
        {"random tick", [](CWorldChunk& c) { c.RandomTickJob(); }, false},
    };
    for (const Case& job : cases) {
        SCOPED_TRACE(job.name);
        TestWorld t;
        CChunkMap& map = t.world.ChunkMap();
        CWorldChunk* pChunk = map.GetOrCreateChunk({0, 0, 0}, -1, nullptr, CChunkMap::kCreate);
        CWorldChunk* pEast = map.GetOrCreateChunk({1, 0, 0}, -1, nullptr, CChunkMap::kCreate);
        pEast->m_physics.m_cells.Fill(BlockCell{0, 0x20, Actors::Stone});
        pChunk->LinkJob();
        ASSERT_EQ(pChunk->m_physics.m_neighbours[Physics::NeighbourPosX], &pEast->m_physics);

        // The job stops at its first look at the chunk's snapshot.
        std::unique_lock snapshot(pChunk->m_physics.m_snapshotLock);
        std::thread running([&] { job.run(*pChunk); });
        const bool held = WaitUntil([&] { return map.NeighboursInUse(); }, std::chrono::seconds(10));
        EXPECT_TRUE(held);
        std::thread release;
        if (held) {
            EXPECT_TRUE(map.RemoveChunk({1, 0, 0}));
            release = std::thread([&] { map.ReleasePending(); });
            // Released (out of the block store), but its block stays in use while the job runs.
            EXPECT_TRUE(WaitUntil([&] { return !t.store.WithChunkShared({1, 0, 0}, [](Physics::CPhysicsChunk&) {}); }));
            EXPECT_EQ(map.BlocksInUse(), 2u);
        }
        snapshot.unlock();
        running.join();
        if (release.joinable()) {
            release.join();
        }
        EXPECT_EQ(map.BlocksInUse(), 1u);
        EXPECT_EQ(pChunk->m_physics.m_neighbours[Physics::NeighbourPosX], nullptr);
        if (job.copiesBorder) {
            // The +X border column of the snapshot is the neighbour's stone, read before it went.
            EXPECT_EQ(pChunk->m_physics.m_snapshot[17 * 4608 + 256 + 255] >> 16, Actors::Stone);
        }
    }
}

// Unloading and coming back before the save: a player walks away from a chunk and straight back.

constexpr Math::VectorInt3 kRemadeKey{2, 0, 2};
constexpr uint16_t kTopCell = MakeCellIndex(3, 255, 4);
constexpr uint16_t kNextCell = MakeCellIndex(4, 255, 4);

// A host chunk asked for every stage, as a player's ring asks.
CWorldChunk* MakeChunk(CChunkMap& map)
{
    CWorldChunk* pChunk = map.GetOrCreateChunk(kRemadeKey, kStageGenerate, nullptr, CChunkMap::kCreate);
    pChunk->Touch(kStageDecorate);
    pChunk->Touch(kStageMesh);
    return pChunk;
}

bool BecomesLive(TestWorld& t, CWorldChunk& chunk)
{
    return t.TickUntil([&] { return chunk.m_physics.m_state.load() == Physics::kStateLive; });
}

// Once the chunk is live, a change as the block-update run makes it (the cell, then the mark that the codes are
// stale), then the chunk unloads; its release, and with it its save, has not run yet.
bool ChangeAndUnload(TestWorld& t, CWorldChunk& chunk, uint16_t cell, uint16_t id)
{
    if (!BecomesLive(t, chunk)) {
        return false;
    }
    chunk.m_physics.SetBlock(cell, id, 0x20);
    chunk.m_physics.m_encodeNeeded.store(1);
    return t.world.ChunkMap().RemoveChunk(kRemadeKey);
}

uint16_t BlockAt(const CWorldChunk& chunk, uint16_t cell) { return chunk.m_physics.ReadCell(cell).m_blockId; }

bool PoolIdle()
{
    const Multiverse::CUWorker& pool = App::CGameLoader::Get().m_pool;
    for (int priority = 0; priority < Multiverse::CUWorker::kPriorityCount; ++priority) {
        if (pool.Pending(priority) != 0) {
            return false;
        }
    }
    return true;
}

TEST(ChunkMap, AChunkMadeAgainBeforeTheOldOneIsSavedLoadsTheOldOnesChanges)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    CWorldChunk* pOld = MakeChunk(map);
    ASSERT_TRUE(ChangeAndUnload(t, *pOld, kTopCell, Actors::Stone));

    // Its release has not run: the new chunk reads no file and generates nothing yet, and holds no job.
    CWorldChunk* pNew = MakeChunk(map);
    ASSERT_NE(pNew, pOld);
    ASSERT_TRUE(WaitUntil(PoolIdle));
    EXPECT_EQ(pNew->m_physics.m_state.load(), Physics::kStateNotLoaded);
    EXPECT_EQ(map.PendingReleases(), 1u);

    // The network passes run the release job, which saves the old chunk; then the new one loads what it saved.
    ASSERT_TRUE(BecomesLive(t, *pNew));
    EXPECT_EQ(map.PendingReleases(), 0u);
    EXPECT_EQ(BlockAt(*pNew, kTopCell), Actors::Stone);
}

TEST(ChunkMap, EachRemakeOfAKeyWaitsForEverySaveBeforeIt)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    ASSERT_TRUE(ChangeAndUnload(t, *MakeChunk(map), kTopCell, Actors::Stone));
    // Made and unloaded again before anything was saved: this one never loaded, so it must not write a file.
    MakeChunk(map);
    ASSERT_TRUE(map.RemoveChunk(kRemadeKey));
    CWorldChunk* pThird = MakeChunk(map);
    ASSERT_TRUE(BecomesLive(t, *pThird));
    EXPECT_EQ(BlockAt(*pThird, kTopCell), Actors::Stone);

    // A chunk that did load, changed and left before its own save: the next one waits for that save too.
    ASSERT_TRUE(ChangeAndUnload(t, *pThird, kNextCell, Actors::Dirt));
    CWorldChunk* pFourth = MakeChunk(map);
    ASSERT_TRUE(BecomesLive(t, *pFourth));
    EXPECT_EQ(BlockAt(*pFourth, kTopCell), Actors::Stone);
    EXPECT_EQ(BlockAt(*pFourth, kNextCell), Actors::Dirt);
}

TEST(ChunkMap, QuittingWithASavePendingWritesItAndNotTheChunkWaitingForIt)
{
    TestWorld t;
    CChunkMap& map = t.world.ChunkMap();
    ASSERT_TRUE(ChangeAndUnload(t, *MakeChunk(map), kTopCell, Actors::Stone));
    MakeChunk(map);
    ASSERT_TRUE(WaitUntil(PoolIdle));

    // Quit as the game does: the pool stops, then the world.
    App::CGameLoader::Get().LeaveGame();
    t.world.Stop();
    EXPECT_EQ(map.ChunkCount(), 0u);

    App::CGameLoader::Get().EnterGame();
    CWorldChunk* pLoaded = MakeChunk(map);
    ASSERT_TRUE(BecomesLive(t, *pLoaded));
    EXPECT_EQ(BlockAt(*pLoaded, kTopCell), Actors::Stone);
}

}  // namespace
