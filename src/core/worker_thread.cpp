/*
 * Starts detached jobs and waits for their end through a future.
 */
#include "core/worker_thread.h"

#include <thread>
#include <utility>

void StartWorkerThread(CWorkerThread& handle, std::function<void(std::promise<void>)> job)
{
    if (handle.m_running.load() != 0) {
        return;
    }
    std::promise<void> promise;
    // Taken before the promise moves into the thread.
    handle.m_finished = promise.get_future();
    // Set before the thread starts, or the job's loop could find it clear and leave at once.
    handle.m_running.exchange(1);
    std::thread(std::move(job), std::move(promise)).detach();
}

void CWorkerThread::Stop()
{
    m_running.exchange(0);
    if (m_finished.valid()) {
        m_finished.wait();
    }
}
