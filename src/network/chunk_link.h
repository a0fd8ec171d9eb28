#pragma once
// What the chunk handler needs of the world and the players around it: chunk requests, keep-alive pings and chunk
// data, block changes and groups, strikes, and the local player's share of block messages. The world fills it in.

#include <cstdint>
#include <span>

#include "core/math_types.h"
#include "network/block_change.h"

namespace Multiverse {
struct ChunkDataPacket;
struct BlockBreakGroupPacket;
struct BlockPlaceGroupPacket;
}  // namespace Multiverse

namespace Network {

class IChunkLink {
public:
    virtual ~IChunkLink() = default;

    // Host. Whether the player has a world client (it has joined the world).
    virtual bool HasWorldClient(uint32_t playerId) = 0;
    // One entry of a chunk request: the chunk is found or made and touched with the level, and with sendData the
    // player is queued for its data. False when no chunk could be had (the key is outside what that player may ask
    // for, among others).
    virtual bool RequestChunk(uint32_t playerId, const Math::VectorInt3& key, uint8_t level, bool sendData) = 0;
    // A player's chunk ping: keep the square of chunks around the centre alive.
    virtual void KeepChunksAlive(uint32_t playerId, const Math::VectorInt3& centre, uint8_t radius) = 0;
    // Both sides: a player's laser starts on a cell (the host checks the pawn's reach) or stops; true when it did.
    virtual bool StrikeBlock(int32_t playerId, const Math::Vector3& cell) = 0;
    virtual bool StopStrike(int32_t playerId) = 0;
    virtual void QueueBlockChange(const Multiverse::BlockChange& change) = 0;

    // Client.
    virtual void LoadChunkData(const Multiverse::ChunkDataPacket& packet) = 0;
    virtual void ApplyBreakGroup(const Multiverse::BlockBreakGroupPacket& packet) = 0;
    virtual void ApplyPlaceGroup(const Multiverse::BlockPlaceGroupPacket& packet) = 0;
    // One group of a liquid message: the chunk's changed cells, 7 bytes each.
    virtual void ApplyLiquidGroup(const Math::VectorInt3& chunk, std::span<const uint8_t> cells) = 0;
    virtual void ReturnOneToBarSlot(uint8_t slot, uint16_t itemId) = 0;
    virtual void SetLocalRespawnPoint(const Math::Vector3& cell) = 0;
    virtual void AddSignalSource(const Math::VectorInt3& block, uint16_t blockId) = 0;
    virtual void RemoveSignalSource(const Math::VectorInt3& block) = 0;
};

}  // namespace Network
