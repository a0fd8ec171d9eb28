// The world runtime: meshing one generated chunk (the face pass and the vertex fill together, in faces per second),
// and a host world streaming around a standing pawn at view distance 8 with the default job pool: the time until
// every chunk of its ring is generated, decorated and meshed, chunks meshed per second per core, and the resident
// memory once streaming has settled.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "blocks/item_list.h"
#include "core/destroy_queue.h"
#include "core/hash_name.h"
#include "graphics/mesh_data.h"
#include "network/vosk_server.h"
#include "world/game_loader.h"
#include "world/physical_world.h"
#include "world/played_world.h"
#include "world/terrain_generator.h"
#include "world/world.h"
#include "world/world_chunk.h"
#include "world/world_gen_noise.h"

namespace {

// A seeded generator and the item list the world reads block types from.
void SetUpGeneration()
{
    static const bool s_ready = [] {
        static Actors::CItemList list;
        list.Init();
        Actors::SetItemList(&list);
        Multiverse::WorldGenerator& generator = Multiverse::GetWorldGenerator();
        generator.m_seed = HashName(std::u16string_view(u"Orrivane"));
        generator.m_noise.Seed(generator.m_seed);
        App::CGameLoader::Get().Init();
        return true;
    }();
    (void)s_ready;
}

// A world folder of its own for each run, so no run reads what the one before it saved.
struct FreshWorldFolder {
    FreshWorldFolder()
    {
        static int s_run = 0;
        path = std::filesystem::temp_directory_path() /
               ("orrivane-runtime-bench-" + std::to_string(::getpid()) + "-" + std::to_string(s_run++));
        std::filesystem::create_directories(path);
        const std::string text = path.string();
        Multiverse::GetPlayedWorld().SetFolder(std::u16string(text.begin(), text.end()));
    }
    ~FreshWorldFolder()
    {
        Multiverse::GetPlayedWorld().SetFolder(u"");
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

class CStandingPawn : public Multiverse::IWorldPawn {
public:
    uint32_t GetObjectId() const override { return 0; }
    bool IsLocal() const override { return true; }
    void ReadPosition(float out[3]) const override
    {
        out[0] = 8.0f;
        out[1] = 80.0f;
        out[2] = 8.0f;
    }
    Physics::ActorBox GetCollisionBox() const override { return {}; }
    void WriteVitalsInputs(float, float) override {}
};

// A host world over its own block store; the network clock is the benchmark's.
struct HostWorld {
    explicit HostWorld(uint32_t viewDistance)
    {
        world.m_blockStore = &store;
        world.m_networkClock = &clock;
        world.m_viewDistance = viewDistance;
        world.m_worldRange = 32;
        world.m_endpoint = &server;
        world.Init();
        world.Start();
    }
    ~HostWorld()
    {
        App::CGameLoader::Get().LeaveGame();
        world.Stop();
        world.Release();
        CDestroyQueue::Get().DrainAll();
    }
    bool AllMeshed(int viewDistance)
    {
        bool all = true;
        // The pawn at (8, 8) centres its grid on chunk (1, 1): the meshed square runs from 1 - v to v.
        for (int x = 1 - viewDistance; x <= viewDistance && all; ++x) {
            for (int z = 1 - viewDistance; z <= viewDistance && all; ++z) {
                all = world.ChunkMap().VisitChunk({x, 0, z}, [](Multiverse::CWorldChunk& chunk) {
                    return chunk.m_physics.m_state.load() == Physics::kStateLive;
                });
            }
        }
        return all;
    }

    Network::CVoskServer server;
    CFrameClock clock;
    Physics::CPhysicalWorld store;
    Multiverse::CWorld world;
};

// Resident memory of this process, from the kernel's count of its pages.
double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0;
    uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

// One generated and decorated chunk built as the solid-mesh job builds it: snapshot, face pass, allocation and fill.
static void BM_MeshGeneratedChunk(benchmark::State& state)
{
    SetUpGeneration();
    FreshWorldFolder folder;
    HostWorld host(2);
    Multiverse::CWorldChunk* chunk =
        host.world.ChunkMap().GetOrCreateChunk({2, 0, -3}, -1, nullptr, Multiverse::CChunkMap::kCreate);
    Multiverse::CTerrainGenerator::GenerateTerrain(chunk->m_physics, nullptr, Multiverse::CTerrainGenerator::kWorldNoise);
    chunk->m_physics.m_state.store(Physics::kStateGenerated);
    Multiverse::CTerrainGenerator::Decorate(chunk->m_physics, nullptr);
    uint64_t faces = 0;
    uint8_t buffer = 0;
    for (auto _ : state) {
        chunk->BuildSolidMesh(nullptr, buffer);
        buffer ^= 1;
        state.PauseTiming();
        CDestroyQueue::Get().DrainAll();
        state.ResumeTiming();
        faces += chunk->SolidMesh(buffer ^ 1)->m_vertexCount / 4;
    }
    state.counters["faces_per_second"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
    state.counters["chunks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces"] = static_cast<double>(faces) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_MeshGeneratedChunk)->Unit(benchmark::kMicrosecond);

// From the pawn's registration until the 16 x 16 chunks around it are meshed (26 x 26 generated, 22 x 22 decorated
// on the way), with the pool the machine gets; then streaming settles and the resident memory is read.
static void BM_FillViewDistance8(benchmark::State& state)
{
    SetUpGeneration();
    constexpr int kView = 8;
    double seconds = 0.0;
    double resident = 0.0;
    uint32_t workers = 0;
    uint64_t chunks = 0;
    uint64_t meshBytes = 0;
    for (auto _ : state) {
        FreshWorldFolder folder;
        HostWorld host(kView);
        App::CGameLoader::Get().EnterGame();
        workers = App::CGameLoader::Get().m_pool.m_threadCount;
        const auto start = std::chrono::steady_clock::now();
        host.world.RegisterWorldClient(std::make_shared<CStandingPawn>());
        while (!host.AllMeshed(kView)) {
            host.clock.m_delta = 0.0001f;
            host.world.NetworkTick();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Settled: the pool has nothing left and a few more passes change nothing.
        while (App::CGameLoader::Get().m_pool.Pending(0) + App::CGameLoader::Get().m_pool.Pending(1) +
                   App::CGameLoader::Get().m_pool.Pending(2) !=
               0) {
            host.world.NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int pass = 0; pass < 100; ++pass) {
            host.world.NetworkTick();
        }
        resident = ResidentMiB();
        chunks = host.world.ChunkMap().ChunkCount();
        meshBytes = 0;
        host.world.ChunkMap().ForEachChunk([&](Multiverse::CWorldChunk& chunk) {
            for (uint8_t buffer = 0; buffer < 2; ++buffer) {
                for (const Graphics::CMeshData* pMesh : {chunk.SolidMesh(buffer), chunk.LiquidMesh(buffer)}) {
                    if (pMesh != nullptr && pMesh->m_block != nullptr) {
                        meshBytes += pMesh->m_vertexBytes + pMesh->m_indexBytes;
                    }
                }
            }
        });
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["seconds_to_fill"] = seconds / runs;
    state.counters["chunks_meshed_per_second_per_core"] =
        (2.0 * kView) * (2.0 * kView) / (seconds / runs) / std::max<uint32_t>(workers, 1);
    state.counters["workers"] = workers;
    state.counters["resident_MiB"] = resident;
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["cpu_mesh_MiB"] = static_cast<double>(meshBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FillViewDistance8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
