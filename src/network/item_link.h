#pragma once
// What the inventory, crafting and storage handlers need of the players and the world: the drops lying in a chunk
// (a client's copy of them), the local player's containers, a joined player's item moves repeated on the host, and
// the storage blocks with their viewers. The game fills it in over the player registry and the block store.
//
// Threads: called on the endpoint's network thread.

#include <array>
#include <cstdint>
#include <span>

#include "core/math_types.h"

namespace Actors {
struct PlayerDropSelectedPacket;
struct PlayerInvChangePacket;
struct PlayerDropHeldPacket;
struct StorageModPacket;
}  // namespace Actors

namespace Network {

inline constexpr uint64_t kDropRecordBytes = 50;
inline constexpr uint64_t kStorageBytes = 180;

class IItemLink {
public:
    virtual ~IItemLink() = default;

    // Client: the drops of a chunk it holds; a chunk it does not hold changes nothing. The key is the 14 bytes of a
    // drop key, the record the 50 bytes of a drop record.
    virtual void RestoreDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> record) = 0;
    virtual void PushDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key, uint8_t face) = 0;
    virtual void ShiftDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key,
                           const Math::Vector3& shift) = 0;
    // Removes the drop, with the pickup sound when it was there.
    virtual void TakeDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key) = 0;
    // The drop stays but fades out.
    virtual void FadeDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key) = 0;
    // Client: items the host gave the local player, added from that bar slot (kAnyBarSlot: the client's own
    // choice).
    virtual void GiveLocal(int32_t itemId, uint8_t count, uint8_t barSlot) = 0;

    // Host: a joined player's own moves, repeated on its pawn; nothing without a living pawn.
    virtual void SelectSlot(uint32_t playerId, uint8_t slot) = 0;
    virtual void DropFromBarSlot(uint32_t playerId, const Actors::PlayerDropSelectedPacket& request) = 0;
    virtual void Click(uint32_t playerId, const Actors::PlayerInvChangePacket& click) = 0;
    virtual void ReturnHeld(uint32_t playerId) = 0;
    virtual void DropHeld(uint32_t playerId, const Actors::PlayerDropHeldPacket& request) = 0;
    virtual void Craft(uint32_t playerId, uint32_t blueprint, bool wholeStack) = 0;

    // Host: the player views the storage at the cell, and its slots are copied out (all empty when the chunk holds
    // no storage there); false when the host does not hold the chunk.
    virtual bool OpenStorage(uint32_t playerId, const Math::VectorInt3& chunk, uint16_t cell,
                             std::array<uint8_t, kStorageBytes>& contents) = 0;
    virtual void CloseStorage(uint32_t playerId) = 0;

    // Client: the local player's view of a storage.
    virtual void SetStorageContents(const std::array<uint8_t, kStorageBytes>& contents) = 0;
    virtual void ClearStorageView() = 0;
    virtual void RemoveFromStorage(uint8_t row, uint8_t column, uint8_t count) = 0;
    virtual void AddToStorage(uint8_t row, uint8_t column, int32_t itemId, uint8_t count) = 0;
};

}  // namespace Network
