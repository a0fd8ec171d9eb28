#pragma once
// The world's job pool: a few worker threads that generate, decorate, mesh and simulate chunks, and one dedicated
// chunk thread that decodes received chunks, releases chunks and builds GPU objects. Each thread owns its own
// graphics builder, so meshes are made and uploaded off the main thread.
//
// The four priorities are the phases of a chunk's life (0 generate or load, 1 link and decorate, 2 mesh,
// 3 simulate): a job of priority n starts only when no job of a lower number is waiting or running and no job of
// another priority is running. Priority 1 (decoration and linking) writes into the chunk columns around its own:
// two such jobs run side by side only when those 3 x 3 columns part, and jobs whose columns meet start in the order
// they were submitted. A priority-1 job that names no chunk meets every other.
//
// Threads and locks: Submit runs on any thread; the workers take jobs under the scheduler mutex, which is taken
// before a queue's own lock. Pending counts rise under the scheduler mutex and fall after a job without it. A
// thread's builder is used by that thread alone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/locked_queue.h"
#include "core/math_types.h"
#include "core/object.h"
#include "core/worker_thread.h"

namespace Graphics {
class CGraphicsBuilder;
}

namespace Multiverse {

class CUWorker : public IObject {
public:
    using Job = std::function<void(Graphics::CGraphicsBuilder*)>;

    static constexpr int kPriorityCount = 4;
    static constexpr uint8_t kDefaultThreadCount = 4;
    static constexpr auto kIdleSleep = std::chrono::milliseconds(5);
    static constexpr int kReachingPriority = 1;
    // How many waiting priority-1 jobs a worker looks at for one whose columns are free.
    static constexpr int kReachLookahead = 64;

    // A job with the promise its future waits on. A job dropped unrun breaks its promise, so a waiter wakes.
    struct PoolJob {
        std::promise<void> m_promise;
        Job m_function;
        std::optional<Math::VectorInt3> m_chunk;  // the chunk a priority-1 job works around
    };

    class CThread {
    public:
        void Run(std::promise<void> finished);

        uint32_t m_index = 0;
        CWorkerThread m_handle;
        Graphics::CGraphicsBuilder* m_builder = nullptr;
        CUWorker* m_owner = nullptr;
    };

    class CChunkThread {
    public:
        struct ChunkJob {
            std::promise<void> m_promise;
            std::function<void()> m_plain;
            Job m_build;
        };

        CChunkThread() : m_ring(&m_wake) {}

        std::future<void> Submit(std::function<void()> job);
        std::future<void> SubmitBuild(Job job);
        void Run(std::promise<void> finished);
        // Drop every waiting job unrun.
        void Clear();

        CWorkerThread m_handle;
        Graphics::CGraphicsBuilder* m_builder = nullptr;

    private:
        std::future<void> Push(ChunkJob job);

        CWakeRecord m_wake;
        CLockedQueue<ChunkJob> m_ring;
    };

    CUWorker();
    ~CUWorker() override;
    CUWorker(const CUWorker&) = delete;
    CUWorker& operator=(const CUWorker&) = delete;

    // The builders (when a graphics backend runs; headless, jobs get none) and the thread records; the thread count
    // falls to half the hardware threads (1 to 4).
    void Init() override;
    // Stops whatever runs, drops the waiting jobs, releases the builders and frees the thread records.
    void Release() override;

    std::future<void> Submit(int priority, Job job, std::optional<Math::VectorInt3> chunk = std::nullopt);
    // Entering a game: the chunk thread, then every worker. Leaving: the workers, then the chunk thread; the
    // waiting jobs are dropped and the pending counts zeroed.
    void StartThreads();
    void StopThreads();

    // Take the next job of that priority when the scheduling rule allows it (a worker's step, under the mutex).
    bool TryPop(int priority, PoolJob& out);
    // After the job (without the mutex); a priority-1 job gives its chunk with it.
    void FinishJob(int priority, const std::optional<Math::VectorInt3>& chunk = std::nullopt);
    uint32_t Pending(int priority) const { return m_pending[priority].load(); }
    uint64_t Queued(int priority) const { return m_queues[priority].Count(); }

    uint8_t m_threadCount = kDefaultThreadCount;
    uint32_t m_hardwareThreads = 0;  // 0: ask the system (tests set it)
    CChunkThread m_chunkThread;
    std::mutex m_schedulerMutex;
    std::atomic<uint32_t> m_pending[kPriorityCount] = {};
    CWakeRecord m_queueWake[kPriorityCount];
    CLockedQueue<PoolJob> m_queues[kPriorityCount];
    std::vector<std::optional<Math::VectorInt3>> m_reaching;  // the running priority-1 jobs' chunks; under the mutex
    std::unique_ptr<CThread[]> m_threads;
    uint32_t m_threadRecords = 0;

private:
    static Graphics::CGraphicsBuilder* NewBuilder();
    void DropQueued();
    void StopWorkers();
};

}  // namespace Multiverse
