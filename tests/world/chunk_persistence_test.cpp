/*
 * Takes chunks through their whole stored life: generated, made live, saved on release to a chunk
 * file, and read back by a second chunk at the same coordinates. Loading goes through the terrain
 * generator, which asks the persistence object first and returns true if the chunk came from its
 * file, false if it had to be generated. The fixture points the global played world at a temporary
 * folder and fixes the generator's seed. Other tests cover the cases that write no file, a
 * truncated file, and the background encoding that keeps a compressed copy of the cells.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "blocks/item_id.h"
#include "support/temp_folder.h"
#include "world/chunk_fixture.h"
#include "world/chunk_persistence.h"
#include "world/played_world.h"
#include "world/terrain_generator.h"
#include "world/world_gen_noise.h"

namespace {

using Multiverse::CChunkPersistence;
using Multiverse::CTerrainGenerator;
using WorldTest::TestChunk;

// Stands in for the actors' side of a release and counts the calls, so the tests can tell that a
// release reports exactly once, whether or not a file is written.
struct Release : Multiverse::IChunkActorRelease {
    int m_deregistered = 0;
    void DeregisterLosts() override { ++m_deregistered; }
};

class PersistenceTest : public WorldTest::ChunkTest {
protected:
    void SetUp() override
    {
        WorldTest::ChunkTest::SetUp();
        std::filesystem::create_directories(folder.Path() / "world");
        Multiverse::GetPlayedWorld().SetFolder(folder.WidePath() + u"world");
        // The generator is global too. A fixed seed, given to both the generator and its noise,
        // makes the terrain the same in each run and for each chunk in a test.
        Multiverse::GetWorldGenerator().m_seed = 42;
        Multiverse::GetWorldGenerator().m_noise.Seed(42);
    }
    // The played world outlives the test, so its folder is reset here to keep later tests from
    // using this one's path.
    void TearDown() override { Multiverse::GetPlayedWorld().SetFolder(u""); }

    // The path of chunk {2, 0, 3}, the coordinates used throughout these tests: a folder per
    // region, then a file named after the chunk.
    std::filesystem::path ChunkPath() const { return folder.Path() / "world/regions/r0_0_0/2_0_3.chk"; }

    // A generated, live chunk with a storage and a sapling record.
    void MakeLive(TestChunk& chunk, CChunkPersistence& persistence)
    {
        CTerrainGenerator::GenerateTerrain(*chunk.chunk, &persistence, CTerrainGenerator::kWorldNoise);
        // The state is set by hand after generation because SaveOnRelease writes a file for live
        // chunks. The entries under keys 1234 and 99 give the later tests something besides cells
        // to look for after loading.
        chunk.chunk->m_state.store(Physics::kStateLive);
        Actors::BlockStorageData storage;
        storage.m_bytes[0] = 3;
        chunk.chunk->m_storages.Set(1234, storage);
        chunk.chunk->m_growth.Set(99, Multiverse::BlockGrowthData{15, 2});
    }

    TestSupport::CTempFolder folder;
};

TEST_F(PersistenceTest, LiveChunkSavedOnReleaseComesBackDecorated)
{
    TestChunk original({2, 0, 3});
    Release release;
    CChunkPersistence saver(*original.chunk, nullptr, &release);
    int unregistered = 0;
    // Called during the release with the chunk being let go; the counter shows that it happens
    // once.
    saver.m_unregister = [&](const Physics::CPhysicsChunk& chunk) {
        EXPECT_EQ(&chunk, original.chunk.get());
        ++unregistered;
    };
    MakeLive(original, saver);
    ASSERT_TRUE(saver.SaveOnRelease(true));
    EXPECT_EQ(unregistered, 1);
    EXPECT_EQ(release.m_deregistered, 1);
    ASSERT_TRUE(std::filesystem::exists(ChunkPath()));

    TestChunk loaded({2, 0, 3});
    CChunkPersistence loader(*loaded.chunk);
    // True means the cells came from the file. Since both chunks share seed and coordinates, equal
    // cells alone would not prove it; this result and the storage and growth records do.
    EXPECT_TRUE(CTerrainGenerator::GenerateTerrain(*loaded.chunk, &loader, CTerrainGenerator::kWorldNoise));
    EXPECT_EQ(loaded.Cells(), original.Cells());
    EXPECT_EQ(loaded.chunk->m_cells.WholeSections(), 0) << "decoded cells are left compact";
    // Saved as live but loaded as decorated: the state is not carried over.
    EXPECT_EQ(loaded.chunk->m_state.load(), Physics::kStateDecorated);
    EXPECT_EQ(loaded.chunk->m_encodeNeeded.load(), 0);
    EXPECT_TRUE(loaded.chunk->m_storages.Contains(1234));
    EXPECT_TRUE(loaded.chunk->m_growth.Contains(99));
    // The encoded copy still matches the cells after a load, so the request is met at once,
    // without the waiting loop a freshly generated chunk needs.
    EXPECT_TRUE(loader.RequestEncode());  // unchanged since loading
}

TEST_F(PersistenceTest, ItemDropsAndTheirSerialTravelWithTheChunkFile)
{
    TestChunk original({2, 0, 3});
    CChunkPersistence saver(*original.chunk);
    MakeLive(original, saver);
    Actors::CItemDrops::SpawnRequest request;
    request.m_itemId = Actors::Sand;
    request.m_count = 12;
    request.m_position[0] = 40.5f;
    request.m_position[1] = 90.0f;
    request.m_position[2] = 50.5f;
    const Actors::CItemDrops::SaveData kept = original.chunk->m_itemDrops.Create(request);
    const Actors::CItemDrops::SaveData fading = original.chunk->m_itemDrops.Create(request);
    // Clearing m_valid turns the second drop into a fading one. It still counts towards the serial
    // but is left out of the file.
    original.chunk->m_itemDrops.Visit(fading.m_key, [](Actors::CItemDrops::Data& d) { d.m_valid = 0; });
    ASSERT_TRUE(saver.SaveOnRelease(true));
    EXPECT_EQ(original.chunk->m_itemDrops.Count(), 0u) << "released drops are cleared";

    TestChunk loaded({2, 0, 3});
    CChunkPersistence loader(*loaded.chunk);
    ASSERT_TRUE(CTerrainGenerator::GenerateTerrain(*loaded.chunk, &loader, CTerrainGenerator::kWorldNoise));
    ASSERT_EQ(loaded.chunk->m_itemDrops.Count(), 1u) << "a fading drop is not restored";
    loaded.chunk->m_itemDrops.ForEach([&](const Actors::CItemDrops::Key& key, const Actors::CItemDrops::Data& d) {
        EXPECT_EQ(key, kept.m_key);
        EXPECT_EQ(d.m_count, 12);
        EXPECT_EQ(d.m_itemId, Actors::Sand);
        return true;
    });
    // Two drops were created, so the serial is 2 although one came back. Restarting from the
    // number of restored drops would give 1 and could hand out a key again.
    EXPECT_EQ(loaded.chunk->m_itemDrops.GetSerial(), 2) << "new drops do not reuse a stored key";
}

TEST_F(PersistenceTest, ChunksThatAreNotLiveOrNotTheHostsWriteNoFile)
{
    // Two reasons not to write: state 0 with saving asked for, and a live chunk with saving
    // refused. In both the release still succeeds and still unregisters the chunk and its actors.
    for (const auto& [state, save] : {std::pair{uint8_t{0}, true}, std::pair{Physics::kStateLive, false}}) {
        TestChunk chunk({2, 0, 3});
        Release release;
        CChunkPersistence persistence(*chunk.chunk, nullptr, &release);
        int unregistered = 0;
        persistence.m_unregister = [&](const Physics::CPhysicsChunk&) { ++unregistered; };
        CTerrainGenerator::GenerateTerrain(*chunk.chunk, &persistence, CTerrainGenerator::kWorldFlat);
        // Stored after generating, since generation would otherwise leave its own state in place
        // of the one under test.
        chunk.chunk->m_state.store(state);
        EXPECT_TRUE(persistence.SaveOnRelease(save));
        EXPECT_EQ(unregistered, 1);
        EXPECT_EQ(release.m_deregistered, 1);
        EXPECT_FALSE(std::filesystem::exists(ChunkPath()));
    }
}

TEST_F(PersistenceTest, RequestEncodeWaitsForItsTaskAndMatchesTheCells)
{
    TestChunk chunk({2, 0, 3});
    CChunkPersistence persistence(*chunk.chunk);
    CTerrainGenerator::GenerateTerrain(*chunk.chunk, &persistence, CTerrainGenerator::kWorldFlat);
    chunk.chunk->m_state.store(Physics::kStateLive);
    // A newly generated chunk has no encoded copy yet, so it starts out needing one.
    ASSERT_EQ(chunk.chunk->m_encodeNeeded.load(), 1);
    // False means the encoding is still being worked on. The caller is not blocked but asks again,
    // and the yield gives other threads time to finish it.
    bool ready = persistence.RequestEncode();
    while (!ready) {
        std::this_thread::yield();
        ready = persistence.RequestEncode();
    }
    EXPECT_EQ(chunk.chunk->m_encodeNeeded.load(), 0);

    // The words decode back to the cells.
    std::vector<BlockCell> decoded(kChunkCells);
    persistence.m_coding.DecodeLZW([&](uint32_t cell, uint32_t value) { decoded[cell] = CellFromWord(value); });
    EXPECT_EQ(decoded, chunk.Cells());

    // A change marks the copy stale; the next request starts a new encoding.
    chunk.chunk->StoreCellId(MakeCellIndex(1, 40, 1), Actors::Beacon);
    // Marked after the cell is stored, so that the encoding started by the next request sees the
    // new block.
    chunk.chunk->MarkEncodeNeeded();
    while (!persistence.RequestEncode()) {
        std::this_thread::yield();
    }
    // Decoding calls back with a value for each cell, so the vector from before is overwritten in
    // place and shows the beacon.
    persistence.m_coding.DecodeLZW([&](uint32_t cell, uint32_t value) { decoded[cell] = CellFromWord(value); });
    EXPECT_EQ(decoded[MakeCellIndex(1, 40, 1)].m_blockId, Actors::Beacon);
}

TEST_F(PersistenceTest, DamagedChunkFileIsSetAsideAndTheChunkGenerated)
{
    TestChunk original({2, 0, 3});
    CChunkPersistence saver(*original.chunk);
    MakeLive(original, saver);
    ASSERT_TRUE(saver.SaveOnRelease(true));
    // Cutting the file in half leaves a plausible beginning with its end missing, which the loader
    // has to notice.
    std::filesystem::resize_file(ChunkPath(), std::filesystem::file_size(ChunkPath()) / 2);

    TestChunk fresh({2, 0, 3});
    CChunkPersistence loader(*fresh.chunk);
    // False: the damaged file was not used and the terrain was generated instead. The file is kept
    // under an added .bad ending, and none of its storage records may reach the new chunk.
    EXPECT_FALSE(CTerrainGenerator::GenerateTerrain(*fresh.chunk, &loader, CTerrainGenerator::kWorldNoise));
    EXPECT_TRUE(std::filesystem::exists(ChunkPath().string() + ".bad"));
    EXPECT_FALSE(fresh.chunk->m_storages.Contains(1234));
    // The generated cells are the same terrain the saved chunk started from.
    EXPECT_EQ(fresh.At(5, 0, 5).m_blockId, Actors::Bedrock);
}

}  // namespace
