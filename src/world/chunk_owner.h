#pragma once
// What a physics chunk asks of the code above it: the world chunk that holds it (meshes, fluids, the pawns in it,
// the world's queues and block fade, creatures, sounds) and the messages the host's chunk sends to its clients. The
// world chunk implements it; tests record.
//
// Messages are named by their contents; the implementation builds the records and queues them on the host's send
// queue with the send mode given (0 every client, 1 every client but the target, 2 only the target).

#include <cstdint>
#include <functional>
#include <vector>

#include "core/math_types.h"
#include "world/block_change.h"
#include "world/chunk_records.h"
#include "world/chunk_stores.h"

namespace Physics {

// An actor's axis-aligned collision box: centre and half extents.
struct ActorBox {
    float m_centre[3] = {};
    float m_halfExtents[3] = {};
};

// The send modes of the host's messages.
enum ChunkSendMode : int32_t {
    SendToAll = 0,
    SendToAllButTarget = 1,
    SendToTarget = 2,
};

// One cell of a liquid group: 7 bytes on the wire.
struct LiquidCell {
    uint32_t m_cell = 0;
    uint8_t m_data = 0;
    uint16_t m_blockId = 0;  // 21 while the level is not 0, else 0
    friend bool operator==(const LiquidCell&, const LiquidCell&) = default;
};

// The water cells one fluid pass of a chunk changed; the world owns it once pushed and sends it to the clients.
struct LiquidGroup {
    Math::VectorInt3 m_key;
    std::vector<LiquidCell> m_cells;
};

// A block placed by the host's own simulation (grass spreading or dying): message 24 to every client.
struct BlockPlaceNotice {
    uint8_t m_flags = Multiverse::BlockChange::kSilent;
    uint8_t m_slot = 0;
    uint16_t m_newId = 0;
    uint16_t m_oldId = 0;
    uint8_t m_data = 0x20;
    float m_position[3] = {};  // the cell centre
};

class IChunkActor;

class IChunkOwner {
public:
    virtual ~IChunkOwner() = default;

    // Host side: the owner's network endpoint is the host endpoint.
    virtual bool IsHost() const = 0;
    // The world has a network endpoint (a host or a client is running).
    virtual bool HasNetworkEndpoint() const = 0;

    virtual void RequestSolidMesh() = 0;   // solid, then liquid
    virtual void RequestLiquidMesh() = 0;
    virtual void SetFluidPending() = 0;
    // A drop was added to the chunk's store: the drops' per-pass upkeep has work again.
    virtual void DropsAdded() {}

    // The tall-grass removal and other changes the world's network tick applies.
    virtual void PushBlockChange(const Multiverse::BlockChange& change) = 0;
    // The water cells of one fluid pass, onto the world's liquid-group queue.
    virtual void PushLiquidGroup(LiquidGroup group) = 0;
    // A 0.5-second fade of a block that broke with its group, at its world block position.
    virtual void AddBlockFade(const Math::VectorInt3& block, uint16_t blockId) = 0;
    // The pawns present in the chunk this frame; fn answers false to stop.
    virtual void ForEachPawnBox(const std::function<bool(const ActorBox&)>& fn) const = 0;
    // A creature spawn at a world point; veto(point) answers whether it may go ahead. The new, registered creature
    // with its id, or null when it did not spawn.
    virtual IChunkActor* TrySpawnLost(const float point[3], const std::function<bool(const float*)>& veto,
                                      uint32_t& id) = 0;
    // The item-pickup sound at a world point.
    virtual void PlayPickupSound(const float point[3]) = 0;

    // A beacon or terminal appeared (newId 10 or 20) or went (newId 0) at a cell: the universe's source-block map
    // and messages 49 and 50.
    virtual void OnSourceBlockChanged(uint16_t cell, uint16_t oldId, uint16_t newId) = 0;
    // A removed storage's viewer or terminal's user: message 53 (58) to a joined player; for the host's own player
    // (id 0) its storage view is cleared (its open terminal screen closes).
    virtual void CloseStorageView(uint16_t cell, uint32_t playerId) = 0;
    virtual void CloseTerminal(uint16_t cell, uint32_t playerId) = 0;

    // Host messages of the chunk's simulation: 24, 21 and 22 (chunk key: this chunk's).
    virtual void SendBlockPlace(const BlockPlaceNotice& notice) = 0;
    virtual void SendBreakGroup(const std::vector<Math::VectorInt3>& cells) = 0;
    virtual void SendPlaceGroup(const std::vector<Multiverse::BlockPlaceRecord>& placements) = 0;
    // Item drops of this chunk's store: 27 {player id, drop}, 28 {key, face}, 29 {key, offset}, 30 {count, item id,
    // key} to the picker, 31 {fade flag, key}, and 56 {storage cell, drops}.
    virtual void SendItemDrop(int32_t playerId, const Multiverse::ItemDropRecord& drop, int32_t mode,
                              int32_t target) = 0;
    virtual void SendDropPush(const Multiverse::DropKeyRecord& key, uint8_t face) = 0;
    virtual void SendDropShift(const Multiverse::DropKeyRecord& key, const float offset[3]) = 0;
    virtual void SendDropPickup(int32_t target, uint8_t count, int32_t itemId, const Multiverse::DropKeyRecord& key,
                                uint8_t barSlot) = 0;
    virtual void SendDropRemoval(uint8_t fade, const Multiverse::DropKeyRecord& key, int32_t mode,
                                 int32_t target) = 0;
    virtual void SendStorageDrop(uint16_t cell, const std::vector<Multiverse::ItemDropRecord>& drops) = 0;
};

// A creature as the chunk sees it.
class IChunkActor {
public:
    virtual ~IChunkActor() = default;
    virtual ActorBox GetCollisionBox() const = 0;
    virtual float InfluenceAt(const float point[3]) const = 0;
};

}  // namespace Physics
