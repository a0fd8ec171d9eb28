// Block-store throughput: GetBlock and checked SetBlock on a registered live chunk, and a short capsule sweep.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "blocks/item_list.h"
#include "physics/collider.h"
#include "physics/vector_ops.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace {

using namespace Actors;

// Times single calls into a CPhysicalWorld that holds one 16 x 16 column of ground. Each benchmark
// builds its own Store before its loop, so filling, compacting and registering stay out of the
// timing. The chunk works on raw pointers into the store and snapshot vectors, and the world is
// handed a raw pointer to the chunk. Member order therefore matters: the world is destroyed first,
// then the chunk, then the buffers.
struct Store {
    Store() : cells(kChunkCells), store(Physics::kCellStoreBytes), snapshot(Physics::kSnapshotEntries)
    {
        // A function-local static builds the list once, although the library may enter each
        // benchmark several times and construct a Store each time. The list is not deleted, so the
        // pointer given to SetItemList stays valid.
        static CItemList* s_list = [] {
            auto* list = new CItemList();
            list->Init();
            SetItemList(list);
            return list;
        }();
        (void)s_list;
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                for (int y = 0; y < 64; ++y) {
                    // Layers 0 to 62 become stone and layer 63 grass, so the ground ends at height
                    // 64. Cells above keep their value-initialised contents.
                    cells[MakeCellIndex(x, y, z)] = BlockCell{0, 0x20, y == 63 ? uint16_t{Grass} : uint16_t{Stone}};
                }
            }
        }
        chunk = std::make_unique<Physics::CPhysicsChunk>(store.data(), snapshot.data(), nullptr,
                                                         Math::VectorInt3{0, 0, 0});
        for (uint32_t cell = 0; cell < kChunkCells; ++cell) {
            chunk->StoreCell(cell, cells[cell]);
        }
        chunk->m_cells.Compact(false);  // as a settled chunk holds them
        chunk->m_state = Physics::kStateLive;
        world.Register({0, 0, 0}, chunk.get());
    }
    std::vector<BlockCell> cells;
    std::vector<uint8_t> store;
    std::vector<uint32_t> snapshot;
    std::unique_ptr<Physics::CPhysicsChunk> chunk;
    Physics::CPhysicalWorld world;
};

void BM_GetBlock(benchmark::State& state)
{
    Store store;
    uint32_t i = 0;
    Physics::BlockRef out;
    for (auto _ : state) {
        // The counter's bits walk x fastest, then y over 0 to 127, then z: i = 2069 gives 5.5,
        // 1.5, 1.5. Half the reads thus fall above the ground, and the pattern repeats after
        // 32768.
        const float position[3] = {static_cast<float>(i & 15) + 0.5f, static_cast<float>((i >> 4) & 127) + 0.5f,
                                   static_cast<float>((i >> 11) & 15) + 0.5f};
        benchmark::DoNotOptimize(store.world.GetBlock(position, out, true));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetBlock);

void BM_SetBlockChecked(benchmark::State& state)
{
    Store store;
    uint32_t i = 0;
    Physics::BlockRef record;
    record.m_blockId = Sand;
    record.m_data = 0x20;
    for (auto _ : state) {
        record.m_position[0] = static_cast<float>(i & 15) + 0.5f;
        // Height moves up after each full layer of 256 writes and stays within 100 to 163, clear
        // of the ground.
        record.m_position[1] = 100.5f + static_cast<float>((i >> 8) & 63);
        record.m_position[2] = static_cast<float>((i >> 4) & 15) + 0.5f;
        benchmark::DoNotOptimize(store.world.SetBlock(1, record, true));
        if ((++i & 4095) == 0) {
            // Updates left in the chunk's queue are popped and dropped, not run, with the clock
            // stopped. Doing so every 4096 writes bounds what can pile up.
            state.PauseTiming();
            Physics::BlockUpdate drained;
            while (store.chunk->m_blockUpdates.TryPop(drained)) {
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetBlockChecked);

void BM_RunBlockUpdates(benchmark::State& state)
{
    Store store;
    uint32_t i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 64; ++n, ++i) {
            const uint32_t lx = i & 15;
            const uint32_t lz = (i >> 4) & 15;
            const uint32_t ly = 100;
            // Bit 8 of the counter flips the block after each pass over the 256 cells of layer
            // 100: stone for i = 0 to 255, then 0 for 256 to 511. A cell is therefore never asked
            // to take the id it was given last.
            store.chunk->QueueBlockUpdate(1, lx, ly, lz, MakeCellIndex(static_cast<int>(lx), static_cast<int>(ly),
                                                                       static_cast<int>(lz)),
                                          (i >> 8) & 1 ? uint16_t{0} : uint16_t{Stone}, 0x20);
        }
        store.chunk->RunBlockUpdates();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_RunBlockUpdates);

void BM_CapsuleStep(benchmark::State& state)
{
    Store store;
    Physics::CSweptCapsule capsule;
    for (auto _ : state) {
        // Declared inside the loop so that each sweep starts from the same values and nothing
        // carries over from the one before.
        Math::Vector4 contact{};
        Math::Vector4 slide{};
        Math::Vector4 normal{};
        float earliest = 1.0f;
        uint8_t step = 0;
        float depth = 0.0f;
        benchmark::DoNotOptimize(store.world.CollideCapsule(capsule, Physics::Vec(8.2f, 64.95f, 8.7f),
                                                            Physics::Vec(0.1f, -0.05f, 0.05f), 1.8f, 0.3f, 4, contact,
                                                            slide, normal, earliest, step, depth));
    }
}
BENCHMARK(BM_CapsuleStep);

}  // namespace
