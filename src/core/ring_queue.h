#pragma once
// A growable ring. It is full when the slot after the tail is the head, so it holds at most capacity - 1 elements;
// a push into a full ring first doubles it, keeping the elements in order. Not locked: its owner guards it.

#include <cstdint>
#include <memory>
#include <utility>

template <typename T>
class CRingQueue {
public:
    static constexpr uint64_t kInitialCapacity = 4;

    explicit CRingQueue(uint64_t capacity = kInitialCapacity) { Grow(capacity < 2 ? 2 : capacity); }
    CRingQueue(const CRingQueue&) = delete;
    CRingQueue& operator=(const CRingQueue&) = delete;

    bool IsFull() const { return m_capacity == 0 || (m_tail + 1) % m_capacity == m_head; }
    bool IsEmpty() const { return m_count == 0; }
    uint64_t Count() const { return m_count; }
    uint64_t Capacity() const { return m_capacity; }

    void Push(T value)
    {
        if (IsFull()) {
            Grow(m_capacity == 0 ? kInitialCapacity : m_capacity * 2);
        }
        m_items[m_tail] = std::move(value);
        m_tail = (m_tail + 1) % m_capacity;
        ++m_count;
    }

    // Take the oldest element; false when empty. The emptied slot is reset, so shared objects are let go at once.
    bool Pop(T& out)
    {
        if (m_count == 0) {
            return false;
        }
        out = std::move(m_items[m_head]);
        m_items[m_head] = T{};
        m_head = (m_head + 1) % m_capacity;
        --m_count;
        return true;
    }

    const T& Front() const { return m_items[m_head]; }

    // Take the oldest element that match(element) accepts (asked oldest first, each at most once, until one is
    // accepted); the elements after it move up a slot, so the rest keep their order. False when none is accepted.
    template <typename Fn>
    bool PopFirst(Fn&& match, T& out)
    {
        for (uint64_t n = 0, slot = m_head; n < m_count; ++n, slot = (slot + 1) % m_capacity) {
            if (!match(static_cast<const T&>(m_items[slot]))) {
                continue;
            }
            out = std::move(m_items[slot]);
            for (uint64_t from = (slot + 1) % m_capacity; from != m_tail; from = (from + 1) % m_capacity) {
                m_items[slot] = std::move(m_items[from]);
                slot = from;
            }
            m_items[slot] = T{};
            m_tail = slot;
            --m_count;
            return true;
        }
        return false;
    }

    // Move the live elements in order into slots 0, 1, 2 ... of a new array of the given capacity.
    void Grow(uint64_t newCapacity)
    {
        std::unique_ptr<T[]> items(new T[newCapacity]());
        uint64_t moved = 0;
        for (uint64_t slot = m_head; slot != m_tail && moved < newCapacity - 1; slot = (slot + 1) % m_capacity) {
            items[moved++] = std::move(m_items[slot]);
        }
        m_items = std::move(items);
        m_head = 0;
        m_tail = moved;
        m_capacity = newCapacity;
    }

    void Free()
    {
        m_count = m_capacity = m_head = m_tail = 0;
        m_items.reset();
    }

    // Call fn on every live element, oldest first.
    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        for (uint64_t slot = m_head, n = 0; n < m_count; slot = (slot + 1) % m_capacity, ++n) {
            fn(m_items[slot]);
        }
    }

private:
    uint64_t m_count = 0;
    uint64_t m_capacity = 0;
    uint64_t m_head = 0;
    uint64_t m_tail = 0;
    std::unique_ptr<T[]> m_items;
};
