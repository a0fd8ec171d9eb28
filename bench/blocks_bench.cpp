// The meshing face pass over a generated-looking chunk column with all eight neighbours linked, in faces per
// second on one core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace {

using namespace Actors;

// Rolling ground with grass over dirt over stone, ore pockets, caves, a pond, trees and tall grass.
void FillColumn(std::vector<BlockCell>& cells, int keyX, int keyZ)
{
    // The seed depends only on the column's key, so the same key fills the same blocks in every
    // run. It cannot be zero, a state the xorshift below would never leave.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(keyX * 73856093 + keyZ * 19349663);
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const float wx = static_cast<float>(keyX * 16 + x);
            const float wz = static_cast<float>(keyZ * 16 + z);
            // World coordinates make the ground run on smoothly across column borders. The waves
            // add up to at most 13 either way, so heights stay within 51 to 77; at world 0, 0 the
            // sum is 5 and the height 69.
            const int height = 64 + static_cast<int>(6.0f * std::sin(wx * 0.21f) + 5.0f * std::cos(wz * 0.17f) +
                                                     2.0f * std::sin((wx + wz) * 0.5f));
            for (int y = 0; y < 256; ++y) {
                uint16_t id = 0;
                if (y == 0) {
                    id = Bedrock;
                } else if (y < height - 4) {
                    id = Stone;
                    const uint64_t r = next() % 1000;
                    // Out of 1000 draws, 0 to 7 give copper, 8 to 11 metal and 12 and 13 gold; the
                    // rest stay stone.
                    if (r < 8) {
                        id = OreCopper;
                    } else if (r < 12) {
                        id = OreMetal;
                    } else if (r < 14) {
                        id = Gold;
                    }
                    const float cave = std::sin(wx * 0.31f + y * 0.27f) * std::cos(wz * 0.29f - y * 0.23f);
                    // Carving comes after the ore draw, so a cave uses up a random number like
                    // solid rock does. Cells up to y 8 are never carved.
                    if (y > 8 && cave > 0.72f) {
                        id = 0;
                    }
                } else if (y < height) {
                    id = Dirt;
                } else if (y == height) {
                    // Ground below 65 lies under the pond: at height 60 the sand is at 60 and
                    // water fills 61 to 65.
                    id = height < 65 ? Sand : Grass;
                } else if (y <= 65) {
                    id = Water;
                } else if (y == height + 1 && next() % 7 == 0) {
                    // The water branch is tested first, so this is reached only above grass, for
                    // about one surface cell in seven.
                    id = TallGrass;
                }
                const uint8_t data = id == Water ? 15 : 0x20;
                cells[MakeCellIndex(x, y, z)] = BlockCell{0, data, id};
            }
            if ((x == 5 && z == 9) || (x == 12 && z == 3)) {
                // The trunk takes five cells, replacing any tall grass or water already there.
                for (int y = height + 1; y < height + 6; ++y) {
                    cells[MakeCellIndex(x, y, z)] = BlockCell{0, 0x20, WoodLog};
                }
                for (int dx = -2; dx <= 2; ++dx) {
                    for (int dz = -2; dz <= 2; ++dz) {
                        for (int y = height + 4; y < height + 8; ++y) {
                            const int lx = x + dx;
                            const int lz = z + dz;
                            if (lx >= 0 && lx < 16 && lz >= 0 && lz < 16 && cells[MakeCellIndex(lx, y, lz)].m_blockId == 0) {
                                cells[MakeCellIndex(lx, y, lz)] = BlockCell{0, 0x20, Leaves};
                            }
                        }
                    }
                }
            }
        }
    }
}

// One chunk together with the buffers it works on. The constructor generates the blocks, stores
// them cell by cell, then compacts the store and marks the chunk live.
struct Column {
    explicit Column(int keyX, int keyZ)
        : cells(kChunkCells), store(Physics::kCellStoreBytes), snapshot(Physics::kSnapshotEntries),
          chunk(std::make_unique<Physics::CPhysicsChunk>(store.data(), snapshot.data(), nullptr,
                                                         Math::VectorInt3{keyX, 0, keyZ}))
    {
        FillColumn(cells, keyX, keyZ);
        for (uint32_t cell = 0; cell < kChunkCells; ++cell) {
            chunk->StoreCell(cell, cells[cell]);
        }
        chunk->m_cells.Compact(false);  // as a settled chunk holds them
        chunk->m_state = Physics::kStateLive;
    }
    // The chunk is given pointers into store and snapshot, so both are declared before it: they
    // are built first and destroyed last, and must not be resized afterwards.
    std::vector<BlockCell> cells;
    std::vector<uint8_t> store;
    std::vector<uint32_t> snapshot;
    std::unique_ptr<Physics::CPhysicsChunk> chunk;
};

const CItemList& Items()
{
    // Built on the first call and never deleted, so the pointer handed to SetItemList stays valid
    // until the process ends.
    static CItemList* s_list = [] {
        auto* list = new CItemList();
        list->Init();
        SetItemList(list);
        return list;
    }();
    return *s_list;
}

void BM_FacePass(benchmark::State& state)
{
    // Called for its side effect: the item list is installed before any chunk is built.
    Items();
    const bool liquid = state.range(0) != 0;
    Column centre(0, 0);
    std::vector<std::unique_ptr<Column>> around;
    // Key offsets in the order of the chunk's neighbour slots, the four sides first and then the
    // four corners; reordering them would link columns on the wrong side.
    static constexpr int kSlots[8][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int slot = 0; slot < 8; ++slot) {
        around.push_back(std::make_unique<Column>(kSlots[slot][0], kSlots[slot][1]));
        centre.chunk->SetNeighbour(slot, around.back()->chunk.get());
    }
    // Taken once the neighbours are linked and outside the timed loop, so the figure holds the
    // face pass alone.
    centre.chunk->CopyBorderSnapshot();
    std::vector<uint8_t> masks(Physics::kFaceMaskBytes);
    uint32_t count = 0;
    for (auto _ : state) {
        centre.chunk->CountFaces(count, masks.data(), liquid);
        benchmark::DoNotOptimize(masks.data());
    }
    state.counters["quads"] = count;
    // The library multiplies the count by the iterations and divides by the time: 5000 faces over
    // 1000 iterations in 0.5 s give 10 million a second.
    state.counters["faces_per_s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FacePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CopyBorderSnapshot(benchmark::State& state)
{
    Items();
    Column centre(0, 0);
    Column east(1, 0);
    // Only the east side is linked here, so the figure is not that of a fully surrounded chunk.
    centre.chunk->SetNeighbour(Physics::NeighbourPosX, east.chunk.get());
    for (auto _ : state) {
        centre.chunk->CopyBorderSnapshot();
        benchmark::DoNotOptimize(centre.snapshot.data());
    }
}
BENCHMARK(BM_CopyBorderSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
