/*
 * Checks how CUWorker orders and releases its jobs, and how CGameLoader counts a burst of them as
 * loading progress. Where the order matters, the tests start no threads and act as the worker:
 * Submit queues a job, TryPop takes it and marks it running, and FinishJob with the same priority
 * and chunk lets others start. The threaded pool tests queue their jobs between Init and
 * StartThreads, then wait on the futures before StopThreads. The loader tests share one
 * CGameLoader, so each calls LeaveGame before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "world/game_loader.h"
#include "world/u_worker.h"

namespace {

using Multiverse::CUWorker;

// Polls about once a millisecond for ten seconds at most, so a job that is not served fails the
// test instead of hanging the run. The condition is tried before the clock.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A pool whose workers are the test itself: each step pops (or fails to pop) one job and may finish it.
struct SchedulerStep {
    enum Kind { kSubmit, kPop, kFinish } kind;
    int priority;
    bool expectPop;  // for kPop
};

TEST(JobPool, ScheduleRunsOnePhaseAtATimeAndLowerNumbersFirst)
{
    using S = SchedulerStep;
    // In the first case the priority 2 job is refused while the priority 0 job waits and again
    // while it runs; only finishing 0 opens 2. In the second, a running 3 keeps 2 waiting, and the
    // waiting 2 in turn keeps the other 3 from starting, so the mesh job goes next.
    const struct {
        const char* name;
        std::vector<SchedulerStep> steps;
    } cases[] = {
        {"waiting generation holds back meshing",
         {{S::kSubmit, 0}, {S::kSubmit, 2}, {S::kPop, 2, false}, {S::kPop, 0, true}, {S::kPop, 2, false},
          {S::kFinish, 0}, {S::kPop, 2, true}}},
        {"a running simulation job holds back a new mesh job, which then goes first",
         {{S::kSubmit, 3}, {S::kSubmit, 3}, {S::kPop, 3, true}, {S::kSubmit, 2}, {S::kPop, 2, false},
          {S::kPop, 3, false}, {S::kFinish, 3}, {S::kPop, 3, false}, {S::kPop, 2, true}}},
        {"jobs of one priority run side by side",
         {{S::kSubmit, 2}, {S::kSubmit, 2}, {S::kPop, 2, true}, {S::kPop, 2, true}}},
        {"an empty queue gives nothing", {{S::kPop, 1, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUWorker pool;
        for (const SchedulerStep& step : c.steps) {
            switch (step.kind) {
            case S::kSubmit:
                (void)pool.Submit(step.priority, [](Graphics::CGraphicsBuilder*) {});
                break;
            case S::kPop: {
                CUWorker::PoolJob job;
                EXPECT_EQ(pool.TryPop(step.priority, job), step.expectPop) << "priority " << step.priority;
                break;
            }
            case S::kFinish:
                pool.FinishJob(step.priority);
                break;
            }
        }
    }
}

// Decoration and linking write into the chunk columns around their own: jobs whose 3 x 3 columns part run side by
// side, those whose columns meet wait and then start in the order they were submitted.
TEST(JobPool, DecorationRunsSideBySideOnlyWhereTheColumnsAroundItsChunksPart)
{
    CUWorker pool;
    using Chunk = std::optional<Math::VectorInt3>;
    // A chunk writes one column to each side, so x 0 covers -1 to 1, x 1 covers 0 to 2 and x 3
    // covers 2 to 4: 0 and 3 part, but 1 meets both.
    for (const Chunk& chunk : {Chunk{{0, 0, 0}}, Chunk{{1, 0, 0}}, Chunk{{3, 0, 0}}, Chunk{{6, 0, 6}}}) {
        (void)pool.Submit(1, [](Graphics::CGraphicsBuilder*) {}, chunk);
    }
    const auto pop = [&]() -> Chunk {
        CUWorker::PoolJob job;
        if (!pool.TryPop(1, job)) {
            return std::nullopt;
        }
        EXPECT_TRUE(job.m_chunk.has_value());
        return job.m_chunk;
    };
    EXPECT_EQ(pop(), (Chunk{{0, 0, 0}}));
    // (1,0) meets the running (0,0); (3,0) parts from it but meets (1,0), submitted before it.
    EXPECT_EQ(pop(), (Chunk{{6, 0, 6}}));
    // Chunk 1 still meets the running 0, and 3 has to wait behind 1 although it meets nothing that
    // runs.
    EXPECT_EQ(pop(), std::nullopt);
    pool.FinishJob(1, Chunk{{0, 0, 0}});
    EXPECT_EQ(pop(), (Chunk{{1, 0, 0}}));
    EXPECT_EQ(pop(), std::nullopt);
    pool.FinishJob(1, Chunk{{1, 0, 0}});
    EXPECT_EQ(pop(), (Chunk{{3, 0, 0}}));

    // A job that names no chunk meets every other.
    (void)pool.Submit(1, [](Graphics::CGraphicsBuilder*) {});
    CUWorker::PoolJob unnamed;
    // Chunks 3 and 6 are still running, so the unnamed job has to wait until both have finished.
    EXPECT_FALSE(pool.TryPop(1, unnamed));
    pool.FinishJob(1, Chunk{{3, 0, 0}});
    pool.FinishJob(1, Chunk{{6, 0, 6}});
    EXPECT_TRUE(pool.TryPop(1, unnamed));
    (void)pool.Submit(1, [](Graphics::CGraphicsBuilder*) {}, Chunk{{20, 0, 20}});
    // The rule holds the other way too: the running unnamed job keeps back even a chunk far from
    // the others.
    EXPECT_EQ(pop(), std::nullopt);
}

TEST(JobPool, DecorationJobsWhoseColumnsMeetNeverRunAtOnceOnTheWorkers)
{
    const struct {
        uint32_t hardware;
        bool named;  // each job names its chunk, on a 6 x 4 grid
    } cases[] = {{8, false}, {2, false}, {8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hardware << (c.named ? " named" : " unnamed"));
        CUWorker pool;
        // Set before Init, which takes the thread count from it, so the result does not depend on
        // the machine: 8 gives four workers, 2 gives one.
        pool.m_hardwareThreads = c.hardware;
        pool.Init();
        EXPECT_EQ(pool.m_threadCount, c.hardware == 8 ? 4 : 1);
        std::mutex lock;
        std::vector<Math::VectorInt3> running;
        // Both counters are plain ints: the jobs change them under the lock, and the test reads
        // them after StopThreads.
        int meetings = 0;
        int ran = 0;
        std::vector<std::future<void>> futures;
        for (int i = 0; i < 24; ++i) {
            const Math::VectorInt3 key{i % 6, 0, i / 6};
            futures.push_back(pool.Submit(
                1,
                [&, key](Graphics::CGraphicsBuilder*) {
                    {
                        std::scoped_lock hold(lock);
                        for (const Math::VectorInt3& other : running) {
                            // Named jobs meet when their chunks are at most two apart on both
                            // axes: x 0 and x 2 share column 1, x 0 and x 3 share none. Unnamed
                            // jobs may not overlap at all, so there each job already running
                            // counts.
                            meetings += !c.named || (std::abs(other.x - key.x) <= 2 && std::abs(other.z - key.z) <= 2);
                        }
                        running.push_back(key);
                    }
                    // Sleeping without the lock keeps the job listed while other workers start
                    // theirs, so a forbidden overlap has time to show.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    std::scoped_lock hold(lock);
                    running.erase(std::find(running.begin(), running.end(), key));
                    ++ran;
                },
                c.named ? std::optional<Math::VectorInt3>(key) : std::nullopt));
        }
        pool.StartThreads();
        for (auto& future : futures) {
            future.wait();
        }
        pool.StopThreads();
        EXPECT_EQ(ran, 24);
        EXPECT_EQ(meetings, 0);
        pool.Release();
    }
}

TEST(JobPool, QueuedJobsAreDroppedUnrunAndTheirWaitersWake)
{
    CUWorker pool;
    pool.Init();
    std::atomic<int> ran{0};
    std::future<void> pooled = pool.Submit(2, [&](Graphics::CGraphicsBuilder*) { ++ran; });
    std::future<void> onChunkThread = pool.m_chunkThread.Submit([&] { ++ran; });
    pool.Release();
    EXPECT_EQ(pooled.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(onChunkThread.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(ran.load(), 0);
}

TEST(JobPool, ChunkThreadRunsBothKindsOfJobInOrder)
{
    CUWorker pool;
    pool.Init();
    std::vector<int> order;
    std::mutex lock;
    (void)pool.m_chunkThread.Submit([&] {
        std::scoped_lock guard(lock);
        order.push_back(1);
    });
    std::future<void> last = pool.m_chunkThread.SubmitBuild([&](Graphics::CGraphicsBuilder* pBuilder) {
        std::scoped_lock guard(lock);
        // The value tells the order and the argument at once: -2 would mean that a builder was
        // passed.
        order.push_back(pBuilder == nullptr ? 2 : -2);
    });
    pool.StartThreads();
    last.wait();
    pool.StopThreads();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(GameLoader, CountsOnlyTheBurstAndMeasuresItsProgress)
{
    App::CGameLoader& loader = App::CGameLoader::Get();
    loader.LeaveGame();
    // With nothing counted the percentage is 0, not a division by zero.
    EXPECT_EQ(loader.LoadingPercent(), 0.0f);

    (void)loader.SubmitPriorityJob(0, [](Graphics::CGraphicsBuilder*) {});  // before counting: not counted
    loader.BeginCounting();
    for (int i = 0; i < 40; ++i) {
        (void)loader.SubmitPriorityJob(0, [](Graphics::CGraphicsBuilder*) {});
    }
    loader.EndCounting();
    EXPECT_EQ(loader.m_total.load(), 40);
    EXPECT_EQ(loader.LoadingPercent(), 0.0f);

    // Run the uncounted job and ten counted ones by hand, as a worker would.
    for (int i = 0; i < 11; ++i) {
        CUWorker::PoolJob job;
        ASSERT_TRUE(loader.m_pool.TryPop(0, job));
        job.m_function(nullptr);
        loader.m_pool.FinishJob(0);
    }
    // Of the eleven jobs run, one was not counted: 40 - 10 leaves 30, and 10 of 40 is 25 percent.
    EXPECT_EQ(loader.m_pending.load(), 30);
    EXPECT_FLOAT_EQ(loader.LoadingPercent(), 25.0f);
    loader.LeaveGame();
    EXPECT_EQ(loader.m_total.load(), 0);
    EXPECT_EQ(loader.m_pool.Queued(0), 0u);
}

TEST(GameLoader, AJobFinishedBeforeTheTotalIsFixedStillCountsTowardsIt)
{
    App::CGameLoader& loader = App::CGameLoader::Get();
    loader.LeaveGame();
    loader.BeginCounting();
    for (int i = 0; i < 4; ++i) {
        (void)loader.SubmitPriorityJob(0, [](Graphics::CGraphicsBuilder*) {});
    }
    EXPECT_TRUE(loader.CountWait());
    // Every job and the wait end while the burst is still being submitted.
    for (int i = 0; i < 4; ++i) {
        CUWorker::PoolJob job;
        ASSERT_TRUE(loader.m_pool.TryPop(0, job));
        job.m_function(nullptr);
        loader.m_pool.FinishJob(0);
    }
    loader.EndCountedWait();
    loader.EndCounting();
    // Four jobs and one counted wait make 5. A total taken from what is still pending at
    // EndCounting would be 0 here.
    EXPECT_EQ(loader.m_total.load(), 5);
    EXPECT_FLOAT_EQ(loader.LoadingPercent(), 100.0f);
    loader.LeaveGame();
}

TEST(GameLoader, GraphicsJobHandsBackItsResult)
{
    App::CGameLoader& loader = App::CGameLoader::Get();
    loader.EnterGame();
    std::future<int> answer = loader.SubmitGraphicsJob([](Graphics::CGraphicsBuilder*) { return 42; });
    ASSERT_TRUE(WaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), 42);
    loader.LeaveGame();
}

}  // namespace
