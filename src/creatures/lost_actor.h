#pragma once
// The base of every creature: an actor that the chunk columns list, whose saved and moving records travel for it
// and that the host kills. Creatures do not use the pawn records of the actor protocol; their records go through
// WriteMoveRecord, GetSaveData, LoadSaveData and ApplyLostPacket.
//
// Threads: the actor lock guards the transform, the records and the chunk keys; the main thread alone writes them
// outside it. A chunk list's lock may be held while the actor lock is taken (the lists' readers do), never the other
// way round.

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <span>
#include <vector>

#include "creatures/lost_records.h"
#include "player/actor.h"
#include "world/chunk_owner.h"

namespace Actors {

// Why a creature died; 0 is also the value while it lives.
enum LostKillCause : uint8_t {
    kLostLifetimeOver = 0,
    kLostCrashed = 1,
};

// What the perception reports; 1 and 3 are understood by the flying motion but never produced.
enum LostMoveState : uint8_t {
    kLostMoveNone = 0,
    kLostMoveRun = 1,
    kLostMoveChase = 2,
    kLostMoveChaseNoArrive = 3,
};

class CLostActor : public CActor, public Physics::IChunkActor {
public:
    CLostActor() : CActor(kActorCreature) {}
    ~CLostActor() override = default;

    // The pawn records are not a creature's.
    void SendPacket(uint32_t, int32_t, int32_t, Network::CVoskNetwork&) override {}
    void WritePacket(int32_t, std::vector<uint8_t>&) override {}
    bool ApplyPacket(int32_t, std::span<const uint8_t>) override { return false; }
    const Network::IPacketObj* GetPacket(int32_t) override { return nullptr; }

    virtual void Kill(uint8_t cause) = 0;
    virtual void WriteMoveRecord(LostMoveData& out) const = 0;
    virtual void GetSaveData(LostSaveData& out) const = 0;
    virtual void LoadSaveData(const LostSaveData& in) = 0;
    // A message for this creature: 45 (one move record) or 46 (the kill body); other types do nothing.
    virtual void ApplyLostPacket(uint32_t messageType, std::span<const uint8_t> body) = 0;
    virtual Math::VectorInt3 GetChunkKey() const = 0;
    virtual uint8_t GetMoveState() const = 0;
    virtual uint8_t GetKillCause() const = 0;

    // Whether nothing refers to the creature any more, once it has left the registry: no chunk lists it and no job
    // of it is pending. Only then may it be freed.
    virtual bool CanBeFreed() const = 0;
    // Between Register and Deregister.
    virtual bool IsRegistered() const = 0;
    // The column of the key lets the creature go (it unloads): the creature is in no column any more when that
    // was its column; true then.
    virtual bool ForgetChunk(const Math::VectorInt3& key) = 0;

    // The chunk lists that hold the creature: a list took it in, or let it go.
    void NoteListed() { m_listings.fetch_add(1); }
    void NoteUnlisted() { m_listings.fetch_sub(1); }
    bool IsListed() const { return m_listings.load() > 0; }

    mutable std::shared_mutex m_actorLock;

private:
    std::atomic<int32_t> m_listings{0};
};

}  // namespace Actors
