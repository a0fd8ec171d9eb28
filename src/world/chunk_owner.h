#pragma once
// What a physics chunk asks of the code above it: the world chunk that holds it (meshes, fluids, the pawns in it,
// the network side), item drops and the world's block-change queue. The world chunk implements it; tests record.

#include <cstdint>
#include <functional>

#include "world/block_change.h"
#include "world/chunk_stores.h"

namespace Physics {

// An actor's axis-aligned collision box: centre and half extents.
struct ActorBox {
    float m_centre[3] = {};
    float m_halfExtents[3] = {};
};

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

    // The host's drop of a broken block or a storage's contents (the item drops create and announce it).
    virtual void SpawnBlockDrop(uint32_t itemId, uint8_t count, uint16_t cell, const float position[3]) = 0;
    // The tall-grass removal and other changes the world's network tick applies.
    virtual void PushBlockChange(const Multiverse::BlockChange& change) = 0;
    // The pawns present in the chunk this frame; fn answers false to stop.
    virtual void ForEachPawnBox(const std::function<bool(const ActorBox&)>& fn) const = 0;

    // Host side effects of a removed storage or terminal (drops, closing every viewer or user).
    virtual void OnStorageRemoved(uint16_t cell, const Actors::BlockStorageData& contents,
                                  const PlayerSet& viewers) = 0;
    virtual void OnTerminalRemoved(uint16_t cell, const PlayerSet& users) = 0;
    // A beacon or terminal appeared (newId 10 or 20) or went (newId 0) at a cell.
    virtual void OnSourceBlockChanged(uint16_t cell, uint16_t oldId, uint16_t newId) = 0;
};

// A creature as the chunk sees it.
class IChunkActor {
public:
    virtual ~IChunkActor() = default;
    virtual ActorBox GetCollisionBox() const = 0;
    virtual float InfluenceAt(const float point[3]) const = 0;
};

}  // namespace Physics
