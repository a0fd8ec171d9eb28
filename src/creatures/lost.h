#pragma once
// The registry of the creatures of the running world. It hands out their ids, decides whether a spawn the world
// proposes may happen, updates and draws every creature once per frame, broadcasts their movement and removes the
// creatures that have left the world. The host alone spawns and kills; a client makes its creatures from the host's
// messages and from chunk data, and they follow the host's moves.
//
// The registry owns its creatures: the table and the chunk lists hold plain pointers, and a creature that has left
// the table is freed once no chunk list holds it and its model job has ended.
//
// Threads: Update, Render and the frees run on the main thread; spawns come from chunk jobs, chunk data and files
// from the chunk thread and the chunk handler's worker, messages from the client's network thread. The table is
// read under its shared lock by Update, Render and the spawn count, and changed under its exclusive lock; a
// creature's update runs inside the shared lock, so a creature that leaves only queues its id. The pawn table's
// lock is never held while the creature table's is taken.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/locked_map.h"
#include "core/locked_queue.h"
#include "core/object.h"
#include "creatures/lost_records.h"
#include "network/creature_link.h"
#include "world/world_links.h"

namespace Graphics {
class CMaterial;
}

namespace Network {
class CVoskNetwork;
}

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {
class CLostActor;
class CCorruptSource;
class ILostAudio;
}  // namespace Actors

namespace Life {

class CLife;

class CLost : public IObject, public Multiverse::IWorldCreatures, public Network::ICreatureLink {
public:
    static constexpr float kMoveBroadcastPeriod = 0.2f;
    // A creature per this many meshed chunk columns at most.
    static constexpr int32_t kColumnsPerCreature = 16;
    static constexpr float kMinPawnDistance = 16.0f;
    static constexpr float kMinRespawnDistance = 96.0f;

    using Veto = std::function<bool(const float*)>;

    explicit CLost(CLife& life);
    // Every creature still held is freed.
    ~CLost() override;
    CLost(const CLost&) = delete;
    CLost& operator=(const CLost&) = delete;

    // The creature material with the dissolve cube in its first texture slot.
    void Load() override;
    // The next id and the broadcast timer to 0. A game that ended leaves no creature behind: what is still
    // registered leaves, and whatever nothing refers to any more is freed.
    void Reset() override;
    // The player registry's network endpoint and block store.
    void Start() override;
    void Update() override;
    void Render() override;

    // One creature from a record; null when the record's id is registered already. A record from a file or a peer
    // (checked) is refused unless it is a creature's, with finite values and, when a column is named, inside it.
    Actors::CCorruptSource* CreateLost(const Actors::LostSaveData& record, bool checked = false,
                                       const Math::VectorInt3* pChunk = nullptr);
    // The spawn gate: the creature made from the record, or null when the gate refuses it.
    Actors::CCorruptSource* TrySpawn(const Actors::LostSaveData& record, const Veto& veto);
    // fn(creature) under the exclusive table lock; false when the id is not registered.
    bool VisitLost(uint32_t id, const std::function<void(Actors::CLostActor&)>& fn);
    // A creature that deregistered leaves the table at the next update.
    void QueueRemoval(uint32_t id) { m_removals.Push(id); }
    // A client's creature messages (44 spawn, 45 moves, 46 kill, 47 ignored); false for a body that does not read
    // as its message or a type that is not a creature's.
    bool ApplyMessage(uint32_t messageType, std::span<const uint8_t> body);

    // Network::ICreatureLink, what the client's creature handler calls: a spawn in a column this client holds
    // makes the creature, and a move or kill record reaches the creature it names.
    void SpawnCreature(const Actors::LostEntitySpawnPacket& spawn) override;
    void ApplyCreatureRecord(int32_t creatureId, uint32_t messageType, std::span<const uint8_t> record) override;

    // Multiverse::IWorldCreatures
    Physics::IChunkActor* TrySpawnLost(const float point[3], const Veto& veto, uint32_t& id) override;
    void RestoreLost(Physics::CPhysicsChunk& chunk, const Multiverse::LostRecord& record) override;
    void CollectLosts(const Physics::CPhysicsChunk& chunk, std::vector<Multiverse::LostRecord>& out) override;
    void DeregisterLosts(Physics::CPhysicsChunk& chunk) override;

    size_t Count() const { return m_table.Size(); }
    // Creatures that left the table and wait to be freed.
    size_t RetiredCount() const;

    // What the creatures reach of the game.
    CLife& Players() { return m_life; }
    Network::CVoskNetwork* Network() const { return m_network; }
    Physics::CPhysicalWorld* BlockStore() const { return m_blockStore; }
    uint32_t ViewDistance() const;

    std::atomic<uint32_t> m_nextId{0};
    float m_broadcastPeriod = kMoveBroadcastPeriod;
    float m_broadcastTimer = 0.0f;
    Network::CVoskNetwork* m_network = nullptr;
    Physics::CPhysicalWorld* m_blockStore = nullptr;
    // The world's count of meshed chunk columns; the world's own counter unless a test sets another.
    const std::atomic<int32_t>* m_meshedColumns;
    // Uniform 64-bit draws of every creature (lifetimes, wander targets); tests fix them.
    uint64_t (*m_random)();
    Actors::ILostAudio* m_audio = nullptr;
    Graphics::CMaterial* m_material = nullptr;

private:
    void Broadcast();
    // The removal queue's ids leave the table; the creatures they name wait to be freed.
    void DrainRemovals();
    // Frees every creature that left the table and that nothing refers to any more; with waitForModels also those
    // whose model job is still running, once it has ended.
    void FreeRetired(bool waitForModels = false);

    CLife& m_life;
    CLockedQueue<uint32_t> m_removals;
    CLockedMap<uint32_t, Actors::CLostActor*> m_table;
    mutable std::mutex m_retiredLock;
    std::vector<std::unique_ptr<Actors::CLostActor>> m_retired;
};

}  // namespace Life
