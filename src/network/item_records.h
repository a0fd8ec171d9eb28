#pragma once
// Records of items lying in the world (host to clients) and of a player's item moves (client to host). Drop keys
// and drop records belong to the drop stores and travel as the bytes they write.

#include <array>
#include <cstdint>
#include <span>

#include "core/math_types.h"
#include "network/packet.h"

namespace Multiverse {

inline constexpr uint64_t kDropKeySize = 14;  // i32 x, y, z of the creating store, u16 serial
// A pickup that names no bar slot: the receiving copy adds from the slot it chooses itself.
inline constexpr uint8_t kPickupAnyBarSlot = 0xFF;

// Message 27.
struct ItemDropPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 66;
    int32_t m_playerId = -1;
    std::array<uint8_t, 50> m_drop = {};
    Math::VectorInt3 m_chunk;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 28.
struct ItemDropPushPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 27;
    std::array<uint8_t, kDropKeySize> m_key = {};
    Math::VectorInt3 m_chunk;
    uint8_t m_face = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 29.
struct ItemDropShiftPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 38;
    std::array<uint8_t, kDropKeySize> m_key = {};
    Math::VectorInt3 m_chunk;
    Math::Vector3 m_shift;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 30. The bar slot from which the host's copy took the items comes last; an older host's message ends
// before it and reads as kPickupAnyBarSlot.
struct ItemPickupPacket : Network::IPacketObj {
    static constexpr uint64_t kSizeWithoutSlot = 31;
    static constexpr uint64_t kSize = 32;
    uint8_t m_count = 0;
    int32_t m_itemId = 0;
    std::array<uint8_t, kDropKeySize> m_key = {};
    Math::VectorInt3 m_chunk;
    uint8_t m_barSlot = kPickupAnyBarSlot;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 31.
struct ItemRemovalPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 27;
    uint8_t m_fade = 0;
    std::array<uint8_t, kDropKeySize> m_key = {};
    Math::VectorInt3 m_chunk;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

}  // namespace Multiverse

namespace Actors {

// Message 32.
struct PlayerItemBarSelectionPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 1;
    uint8_t m_slot = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 33.
struct PlayerDropSelectedPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 18;
    uint8_t m_slot = 0;
    uint8_t m_count = 0;
    int32_t m_itemId = 0;
    Math::Vector3 m_dropPoint;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 34: a click on a container slot; the first 13 bytes of the click record.
struct PlayerInvChangePacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 17;
    int32_t m_button = 0;  // 0 primary, 1 secondary
    int32_t m_containerKind = 0;  // 0 item bar, 1 inventory, 2 storage, 3 crafting, 4 the world
    uint32_t m_slot = 0;
    uint8_t m_count = 0;
    int32_t m_itemId = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 36.
struct PlayerDropHeldPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 17;
    uint8_t m_count = 0;
    int32_t m_itemId = 0;
    Math::Vector3 m_dropPoint;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 37.
struct PlayerCraftingReqPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 5;
    uint8_t m_wholeStack = 0;
    uint32_t m_blueprint = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

}  // namespace Actors
