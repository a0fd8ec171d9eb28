#pragma once
// Every long-running thread starts through StartWorkerThread and stops the same way: its owner clears the running
// flag and waits on the future that the thread fulfils as it leaves. Threads are detached; the promise is the only
// end-of-thread signal.

#include <atomic>
#include <functional>
#include <future>

struct CWorkerThread {
    std::atomic<unsigned char> m_running{0};
    std::future<void> m_finished;

    bool IsRunning() const { return m_running.load() != 0; }
    // Ask the thread to leave and wait until it has; a handle that was never started returns at once.
    void Stop();
};

// The job runs its loop while handle.m_running stays set, and sets the promise's value as it leaves.
// A handle whose thread already runs is left alone and the job is discarded.
void StartWorkerThread(CWorkerThread& handle, std::function<void(std::promise<void>)> job);
