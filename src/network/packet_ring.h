#pragma once
// A lock-guarded ring of length-prefixed records, {u32 length, body}, through which the chunk handler hands whole
// received chunk messages from the network thread to its worker. A length and its body may lie apart: when the
// body does not fit before the end it starts at 0. Grows by factors of four, never shrinks.

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>

#include "network/packet.h"

namespace Network {

class CPacketRing {
public:
    explicit CPacketRing(uint64_t capacity = 4);

    // Copy one record's body in (written through its Write); answers the body size.
    uint64_t Push(const IPacketObj& packet);
    // Take the oldest record and hand its body to fn under the ring's lock; false when empty.
    template <typename Fn>
    bool Pop(Fn&& fn)
    {
        std::scoped_lock lock(m_lock);
        if (m_read == m_write) {
            return false;
        }
        uint64_t length = 0;
        uint64_t body = 0;
        Locate(m_read, length, body);
        fn(std::span<const uint8_t>(m_storage.get() + body, length));
        m_read = body + length;
        m_used -= length + 4;
        return true;
    }
    void Resize(uint64_t capacity);
    uint64_t Capacity() const { return m_capacity; }

private:
    // The length and body positions of the record at position (the reading rule).
    void Locate(uint64_t position, uint64_t& length, uint64_t& body) const;
    void Grow(uint64_t needed);

    std::shared_mutex m_lock;
    uint64_t m_used = 0;
    uint64_t m_capacity = 0;
    uint64_t m_read = 0;
    uint64_t m_write = 0;
    std::unique_ptr<uint8_t[]> m_storage;
};

}  // namespace Network
