// World files and generation: one chunk column generated and decorated, the LZW coder in MB/s of cell data, and a
// chunk file saved and loaded again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "blocks/item_list.h"
#include "core/hash_name.h"
#include "world/chunk_coding.h"
#include "world/chunk_persistence.h"
#include "world/physics_chunk.h"
#include "world/played_world.h"
#include "world/terrain_generator.h"
#include "world/world_gen_noise.h"

namespace {

// A seeded generator over a world folder of its own, and the item list generation reads block types from.
struct WorldSetup {
    WorldSetup()
    {
        folder = std::filesystem::temp_directory_path() / ("orrivane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "world");
        const std::string world = (folder / "world").string();
        Multiverse::GetPlayedWorld().SetFolder(std::u16string(world.begin(), world.end()));
        static Actors::CItemList list;
        list.Init();
        Actors::SetItemList(&list);
        Multiverse::WorldGenerator& generator = Multiverse::GetWorldGenerator();
        generator.m_seed = HashName(std::u16string_view(u"Orrivane"));
        generator.m_noise.Seed(generator.m_seed);
    }
    ~WorldSetup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

WorldSetup& Setup()
{
    static WorldSetup setup;
    return setup;
}

struct Column {
    explicit Column(const Math::VectorInt3& key)
        : cells(Physics::kCellStoreBytes), snapshot(Physics::kSnapshotEntries),
          chunk(std::make_unique<Physics::CPhysicsChunk>(cells.data(), snapshot.data(), nullptr, key))
    {
    }
    std::vector<uint8_t> cells;  // the cell store
    std::vector<uint32_t> snapshot;
    std::unique_ptr<Physics::CPhysicsChunk> chunk;
};

std::vector<BlockCell> GeneratedCells()
{
    Setup();
    Column column({3, 0, -5});
    Multiverse::CTerrainGenerator::GenerateTerrain(*column.chunk, nullptr, Multiverse::CTerrainGenerator::kWorldNoise);
    column.chunk->m_state.store(0);
    Multiverse::CTerrainGenerator::Decorate(*column.chunk, nullptr);
    std::vector<BlockCell> cells(kChunkCells);
    column.chunk->m_cells.CopyTo(std::span<BlockCell, kChunkCells>(cells));
    return cells;
}

}  // namespace

static void BM_GenerateAndDecorateColumn(benchmark::State& state)
{
    Setup();
    // The chunk map hands out reused cell blocks; so does this loop. Generation writes every cell.
    Column column({0, 0, 7});
    int32_t x = 0;
    for (auto _ : state) {
        column.chunk = std::make_unique<Physics::CPhysicsChunk>(column.cells.data(), column.snapshot.data(), nullptr,
                                                                Math::VectorInt3{x++, 0, 7});
        Multiverse::CTerrainGenerator::GenerateTerrain(*column.chunk, nullptr,
                                                       Multiverse::CTerrainGenerator::kWorldNoise);
        column.chunk->m_state.store(0);
        Multiverse::CTerrainGenerator::Decorate(*column.chunk, nullptr);
        benchmark::DoNotOptimize(column.cells.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateAndDecorateColumn)->Unit(benchmark::kMillisecond);

// The terrain step alone, to tell it from decoration.
static void BM_GenerateColumnTerrainOnly(benchmark::State& state)
{
    Setup();
    Column column({0, 0, 9});
    int32_t x = 0;
    for (auto _ : state) {
        column.chunk = std::make_unique<Physics::CPhysicsChunk>(column.cells.data(), column.snapshot.data(), nullptr,
                                                                Math::VectorInt3{x++, 0, 9});
        Multiverse::CTerrainGenerator::GenerateTerrain(*column.chunk, nullptr,
                                                       Multiverse::CTerrainGenerator::kWorldNoise);
        benchmark::DoNotOptimize(column.cells.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateColumnTerrainOnly)->Unit(benchmark::kMillisecond);

static void BM_LzwEncode(benchmark::State& state)
{
    const std::vector<BlockCell> cells = GeneratedCells();
    Multiverse::CChunkCoding coding;
    for (auto _ : state) {
        coding.Reset();
        for (const BlockCell& cell : cells) {
            coding.EncodeCell(cell);
        }
        coding.Flush();
        benchmark::DoNotOptimize(coding.m_words.data());
    }
    state.counters["words"] = static_cast<double>(coding.m_words.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Multiverse::CChunkCoding::kChunkBytes));
}
BENCHMARK(BM_LzwEncode);

static void BM_LzwDecode(benchmark::State& state)
{
    const std::vector<BlockCell> cells = GeneratedCells();
    Multiverse::CChunkCoding coding;
    coding.Reset();
    for (const BlockCell& cell : cells) {
        coding.EncodeCell(cell);
    }
    coding.Flush();
    std::vector<BlockCell> out(kChunkCells);
    for (auto _ : state) {
        coding.DecodeLZW([&](uint32_t cell, uint32_t value) { out[cell] = CellFromWord(value); });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Multiverse::CChunkCoding::kChunkBytes));
}
BENCHMARK(BM_LzwDecode);

static void BM_ChunkSaveLoadRoundTrip(benchmark::State& state)
{
    Setup();
    Column saved({1, 0, 1});
    Multiverse::CChunkPersistence saver(*saved.chunk);
    Multiverse::CTerrainGenerator::GenerateTerrain(*saved.chunk, nullptr, Multiverse::CTerrainGenerator::kWorldNoise);
    Multiverse::CTerrainGenerator::Decorate(*saved.chunk, nullptr);
    Column loaded({1, 0, 1});
    for (auto _ : state) {
        saved.chunk->m_state.store(Physics::kStateLive);
        saved.chunk->m_encodeNeeded.store(1);
        saver.SaveOnRelease(true);
        loaded.chunk = std::make_unique<Physics::CPhysicsChunk>(loaded.cells.data(), loaded.snapshot.data(), nullptr,
                                                                Math::VectorInt3{1, 0, 1});
        Multiverse::CChunkPersistence loader(*loaded.chunk);
        benchmark::DoNotOptimize(loader.LoadSavedChunk());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkSaveLoadRoundTrip)->Unit(benchmark::kMillisecond);
