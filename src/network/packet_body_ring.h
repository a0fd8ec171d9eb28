#pragma once
// A growable ring of message bodies. Each block is a 17-byte header {u8 mark, u64 owner address, u64 body size}
// followed by the body; the owner is the body pointer that points at the block's body, and the ring re-points it
// whenever it moves the block. Blocks never straddle the end: a block that does not fit there wraps to 0, and the
// skipped tail is zeroed with 255 at the wrap point. Not locked: its owner guards it.

#include <cstdint>
#include <memory>
#include <span>

namespace Network {

class CPacketBodyRing {
public:
    static constexpr uint64_t kBlockHeaderSize = 17;

    explicit CPacketBodyRing(uint64_t capacity);

    // Reserve a block for body size bytes and point *pOwner at its body. A null owner does nothing.
    void Allocate(uint8_t** pOwner, uint64_t bodySize);
    // Remove the oldest block and hand its body to fn (valid until the next Allocate); false when empty.
    template <typename Fn>
    bool PopOldest(Fn&& fn)
    {
        std::span<uint8_t> body;
        if (!TakeOldest(body)) {
            return false;
        }
        fn(body);
        return true;
    }
    // Remove the newest block, whose body size the caller gives.
    void PopNewest(uint64_t bodySize);
    void Resize(uint64_t capacity);
    void Release();
    // Drop every block and start again at 0.
    void Clear();

    uint64_t Used() const { return m_used; }
    uint64_t Capacity() const { return m_capacity; }
    uint64_t ReadPosition() const { return m_read; }
    uint64_t WritePosition() const { return m_write; }

private:
    bool TakeOldest(std::span<uint8_t>& body);
    // A position where no block starts: the tail is too short for a header, or it was zeroed by a wrap.
    bool IsWrapPoint(uint64_t position) const;
    void Place(uint8_t** pOwner, uint64_t bodySize);
    void Grow(uint64_t blockSize);

    uint64_t m_used = 0;
    uint64_t m_capacity = 0;
    uint64_t m_read = 0;
    uint64_t m_write = 0;
    std::unique_ptr<uint8_t[]> m_storage;  // capacity + 1 bytes; the last is the 255 end marker
};

}  // namespace Network
