#pragma once
// The process-wide front of the world's job pool. Every job that world, chunk, particle, avatar and creature code
// hands to other threads goes through one of its submit operations. While a world client queues its first ring of
// chunk work the loader counts the jobs it hands out and not yet finished; the loading screen measures loading by
// that count.
//
// Threads: the submit operations run on the main thread and on job threads; the flags and counters are atomics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/object.h"
#include "world/u_worker.h"

namespace Graphics {
class CGraphicsBuilder;
}

namespace App {

class CGameLoader : public IObject {
public:
    static CGameLoader& Get();

    CGameLoader() = default;
    ~CGameLoader() override = default;
    CGameLoader(const CGameLoader&) = delete;
    CGameLoader& operator=(const CGameLoader&) = delete;

    // The pool's builders and thread records (application start-up).
    void Init() override;
    void Release() override { ReleasePool(); }
    // Stops the pool and answers the previous loading total.
    int32_t ReleasePool();

    // Entering the game layer: the running flag, then the chunk thread and the workers. Leaving: the flag goes,
    // the threads stop, the queues are emptied and every counter is zeroed.
    void EnterGame();
    void LeaveGame();

    // On the dedicated chunk thread.
    std::future<void> SubmitJob(std::function<void()> job);
    // On the chunk thread with its builder; the future carries the job's result.
    template <typename Fn>
    auto SubmitGraphicsJob(Fn job) -> std::future<decltype(job(static_cast<Graphics::CGraphicsBuilder*>(nullptr)))>
    {
        using Result = decltype(job(static_cast<Graphics::CGraphicsBuilder*>(nullptr)));
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        Multiverse::CUWorker::Job wrapped = [promise, job = std::move(job)](Graphics::CGraphicsBuilder* pBuilder) {
            if constexpr (std::is_void_v<Result>) {
                job(pBuilder);
                promise->set_value();
            } else {
                promise->set_value(job(pBuilder));
            }
        };
        m_pool.m_chunkThread.SubmitBuild(Counted(std::move(wrapped)));
        return future;
    }
    // On a worker, by the pool's priority rules (priority 0 to 3); a priority-1 job names the chunk it works around.
    std::future<void> SubmitPriorityJob(int priority, Multiverse::CUWorker::Job job,
                                        std::optional<Math::VectorInt3> chunk = std::nullopt);

    // Wait for a job's end, but only while a game runs: leaving stops the pool and drops what is still queued, so a
    // waiter must not outlast it. True when the job ended.
    bool WaitForJob(const std::future<void>& future) const;

    // The world client's first burst: counting starts with zeroed counters and ends with the total fixed.
    void BeginCounting();
    void EndCounting();
    // A wait of the first burst that is no job (a client's chunk waiting for the host's data) is counted like one
    // while counting: true when it was. Its end is reported once, whether the data came or the wait was given up.
    bool CountWait();
    void EndCountedWait() { m_pending.fetch_sub(1); }
    // (1 - pending / total) x 100; 0 while nothing was counted.
    float LoadingPercent() const;

    std::atomic<uint8_t> m_running{0};
    std::atomic<uint8_t> m_counting{0};
    std::atomic<int32_t> m_pending{0};
    std::atomic<int32_t> m_total{0};
    // Every job and wait counted since counting began, finished or not: the total it ends with. (What is still
    // pending then would leave a total of 0, and so a load that never ends, when every job finished in time.)
    std::atomic<int32_t> m_submitted{0};
    Multiverse::CUWorker m_pool;

private:
    // While counting, the job is wrapped so that its end lowers the pending count. Fn is a std::function.
    template <typename Fn>
    Fn Counted(Fn job)
    {
        if (m_counting.load() == 0) {
            return job;
        }
        m_pending.fetch_add(1);
        m_submitted.fetch_add(1);
        return [this, job = std::move(job)](auto&&... args) {
            job(std::forward<decltype(args)>(args)...);
            m_pending.fetch_sub(1);
        };
    }
};

}  // namespace App
