#pragma once
// The handle of one asynchronous result, polled once per frame by the main thread without blocking.

#include <atomic>
#include <chrono>
#include <future>
#include <utility>

template <typename T>
class CAsyncTask {
public:
    static constexpr int kPending = 0;
    static constexpr int kJustReady = 1;
    static constexpr int kWasReady = 2;

    CAsyncTask() = default;
    explicit CAsyncTask(std::future<T> future) : m_future(std::move(future)) {}

    void Assign(std::future<T> future)
    {
        Reset();
        m_future = std::move(future);
    }

    // 1 when the result has just become ready (take it now), 2 when it was ready before, 0 while pending.
    int Poll()
    {
        if (m_done.load() == 0 && m_future.valid()) {
            if (m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                m_done.store(1);
                return kJustReady;
            }
        }
        return m_done.load() != 0 ? kWasReady : kPending;
    }

    // Only after Poll answered 1.
    T Take() { return m_future.get(); }

    void Reset()
    {
        m_done.store(0);
        if (m_future.valid()) {
            std::future<T> dropped = std::move(m_future);
        }
    }

    std::atomic<unsigned char> m_done{0};
    std::future<T> m_future;
};
