#pragma once
// What the world needs of the game above it: the pawns it streams chunks for, the player registry that approves a
// client's block change, and the sounds of block changes, flowing water and the chunks around the local player.
// The player, creature and audio code fill these in; the world runs without them (tests, tools).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "world/block_change.h"
#include "core/math_types.h"
#include "world/chunk_owner.h"
#include "world/chunk_records.h"

namespace Actors {
class IItemReceiver;
}

namespace Physics {
class CPhysicsChunk;
}

namespace Multiverse {

class CWorldChunk;

// One player pawn as the world sees it. Each read takes the pawn's own lock.
class IWorldPawn {
public:
    virtual ~IWorldPawn() = default;
    virtual uint32_t GetObjectId() const = 0;
    virtual bool IsLocal() const = 0;
    virtual void ReadPosition(float out[3]) const = 0;
    virtual Physics::ActorBox GetCollisionBox() const = 0;
    // The signal input (the strongest source's strength times the pawn's signal multiplier) and the creatures'
    // influence, written under the vitals' lock.
    virtual void WriteVitalsInputs(float signalStrength, float creatureInfluence) = 0;
    // The vitals' alive flag; a dead pawn picks nothing up.
    virtual bool IsAlive() const { return true; }
    // Where items the pawn picks up go; none for a pawn that takes nothing.
    virtual Actors::IItemReceiver* ItemReceiver() { return nullptr; }
};

using PawnPtr = std::shared_ptr<IWorldPawn>;

// The host's player registry.
class IWorldPlayers {
public:
    virtual ~IWorldPlayers() = default;
    // Where the host holds that player's pawn; false when no such pawn is registered.
    virtual bool GetPawnPosition(int32_t playerId, float out[3]) = 0;
    // The pawn's own check of a client's change: a placement takes one block of the new id from the item-bar
    // slot (else from the inventory); a break must name the cell the pawn's laser strikes, which then stops and is
    // announced (message 19). False refuses the change.
    virtual bool ApproveBlockChange(int32_t playerId, const BlockChange& change) = 0;
    // Host: a placement the pawn agreed to, and so paid for, that the world then refused: the block goes back to
    // the player's item-bar slot (else the inventory), as the refusal gives it back on the player's client.
    virtual void RefundPlacement(int32_t playerId, uint8_t slot, uint16_t itemId) = 0;
    virtual void SetRespawnPoint(int32_t playerId, const float cell[3], uint8_t orientation) = 0;

    // Both sides: a pawn's laser starts on a cell (on the host only when the cell lies within reach of the pawn
    // and holds a block) or stops; true when it did.
    virtual bool StrikeBlock(int32_t playerId, const float cell[3]) = 0;
    virtual bool StopStrike(int32_t playerId) = 0;
    // Client: the local player's share of block messages.
    virtual void ReturnOneToBarSlot(uint8_t slot, uint16_t itemId) = 0;
    virtual void SetLocalRespawnPoint(const float cell[3]) = 0;
    virtual void AddSignalSource(const Math::VectorInt3& block, uint16_t blockId) = 0;
    virtual void RemoveSignalSource(const Math::VectorInt3& block) = 0;

    // Host: a beacon or terminal appeared (its id) or went (0); every pawn's vitals take the change.
    virtual void SourceBlockChanged(const Math::VectorInt3& /*block*/, uint16_t /*newId*/) {}
    // Host: the host's own player loses a removed storage's view or terminal screen.
    virtual void CloseOwnStorageView() {}
    virtual void CloseOwnTerminal() {}
};

// The creature registry.
class IWorldCreatures {
public:
    virtual ~IWorldCreatures() = default;
    // Host: a creature spawn at a world point that veto(point) allows; the new, registered creature with its id,
    // which the caller lists in its chunk, or none.
    virtual Physics::IChunkActor* TrySpawnLost(const float point[3], const std::function<bool(const float*)>& veto,
                                               uint32_t& id) = 0;
    // A creature record of a chunk's file or data: the creature, made and listed in the chunk (a refused record
    // makes none).
    virtual void RestoreLost(Physics::CPhysicsChunk& chunk, const LostRecord& record) = 0;
    // The records of the creatures the chunk lists, as its file and its data carry them.
    virtual void CollectLosts(const Physics::CPhysicsChunk& chunk, std::vector<LostRecord>& out) = 0;
    // The chunk is released: its creatures leave its list and the world.
    virtual void DeregisterLosts(Physics::CPhysicsChunk& chunk) = 0;
};

class IWorldSounds {
public:
    virtual ~IWorldSounds() = default;
    // The sound of a block (placed or broken) at a cell.
    virtual void PlayBlock(uint16_t blockId, const float position[3]) = 0;
    // An item picked up at a point.
    virtual void PlayPickup(const float /*position*/[3]) {}
    // A water-stream sound on the next flow voice; false when the voice refuses.
    virtual bool PlayWaterFlow(const float position[3]) = 0;
    // Whether the audio engine still lacks its list of chunks around the local player.
    virtual bool LacksTrackedChunks() = 0;
    // Every ambient element of age 16 or less grows one older, and the chunks around the player are taken.
    virtual void TrackChunks(CWorldChunk* const (&chunks)[16]) = 0;
};

}  // namespace Multiverse
