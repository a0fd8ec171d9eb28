// Throughput of the core services that sit on hot paths: name hashing, the ring queue, MD5 and the generators.
#include <benchmark/benchmark.h>

#include <string>

#include "core/hash_name.h"
#include "core/md5.h"
#include "core/random.h"
#include "core/ring_queue.h"

static void BM_HashName(benchmark::State& state)
{
    const std::string name = "Textures/Blocks/atlas_diffuse.dds";
    for (auto _ : state) {
        // The string is built before the loop, so only the hash of its 33 characters is timed.
        benchmark::DoNotOptimize(HashName(std::string_view(name)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * name.size()));
}
BENCHMARK(BM_HashName);

// Each iteration fills the ring with 64 values and drains it again, so the next starts empty. One
// reported item is therefore a push and its pop together.
static void BM_RingQueuePushPop(benchmark::State& state)
{
    CRingQueue<uint64_t> ring;
    uint64_t out = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < 64; ++i) {
            ring.Push(i);
        }
        while (ring.Pop(out)) {
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_RingQueuePushPop);

static void BM_Md5(benchmark::State& state)
{
    const std::string data(4096, 'x');
    for (auto _ : state) {
        // A fresh hasher for each digest, since Final ends the message; its construction is part
        // of the time. The 4096 bytes make 64 blocks, and MD5's padding adds one more that the
        // byte rate leaves out.
        Util::CMd5 md5;
        md5.Update(data.data(), static_cast<uint32_t>(data.size()));
        md5.Final();
        benchmark::DoNotOptimize(md5.Digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Md5);

static void BM_RandomU64Star(benchmark::State& state)
{
    for (auto _ : state) {
        // One call per iteration, so the reported time is the cost of one number.
        benchmark::DoNotOptimize(Math::RandomU64Star());
    }
}
BENCHMARK(BM_RandomU64Star);
