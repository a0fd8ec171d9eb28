#pragma once
// Records of player pawns: acceptance, introductions, actions, movement, vitals and chat. Saved state that belongs
// to the pawn (inventory, item bar, vitals, drop records) travels as the raw bytes its owner writes.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/math_types.h"
#include "network/packet.h"

namespace Actors {

inline constexpr uint64_t kInvSlotSize = 5;        // {u8 count, i32 item id}
inline constexpr uint64_t kDropRecordSize = 50;    // an item drop's saved record
inline constexpr uint64_t kCreatureRecordSize = 36;
inline constexpr uint64_t kSourceBlockEntrySize = 14;

// Message 4 from the host: the joining player's saved state, 343 + 14n bytes.
struct PlayerConnectPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 343;
    int32_t m_playerId = -1;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    Math::Vector3 m_position;
    std::array<uint8_t, 180> m_inventory = {};  // 36 slots
    uint8_t m_selectedSlot = 0;
    std::array<uint8_t, 40> m_itemBar = {};     // 8 slots
    int32_t m_credits = 0;
    std::array<uint8_t, 26> m_vitals = {};
    uint8_t m_hasRespawnTerminal = 0;
    uint8_t m_respawnOrientationKnown = 0;
    Math::Vector3 m_respawnCell;
    uint8_t m_respawnData = 32;
    uint32_t m_sourceBlockCount = 0;
    std::span<const uint8_t> m_sourceBlocks;  // 14 bytes each: i32 x, y, z, u16 block id

    uint64_t GetSize() const override { return kFixedSize + kSourceBlockEntrySize * m_sourceBlockCount; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 9: a player introduced to another, 27 + 2n bytes (n = name length without its zero).
struct PlayerNewPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 25;
    int32_t m_playerId = -1;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    Math::Vector3 m_position;
    uint8_t m_alive = 1;
    std::span<const uint8_t> m_name;  // the units with their terminating zero

    uint64_t GetSize() const override { return kFixedSize + m_name.size(); }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
    std::u16string Name() const;
};

// Message 12.
struct PlayerActionPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 12;
    int32_t m_playerId = -1;
    uint64_t m_actions = 0;  // bit 0 starts a jump

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Messages 13 and 14 share one 40-byte layout.
struct RigidTransformPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 40;
    int32_t m_actorKind = 1;
    int32_t m_playerId = -1;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    Math::Vector3 m_position;
    Math::Vector3 m_offset;  // movement: distance since the last message; transform: reported minus applied

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 13: the local pawn's movement, sent every 0.1 s and reset after each send.
struct RigidMovementPacket : Network::PacketObj {
    static constexpr uint64_t kSize = 40;
    RigidTransformPacket m_body;
    float m_sendInterval = 0.1f;
    float m_accumulated = 0.0f;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override { m_body.Write(out); }
    bool Read(std::span<const uint8_t> body) override { return m_body.Read(body); }
    void Reset() override;
};

// Message 40.
struct PlayerVitalsDamagePacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 12;
    int32_t m_playerId = -1;
    uint64_t m_afflictions = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 41.
struct PlayerVitalsPingPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 8;
    uint32_t m_playerId = 0;
    float m_signal = 0.0f;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 42 from the host: a pawn died, with the drops it left, 20 + 50n bytes.
struct PlayerVitalsKillPacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 20;
    int32_t m_playerId = -1;
    Math::VectorInt3 m_chunk;
    uint32_t m_dropCount = 0;
    std::span<const uint8_t> m_drops;

    uint64_t GetSize() const override { return kFixedSize + kDropRecordSize * m_dropCount; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 43 from the host.
struct PlayerReestablishPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 16;
    int32_t m_playerId = -1;
    Math::Vector3 m_position;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 51: a chat line, 8 + 2n bytes (n units with the terminating zero).
struct PlayerChatMessagePacket : Network::IPacketObj {
    static constexpr uint64_t kFixedSize = 8;
    int32_t m_senderId = -1;
    uint32_t m_units = 0;
    std::span<const uint8_t> m_text;

    uint64_t GetSize() const override { return kFixedSize + 2ull * m_units; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
    std::u16string Text() const;
};

}  // namespace Actors
