#pragma once
// Records of storage and terminal blocks. A block is named by its chunk key and cell index.

#include <array>
#include <cstdint>
#include <span>

#include "core/math_types.h"
#include "network/packet.h"

namespace Actors {

// Message 52 from a client; 53 in both directions (StorageClosePacket).
struct StorageOpenPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 14;
    Math::VectorInt3 m_chunk;
    uint16_t m_cell = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

struct StorageClosePacket : StorageOpenPacket {};

// Message 52 from the host: the storage's 36 slots, 6 rows of 6, row after row.
struct StorageDataPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 180;
    std::array<uint8_t, 180> m_slots = {};

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Messages 54 (take) and 55 (put).
struct StorageModPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 21;
    Math::VectorInt3 m_chunk;
    uint16_t m_cell = 0;
    uint8_t m_row = 0;
    uint8_t m_column = 0;
    int32_t m_itemId = 0;
    uint8_t m_count = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 56: a broken storage's contents now lying in the world, 18 + 50n bytes.
struct StorageDropPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 18;
    Math::VectorInt3 m_chunk;
    uint16_t m_cell = 0;
    uint32_t m_dropCount = 0;
    std::span<const uint8_t> m_drops;

    uint64_t GetSize() const override;
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Messages 57 and 58.
struct TerminalOpenPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 16;
    Math::VectorInt3 m_chunk;
    uint16_t m_cell = 0;
    uint16_t m_screenValue = 0;  // supplied by the terminal screen and echoed by the host

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

struct TerminalClosePacket : TerminalOpenPacket {};

}  // namespace Actors
