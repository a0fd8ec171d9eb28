#pragma once
// Records of chunks and blocks: chunk requests and data, strikes, breaks, placements, groups, fluids and source
// blocks. Cell positions are three f32 inside the cell; chunk keys are three i32.

#include <cstdint>
#include <span>

#include "core/math_types.h"
#include "network/packet.h"

namespace Multiverse {

// Message 15: chunks a client's world wants, 8 + 14n bytes.
struct ChunkRequestPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 8;
    static constexpr uint64_t kEntrySize = 14;  // u8 send flag, u8 stage, i32 x, y, z
    int32_t m_playerId = -1;
    uint32_t m_count = 0;
    std::span<const uint8_t> m_entries;

    uint64_t GetSize() const override { return kFixedSize + kEntrySize * m_count; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 16: one chunk's coded cells with its drops and creatures, 18 + len + 50a + 36b bytes.
struct ChunkDataPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 18;
    // The coder writes at most one 32-bit code per input byte of the 262,144-byte cell stream.
    static constexpr uint32_t kMaxBlockBytes = 4u * 262144u;
    Math::VectorInt3 m_chunk;
    uint32_t m_blockBytes = 0;
    uint8_t m_dropCount = 0;
    uint8_t m_creatureCount = 0;
    std::span<const uint8_t> m_blocks;
    std::span<const uint8_t> m_drops;
    std::span<const uint8_t> m_creatures;

    uint64_t GetSize() const override;
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 17.
struct ChunkPingPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 13;
    Math::VectorInt3 m_centre;
    uint8_t m_radius = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 18.
struct BlockStrikePacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 16;
    int32_t m_playerId = -1;
    Math::Vector3 m_cell;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 19.
struct BlockStrikeAbortPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 4;
    int32_t m_playerId = -1;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Messages 20 and 25. The body is 28 bytes; bytes 7 to 14 and 27 are written as zero and not read.
struct BlockBreakPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 28;
    uint8_t m_flags = 0;  // bit 0 refused, bit 1 silent
    uint8_t m_itemBarSlot = 0;
    uint8_t m_oldData = 0;
    uint16_t m_oldId = 0;
    uint16_t m_newId = 0;
    Math::Vector3 m_cell;
    uint8_t m_newData = 32;  // kept with the record, not sent

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Messages 24 and 26.
struct BlockPlacePacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 19;
    uint8_t m_flags = 0;
    uint8_t m_itemBarSlot = 0;
    uint16_t m_newId = 0;
    uint16_t m_oldId = 0;
    uint8_t m_data = 0;
    Math::Vector3 m_cell;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// A refused break or place: the layout of a placement with the refused bit set.
struct BlockFailedPacket : BlockPlacePacket {};

// Message 21: 16 + 12n bytes of cells relative to the chunk.
struct BlockBreakGroupPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 16;
    static constexpr uint64_t kEntrySize = 12;
    Math::VectorInt3 m_chunk;
    uint32_t m_count = 0;
    std::span<const uint8_t> m_cells;

    uint64_t GetSize() const override { return kFixedSize + kEntrySize * m_count; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 22: 16 + 14n bytes {u16 block id, i32 x, y, z}.
struct BlockPlaceGroupPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 16;
    static constexpr uint64_t kEntrySize = 14;
    Math::VectorInt3 m_chunk;
    uint32_t m_count = 0;
    std::span<const uint8_t> m_cells;

    uint64_t GetSize() const override { return kFixedSize + kEntrySize * m_count; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 23: u32 group count, then groups of {u32 rest length 16 + 7m, chunk key, u32 m, m cells of 7 bytes}.
// The groups stay in the body and are walked in place.
struct LiquidPlaceGroupPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 4;
    static constexpr uint64_t kGroupFixedSize = 20;
    static constexpr uint64_t kCellSize = 7;
    uint32_t m_groupCount = 0;
    std::span<const uint8_t> m_groups;

    uint64_t GetSize() const override { return kFixedSize + m_groups.size(); }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 49.
struct SourceBlockAddedPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 14;
    Math::VectorInt3 m_block;
    uint16_t m_blockId = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 50.
struct SourceBlockRemovedPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 12;
    Math::VectorInt3 m_block;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

}  // namespace Multiverse
