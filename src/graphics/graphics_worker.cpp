/*
 * Runs queued jobs on one background thread and releases retired objects between them. Push queues
 * a job under the mutex and wakes the thread; ThreadMain takes it through PopJob and passes it to
 * the derived class's Execute, which has to fulfil m_done, since the loop does not.
 */
#include "graphics/graphics_worker.h"

#include <utility>

#include "core/destroy_queue.h"

namespace Graphics {

void CGraphicsWorker::Start()
{
    StartWorkerThread(m_thread, [this](std::promise<void> finished) { ThreadMain(std::move(finished)); });
}

std::future<void> CGraphicsWorker::Push(std::function<void()> function, bool needsCommandList)
{
    GraphicsJob job;
    job.m_needsCommandList = needsCommandList ? 1 : 0;
    job.m_function = std::move(function);
    // Taken before the move below, because the promise travels into the queue with the job.
    std::future<void> done = job.m_done.get_future();
    {
        std::scoped_lock lock(m_queueMutex);
        m_jobs.Push(std::move(job));
    }
    m_arrival.notify_one();
    return done;
}

bool CGraphicsWorker::PopJob(GraphicsJob& out, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_queueMutex);
    // A fixed deadline keeps spurious wake-ups from stretching the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_jobs.IsEmpty()) {
        if (m_arrival.wait_until(lock, deadline) == std::cv_status::timeout && m_jobs.IsEmpty()) {
            return false;
        }
    }
    m_jobs.Pop(out);
    if (m_jobs.IsEmpty()) {
        m_drained.notify_all();
    }
    return true;
}

void CGraphicsWorker::ThreadMain(std::promise<void> finished)
{
    while (m_thread.IsRunning()) {
        GraphicsJob job;
        if (PopJob(job, kIdleWait)) {
            Execute(job);
        }
        // Also between jobs: a steady stream of them must not keep retired objects from being freed.
        CDestroyQueue::Get().ReleaseAged();
    }
    finished.set_value();
}

void CGraphicsWorker::Stop()
{
    {
        std::scoped_lock lock(m_queueMutex);
        GraphicsJob job;
        while (m_jobs.Pop(job)) {
            // Releases the caller waiting on this job, whose function will not run.
            job.m_done.set_value();
        }
        m_drained.notify_all();
    }
    if (m_thread.IsRunning()) {
        m_thread.Stop();
    }
}

}  // namespace Graphics
