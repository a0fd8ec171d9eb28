/*
 * Stores records in a circular buffer whose writer and reader share one placement rule: Push must
 * put a length and a body exactly where Locate will look, because no wrap marker is stored. m_read
 * equal to m_write means empty, so a write that would catch up with the reader grows the storage
 * instead. Grow picks the size and Resize repacks the records from position 0.
 */
#include "network/packet_ring.h"

#include <cstring>
#include <mutex>

#include "network/wire_bytes.h"

namespace Network {

CPacketRing::CPacketRing(uint64_t capacity) { Resize(capacity); }

// With capacity 64, a length at 60 moves to 0 because 60 + 4 reaches the end; a length of 10
// stored at 50 has its body at 54, and 54 + 10 = 64 moves that body to 0.
void CPacketRing::Locate(uint64_t position, uint64_t& length, uint64_t& body) const
{
    if (position + 4 >= m_capacity) {
        position = 0;
    }
    length = GetU32(m_storage.get() + position);
    body = position + 4;
    if (body + length >= m_capacity) {
        body = 0;
    }
}

uint64_t CPacketRing::Push(const IPacketObj& packet)
{
    std::scoped_lock lock(m_lock);
    const uint64_t size = packet.GetSize();
    // Room for the length, then for the body, each placed by the same rule the reader follows.
    if (m_write >= m_read) {
        if (m_write + 4 >= m_capacity) {
            if (size + 4 < m_read) {
                m_write = 0;
            } else {
                Grow(size + 4);
            }
        }
    }
    if (m_write < m_read && m_write + size + 4 >= m_read) {
        Grow(size + 4);
    }
    if (m_write + 4 >= m_capacity) {
        m_write = 0;  // the reader finds a length that would touch the end at 0
    }
    PutU32(m_storage.get() + m_write, static_cast<uint32_t>(size));
    m_write += 4;
    // Counted before the body is placed, so that a Grow for the body carries this length over.
    m_used += 4;
    if (m_write >= m_read && m_write + size >= m_capacity) {
        if (size < m_read) {
            m_write = 0;
        } else {
            Grow(size);
        }
    }
    if (m_write < m_read && m_write + size >= m_read) {
        Grow(size);
    }
    if (m_write + size >= m_capacity) {
        m_write = 0;
    }
    if (size != 0) {
        packet.Write(m_storage.get() + m_write);
    }
    m_write += size;
    m_used += size;
    return size;
}

void CPacketRing::Grow(uint64_t needed)
{
    uint64_t capacity = m_capacity * 4;
    // At capacity 4 with nothing stored, a 10-byte body needs 14: 16 is below 14 + 8 = 22, so the
    // size becomes 64.
    while (capacity < m_used + needed + 8) {
        capacity *= 4;
    }
    Resize(capacity);
}

void CPacketRing::Resize(uint64_t capacity)
{
    std::unique_ptr<uint8_t[]> storage(new uint8_t[capacity]());
    uint64_t copied = 0;
    uint64_t position = m_read;
    uint64_t left = m_used;
    while (left > 0) {
        if (position + 4 >= m_capacity) {
            position = 0;
        }
        const uint32_t length = GetU32(m_storage.get() + position);
        PutU32(storage.get() + copied, length);
        copied += 4;
        left -= 4;
        if (left == 0) {
            break;  // a length whose body is being written
        }
        uint64_t body = position + 4;
        if (body + length >= m_capacity) {
            body = 0;
        }
        std::memcpy(storage.get() + copied, m_storage.get() + body, length);
        copied += length;
        left -= length;
        position = body + length;
    }
    // The loop wraps by the old capacity, so the members change only after the copy.
    m_storage = std::move(storage);
    m_capacity = capacity;
    m_read = 0;
    m_write = copied;
}

}  // namespace Network
