#pragma once
// The render worker's neutral part: one background thread with a job queue. While no job arrives it wakes every
// 10 ms and releases at most one old object of the deferred-destruction queue, so deferred releases are spread
// out. The job path lets a caller hand GPU work to the worker; the game itself queues none.
// The queue is guarded by m_queueMutex; the thread waits on m_arrival, Stop-side drains broadcast m_drained.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>

#include "core/ring_queue.h"
#include "core/worker_thread.h"

namespace Graphics {

struct GraphicsJob {
    uint8_t m_needsCommandList = 0;
    std::promise<void> m_done;
    std::function<void()> m_function;
};

class CGraphicsWorker {
public:
    static constexpr std::chrono::milliseconds kIdleWait{10};

    CGraphicsWorker() = default;
    virtual ~CGraphicsWorker() = default;
    CGraphicsWorker(const CGraphicsWorker&) = delete;
    CGraphicsWorker& operator=(const CGraphicsWorker&) = delete;

    virtual void Start();
    virtual void Execute(GraphicsJob& job) = 0;
    // Empties the job queue (each dropped job counts as done, so no caller waits for ever), then stops the thread.
    virtual void Stop();

    // Queue a job; the future is ready once it has run.
    std::future<void> Push(std::function<void()> function, bool needsCommandList);
    // Wait up to the time-out for a job; false when none arrived.
    bool PopJob(GraphicsJob& out, std::chrono::milliseconds timeout);
    bool IsRunning() const { return m_thread.IsRunning(); }

protected:
    void ThreadMain(std::promise<void> finished);

    CWorkerThread m_thread;
    std::mutex m_queueMutex;
    std::condition_variable m_arrival;
    std::condition_variable m_drained;
    CRingQueue<GraphicsJob> m_jobs;
};

}  // namespace Graphics
