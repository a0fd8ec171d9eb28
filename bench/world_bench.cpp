// World files and generation: one chunk column generated and decorated, the LZW coder in MB/s of cell data, a
// chunk file saved and loaded again, and the memory the cells of a generated area take.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <filesystem>
#include <map>
#include <unistd.h>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "blocks/item_list.h"
#include "core/hash_name.h"
#include "util/page_memory.h"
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
        // The process id in the name keeps benchmark runs going on at the same time out of each
        // other's files.
        folder = std::filesystem::temp_directory_path() / ("orrivane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "world");
        const std::string world = (folder / "world").string();
        Multiverse::GetPlayedWorld().SetFolder(std::u16string(world.begin(), world.end()));
        // Static because SetItemList is given its address, which has to outlive this constructor.
        static Actors::CItemList list;
        list.Init();
        Actors::SetItemList(&list);
        Multiverse::WorldGenerator& generator = Multiverse::GetWorldGenerator();
        // A fixed name gives the same seed, and so the same terrain, in every run, which keeps
        // figures comparable. The noise is seeded from m_seed, so the seed has to be set first.
        generator.m_seed = HashName(std::u16string_view(u"Orrivane"));
        generator.m_noise.Seed(generator.m_seed);
    }
    ~WorldSetup()
    {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw out of a
        // destructor.
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

// Builds the world on the first call and returns the same one afterwards; its folder is removed at
// program exit. The benchmarks call it before their loops, directly or through GeneratedCells, so
// its cost is not timed.
WorldSetup& Setup()
{
    static WorldSetup setup;
    return setup;
}

// Owns the buffers a chunk works on. The chunk keeps raw pointers into both vectors, so they are
// declared before it and outlive it, and must not be resized while it exists. Benchmarks replace
// the chunk and keep the buffers, which leaves allocating them out of the timing.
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

// Produces the input for both LZW benchmarks from one fixed column, so the coder is measured on
// the repetition found in generated terrain, and encoding and decoding see the same cells.
// Decorate gets no neighbour lookup here, unlike in the memory benchmark.
std::vector<BlockCell> GeneratedCells()
{
    Setup();
    Column column({3, 0, -5});
    Multiverse::CTerrainGenerator::GenerateTerrain(*column.chunk, nullptr, Multiverse::CTerrainGenerator::kWorldNoise);
    column.chunk->m_state.store(0);
    Multiverse::CTerrainGenerator::Decorate(*column.chunk, nullptr);
    std::vector<BlockCell> cells(kChunkCells);
    // The chunk's own storage may be uniform, paletted or whole per section; CopyTo spreads it
    // into a flat array. The span has a fixed extent, so the vector must hold exactly kChunkCells.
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
        // Each pass moves one column along x, so the time is an average over varied terrain
        // instead of one column repeated. Constructing the chunk is part of the measured time.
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
    // Row 9 is used here and row 7 in the benchmark above, so the two cover different terrain and
    // their difference gives the cost of decoration only roughly.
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
        // The coder is reused between passes, so Reset has to drop the previous stream before new
        // cells go in, and Flush has to follow the last cell to write out what is still pending.
        coding.Reset();
        for (const BlockCell& cell : cells) {
            coding.EncodeCell(cell);
        }
        coding.Flush();
        benchmark::DoNotOptimize(coding.m_words.data());
    }
    // Read after the loop, this is the coded length of the last pass; the input does not change,
    // so it stands for the others too.
    state.counters["words"] = static_cast<double>(coding.m_words.size());
    // Counts the cell data going in, not the words coming out, so the rate does not depend on how
    // well the column compresses.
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
    // Encoding is finished once, before the loop; each pass then decodes the same words again.
    coding.Flush();
    std::vector<BlockCell> out(kChunkCells);
    for (auto _ : state) {
        // The decoder hands over a cell index and a packed value, and the index is used unchecked,
        // so out needs room for all kChunkCells cells.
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
    // Has the same key as the saved column, so the loader looks for the file that the saver has
    // just written.
    Column loaded({1, 0, 1});
    for (auto _ : state) {
        // State and flag are set again in each pass, so every save starts from a live chunk that
        // asks to be encoded, whatever the previous save left behind.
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

// The memory the cells of a generated and decorated area hold once compacted, as a world's network pass leaves
// them when they are left alone: the resident pages of each chunk's cell store, against the 256 KiB of a plain
// array of cells. 8 x 8 columns of the seeded world, the inner 6 x 6 decorated with their neighbours linked.
static void BM_CellMemoryOfAGeneratedArea(benchmark::State& state)
{
    Setup();
    constexpr int kSide = 8;
    // Uses whole pages instead of a vector because mincore needs a page-aligned address, and
    // because a vector would write to its memory on construction and so make every page resident.
    // The store is declared first, since the chunk is constructed on it.
    struct PagedColumn {
        explicit PagedColumn(const Math::VectorInt3& key)
            : store(static_cast<uint8_t*>(Util::AllocatePages(Physics::kCellStoreBytes))),
              snapshot(Physics::kSnapshotEntries),
              chunk(std::make_unique<Physics::CPhysicsChunk>(store, snapshot.data(), nullptr, key))
        {
        }
        ~PagedColumn()
        {
            // Members are destroyed after this body has run, so without the reset the chunk would
            // be torn down on pages already freed.
            chunk.reset();
            Util::FreePages(store, Physics::kCellStoreBytes);
        }
        uint8_t* store;
        std::vector<uint32_t> snapshot;
        std::unique_ptr<Physics::CPhysicsChunk> chunk;
    };
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    double residentKiB = 0.0;
    int kinds[3] = {};
    for (auto _ : state) {
        std::map<std::pair<int, int>, std::unique_ptr<PagedColumn>> columns;
        for (int x = 0; x < kSide; ++x) {
            for (int z = 0; z < kSide; ++z) {
                auto column = std::make_unique<PagedColumn>(Math::VectorInt3{x, 0, z});
                Multiverse::CTerrainGenerator::GenerateTerrain(*column->chunk, nullptr,
                                                               Multiverse::CTerrainGenerator::kWorldNoise);
                column->chunk->m_state.store(Physics::kStateGenerated);
                columns[{x, z}] = std::move(column);
            }
        }
        // Returns null for a column outside the area. Only x and z are looked up; y plays no part.
        const auto find = [&columns](const Math::VectorInt3& key) -> Physics::CPhysicsChunk* {
            const auto found = columns.find({key.x, key.z});
            return found != columns.end() ? found->second->chunk.get() : nullptr;
        };
        // Runs after all the terrain is in place, so each inner column finds its eight neighbours.
        // The 28 columns on the edge stay undecorated but still count in the averages below.
        for (int x = 1; x < kSide - 1; ++x) {
            for (int z = 1; z < kSide - 1; ++z) {
                Multiverse::CTerrainGenerator::Decorate(*columns[{x, z}]->chunk, find);
            }
        }
        // Totals start over in each pass, so the counters describe one area and not a sum over
        // iterations.
        residentKiB = 0.0;
        std::fill(std::begin(kinds), std::end(kinds), 0);
        std::vector<unsigned char> resident(Physics::kCellStoreBytes / page);
        for (const auto& [key, column] : columns) {
            column->chunk->m_cells.Compact(false);
            for (int section = 0; section < Physics::kSections; ++section) {
                // The kind is used directly as an index, so its values have to stay within 0 to 2.
                ++kinds[column->chunk->m_cells.KindOf(section)];
            }
            if (::mincore(column->store, Physics::kCellStoreBytes, resident.data()) == 0) {
                for (unsigned char r : resident) {
                    // Only the lowest bit of a mincore byte tells whether the page is resident.
                    // With 4096-byte pages, each resident one adds 4 KiB.
                    residentKiB += static_cast<double>((r & 1) * page) / 1024.0;
                }
            }
        }
    }
    const double chunks = kSide * kSide;
    const double sections = chunks * Physics::kSections;
    state.counters["cell_KiB_per_chunk"] = residentKiB / chunks;
    state.counters["uniform_sections_%"] = 100.0 * kinds[Physics::CChunkCells::kUniform] / sections;
    state.counters["paletted_sections_%"] = 100.0 * kinds[Physics::CChunkCells::kPaletted] / sections;
    state.counters["whole_sections_%"] = 100.0 * kinds[Physics::CChunkCells::kWhole] / sections;
}
// One iteration is enough, as the result lies in the counters and the seeded area comes out the
// same each time.
BENCHMARK(BM_CellMemoryOfAGeneratedArea)->Unit(benchmark::kMillisecond)->Iterations(1);
