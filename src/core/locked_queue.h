#pragma once
// A ring behind a reader/writer lock whose pushes wake a consumer. The wake record belongs to the consumer.
// Lock order: the queue's lock, then the wake record's mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "core/ring_queue.h"

struct CWakeRecord {
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

// Lock the record's mutex, signal one waiter, unlock.
inline void NotifyUnderLock(CWakeRecord* pWake)
{
    if (pWake == nullptr) {
        return;
    }
    std::scoped_lock lock(pWake->m_mutex);
    pWake->m_condition.notify_one();
}

template <typename T>
class CLockedQueue {
public:
    explicit CLockedQueue(CWakeRecord* pWake = nullptr) : m_wake(pWake) {}

    void SetWakeRecord(CWakeRecord* pWake) { m_wake = pWake; }

    void Push(T value)
    {
        std::scoped_lock lock(m_lock);
        m_ring.Push(std::move(value));
        m_size.store(m_ring.Count());
        NotifyUnderLock(m_wake);
    }

    // Take the oldest element; false when empty. Taking the last one wakes everyone waiting for the queue to drain.
    bool TryPop(T& out)
    {
        std::scoped_lock lock(m_lock);
        return m_ring.Pop(out) && Taken();
    }

    // Take the oldest element that match accepts (see CRingQueue::PopFirst), under the queue's lock.
    template <typename Fn>
    bool TryPopFirst(Fn&& match, T& out)
    {
        std::scoped_lock lock(m_lock);
        return m_ring.PopFirst(match, out) && Taken();
    }

    // Call fn(oldest element) under the shared lock; false when empty.
    template <typename Fn>
    bool PeekFront(Fn&& fn) const
    {
        std::shared_lock lock(m_lock);
        if (m_ring.IsEmpty()) {
            return false;
        }
        fn(m_ring.Front());
        return true;
    }

    // Call fn on every element, oldest first, under the shared lock.
    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        std::shared_lock lock(m_lock);
        m_ring.ForEach(fn);
    }

    // Read without the queue's lock, so a consumer may test it while holding its wake mutex.
    uint64_t Count() const { return m_size.load(); }

    // Wait on the wake record until the queue holds something or the time is up; true when it holds something.
    template <typename Rep, typename Period>
    bool WaitForItems(std::chrono::duration<Rep, Period> timeout)
    {
        if (m_wake == nullptr) {
            return Count() > 0;
        }
        std::unique_lock lock(m_wake->m_mutex);
        return m_wake->m_condition.wait_for(lock, timeout, [this] { return Count() > 0; });
    }

private:
    // Under m_lock, after an element was taken.
    bool Taken()
    {
        m_size.store(m_ring.Count());
        if (m_ring.IsEmpty() && m_wake != nullptr) {
            std::scoped_lock wakeLock(m_wake->m_mutex);
            m_wake->m_condition.notify_all();
        }
        return true;
    }

    mutable std::shared_mutex m_lock;
    CWakeRecord* m_wake = nullptr;
    CRingQueue<T> m_ring;
    std::atomic<uint64_t> m_size{0};
};
