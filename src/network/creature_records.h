#pragma once
// Records of creatures, host to clients. A creature's saved record belongs to the creature code and travels as the
// 36 bytes it writes.

#include <array>
#include <cstdint>
#include <span>

#include "core/math_types.h"
#include "network/packet.h"

namespace Actors {

// Message 44.
struct LostEntitySpawnPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 48;
    Math::VectorInt3 m_chunk;
    std::array<uint8_t, 36> m_creature = {};

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// One 34-byte entry of message 45; its last 12 bytes are zero.
struct LostMoveRecord {
    static constexpr uint64_t kSize = 34;
    int32_t m_actorKind = 2;
    int32_t m_creatureId = 0;
    uint8_t m_moving = 0;
    uint8_t m_state = 0;
    Math::Vector3 m_position;

    void Write(uint8_t* out) const;
    static LostMoveRecord Read(const uint8_t* in);
};

// Message 45: 2 + 34n bytes.
struct LostEntityMovePacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 2;
    uint16_t m_count = 0;
    std::span<const uint8_t> m_records;

    uint64_t GetSize() const override { return kFixedSize + LostMoveRecord::kSize * m_count; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 46.
struct LostEntityKillPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 9;
    int32_t m_actorKind = 2;
    int32_t m_creatureId = 0;
    uint8_t m_alive = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

}  // namespace Actors
