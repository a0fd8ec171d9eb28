/*
 * Stores message bodies in one circular buffer, oldest at m_read and newest ending at m_write.
 * Allocate places a block, wrapping to 0 or growing when the end is reached; TakeOldest and
 * PopNewest remove from either end by moving positions, without copying. Because Resize writes
 * through the owner addresses kept in the headers, an owner pointer must stay alive at the same
 * address while its block is in the ring.
 */
#include "network/packet_body_ring.h"

#include <cstring>

#include "network/wire_bytes.h"

namespace Network {

namespace {

constexpr uint8_t kWrapMark = 255;

// The field starts at offset 1 and so is unaligned, hence the byte-wise helper.
uint64_t OwnerField(const uint8_t* header) { return GetU64(header + 1); }

}  // namespace

CPacketBodyRing::CPacketBodyRing(uint64_t capacity) { Resize(capacity); }

bool CPacketBodyRing::IsWrapPoint(uint64_t position) const
{
    // The length test comes first so that the header is not read past the end of the storage.
    return position + kBlockHeaderSize > m_capacity || OwnerField(m_storage.get() + position) == 0 ||
           m_storage[position] == kWrapMark;
}

void CPacketBodyRing::Allocate(uint8_t** pOwner, uint64_t bodySize)
{
    if (pOwner == nullptr) {
        return;
    }
    const uint64_t block = kBlockHeaderSize + bodySize;
    if (m_write < m_read) {
        // Wrapped: the free space is the gap up to m_read. Filling it exactly would make m_write
        // equal m_read, which must mean empty, so equality grows too.
        if (m_write + block >= m_read) {
            Grow(block);
        }
    } else if (m_write + block >= m_capacity) {
        if (block < m_read) {
            // Example: capacity 100, m_read 60, m_write 80, body 10. The block of 27 would end at
            // 107, so bytes 80 to 100 are zeroed, 80 gets the mark and the block goes to 0.
            // Zeroing the end marker at 100 as well records for PopNewest that a wrap happened.
            std::memset(m_storage.get() + m_write, 0, m_capacity + 1 - m_write);
            m_storage[m_write] = kWrapMark;
            m_write = 0;
        } else {
            Grow(block);
        }
    }
    Place(pOwner, bodySize);
}

void CPacketBodyRing::Place(uint8_t** pOwner, uint64_t bodySize)
{
    uint8_t* header = m_storage.get() + m_write;
    header[0] = 0;
    PutU64(header + 1, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pOwner)));
    PutU64(header + 9, bodySize);
    *pOwner = header + kBlockHeaderSize;
    m_write += kBlockHeaderSize + bodySize;
    m_used += kBlockHeaderSize + bodySize;
}

void CPacketBodyRing::Grow(uint64_t blockSize)
{
    // Starting from at least 2 matters after Release, since doubling 0 would never end. With
    // capacity 64, 40 used and a block of 117, 128 is too small for 157, so 256 is taken.
    uint64_t capacity = m_capacity < 2 ? 2 : m_capacity * 2;
    while (capacity <= m_used + blockSize) {
        capacity *= 2;
    }
    Resize(capacity);
}

void CPacketBodyRing::Resize(uint64_t capacity)
{
    std::unique_ptr<uint8_t[]> storage(new uint8_t[capacity + 1]());
    storage[capacity] = kWrapMark;
    uint64_t copied = 0;
    uint64_t position = m_read;
    // Copies the blocks oldest first to the front, closing any skipped tail, and re-points each
    // owner. The new capacity must hold m_used bytes, which Grow ensures.
    while (copied < m_used) {
        if (IsWrapPoint(position)) {
            position = 0;
        }
        const uint8_t* header = m_storage.get() + position;
        const uint64_t block = kBlockHeaderSize + GetU64(header + 9);
        std::memcpy(storage.get() + copied, header, block);
        auto** pOwner = reinterpret_cast<uint8_t**>(static_cast<uintptr_t>(OwnerField(header)));
        *pOwner = storage.get() + copied + kBlockHeaderSize;
        copied += block;
        position += block;
    }
    m_storage = std::move(storage);
    m_capacity = capacity;
    m_read = 0;
    m_write = copied;
}

bool CPacketBodyRing::TakeOldest(std::span<uint8_t>& body)
{
    if (m_used == 0) {
        return false;
    }
    uint64_t position = m_read;
    if (IsWrapPoint(position)) {
        position = 0;
    }
    uint8_t* header = m_storage.get() + position;
    const uint64_t size = GetU64(header + 9);
    body = std::span<uint8_t>(header + kBlockHeaderSize, size);
    // The bytes stay where they are and the owner pointer is not changed; only the position and
    // the count move on.
    m_read = position + kBlockHeaderSize + size;
    m_used -= kBlockHeaderSize + size;
    return true;
}

void CPacketBodyRing::PopNewest(uint64_t bodySize)
{
    const uint64_t block = kBlockHeaderSize + bodySize;
    if (m_used < block || m_write < block) {
        return;
    }
    m_write -= block;
    m_used -= block;
    if (m_write == 0 && m_storage[m_capacity] != kWrapMark) {
        // The block lay at 0 after a wrap: the next one goes back to where the wrap began.
        uint64_t position = m_capacity;
        // The tail was zeroed, so the first 255 met going backwards is the wrap mark. In the
        // example above the scan stops at position 81 and m_write returns to 80.
        while (position > 0 && m_storage[position - 1] != kWrapMark) {
            --position;
        }
        if (position > 0) {
            m_write = position - 1;
            m_storage[m_write] = 0;
        }
        m_storage[m_capacity] = kWrapMark;
    }
}

void CPacketBodyRing::Release()
{
    m_storage.reset();
    // Capacity 0 makes the next Allocate grow a new buffer.
    m_used = m_capacity = m_read = m_write = 0;
}

void CPacketBodyRing::Clear()
{
    m_used = m_read = m_write = 0;
    if (m_storage) {
        std::memset(m_storage.get(), 0, m_capacity);
        // Restored so that PopNewest does not take an earlier wrap for a current one.
        m_storage[m_capacity] = kWrapMark;
    }
}

}  // namespace Network
