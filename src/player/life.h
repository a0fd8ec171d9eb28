#pragma once
// The registry of the player pawns of one running world, hosted or joined, and the owner of the local player's
// controller. A pawn is visible to the rest of the program from its registration until it is unregistered; its
// teardown (taking its files' bytes, releasing its world client) runs later on the main thread through the
// deregistration queue, a few pawns a frame, so that a network thread never frees a pawn's parts itself and a burst
// of leaves never stalls a frame. The files are written by the registry's file saver on a thread of its own; until
// they are, the player counts as leaving, and the host lets nobody join under the name.
//
// Threads: the main thread runs the phases and the deregistrations; the network threads register, unregister and
// apply records; chunk jobs and creature tasks visit. Lock order: the pawn map's lock before a pawn's lock; nothing
// takes the map's lock exclusively while holding a pawn's lock; the deregistration queue's lock is never held
// together with the map's. m_leavingLock guards the leaving counts and is taken alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "core/locked_map.h"
#include "core/locked_queue.h"
#include "core/object.h"
#include "network/player_link.h"
#include "network/player_records.h"
#include "player/pawn_world.h"
#include "player/player_file_saver.h"
#include "player/player_controller.h"
#include "world/world_links.h"

namespace Network {
class CVoskNetwork;
}

namespace Actors {
class CPlayerPawn;
}

namespace Life {

using PawnPtr = std::shared_ptr<Actors::CPlayerPawn>;

class CLife : public IObject, public Network::IPlayerLink, public Multiverse::IWorldPlayers {
public:
    CLife();
    ~CLife() override;
    CLife(const CLife&) = delete;
    CLife& operator=(const CLife&) = delete;

    // The local pawn and the block selector.
    void Init() override;
    void Load() override;
    void Reset() override;
    // Takes the network endpoint set before; the host registers its own pawn (id 0).
    void Start() override;
    void Update() override;
    void Render() override;
    void RenderOverlay() override;
    // The head-up display's layouts.
    void OnResize(App::CPanel* pPanel) override;
    // Every pawn still registered or queued leaves; the map and the queue end empty.
    void Stop() override;
    void Release() override;

    // False (the pawn untouched) when the id is registered already.
    bool RegisterPlayer(const PawnPtr& pawn);
    void InsertPlayer(uint32_t id, PawnPtr pawn);
    bool HasPlayer(uint32_t id) const;
    // Queues the pawn for its teardown on the main thread; false when the id was not registered.
    bool UnregisterPlayer(uint32_t id);
    // Tears down at most that many queued pawns, oldest first; answers how many left.
    size_t ProcessDeregistrations(size_t most = SIZE_MAX);
    // Unregistered, and its teardown or the writing of its files not finished yet.
    bool IsPlayerLeaving(uint32_t id) const;
    PawnPtr FindPlayer(uint32_t id) const;
    // One pawn's record of the kind to one client; nothing when the id is not registered.
    void SendPlayerPacket(uint32_t messageType, uint32_t playerId, int32_t packetKind, int32_t targetClient,
                          Network::CVoskNetwork& network);
    bool ApplyPlayerPacket(uint32_t playerId, int32_t packetKind, std::span<const uint8_t> body) override;
    // fn(pawn) for every registered pawn, under the map's shared lock.
    void ForEachPlayer(const std::function<void(const PawnPtr&)>& fn) const;
    // fn(pawn) for one pawn under the map's shared lock; false when the id is not registered.
    bool Visit(uint32_t id, const std::function<void(Actors::CPlayerPawn&)>& fn);
    size_t PlayerCount() const { return m_pawns.Size(); }
    uint64_t QueuedDeregistrations() const { return m_deregistrations.Count(); }

    // The creature registry's spawn test: the squared distances from the point to the nearest pawn and to the
    // nearest respawn point (the largest float when there is none); a pawn without a respawn point of its own comes
    // back down the world's start column, which counts as its respawn point at the point's height.
    void NearestDistances(const float point[3], float& pawnSquared, float& respawnSquared) const;

    // A pawn made for a player who joined this host: id, name and network, the parts of the running game.
    PawnPtr MakeRemotePawn(uint32_t id, const std::u16string& name);
    const PawnPtr& LocalPawn() const { return m_controller.m_pawn; }

    // What the endpoints ask of the registry (the game link).
    // Host: the joining player's pawn made and registered, and its state as the acceptance (message 4); false
    // when the registry refuses it. Variable parts of the acceptance point into storage.
    bool AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                     std::vector<uint8_t>& storage);
    // Host: a player's introduction to the others (message 9); false when there is no such pawn.
    bool DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage);
    void MarkReady(uint32_t playerId);
    // Host: the host's own pawn takes its id and name before the game starts.
    void OnHostStarted(uint32_t playerId, const std::u16string& name);
    void OnRoundTrip(uint32_t playerId, float seconds);
    // Client: the host's acceptance becomes the local pawn's state, the pawn takes the name it joined under (its
    // own chat lines show it), and it enters the world.
    void OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& name);

    // Network::IPlayerLink
    void AddRemotePlayer(std::span<const uint8_t> introduction, Network::CVoskNetwork* pNetwork) override;
    void RemoveRemotePlayer(uint32_t playerId) override { UnregisterPlayer(playerId); }
    bool WriteTransform(uint32_t playerId, std::vector<uint8_t>& body) override;
    void SetAfflictions(uint32_t playerId, uint64_t mask) override;
    void CorrectLevel(uint32_t playerId, float level) override;
    void ApplyKill(const Actors::PlayerVitalsKillPacket& kill) override;
    void KillOnRequest(uint32_t playerId) override;
    void ApplyRespawn(uint32_t playerId, const Math::Vector3& position) override;
    void RespawnOnRequest(uint32_t playerId) override;

    // Multiverse::IWorldPlayers
    bool GetPawnPosition(int32_t playerId, float out[3]) override;
    bool ApproveBlockChange(int32_t playerId, const Multiverse::BlockChange& change) override;
    void RefundPlacement(int32_t playerId, uint8_t slot, uint16_t itemId) override;
    void SetRespawnPoint(int32_t playerId, const float cell[3], uint8_t orientation) override;
    // Host: the pawn's own reach check; client: the laser starts on the block it holds at the cell.
    bool StrikeBlock(int32_t playerId, const float cell[3]) override;
    bool StopStrike(int32_t playerId) override;
    void ReturnOneToBarSlot(uint8_t slot, uint16_t itemId) override;
    void SetLocalRespawnPoint(const float cell[3]) override;
    void AddSignalSource(const Math::VectorInt3& block, uint16_t blockId) override;
    void RemoveSignalSource(const Math::VectorInt3& block) override;
    void SourceBlockChanged(const Math::VectorInt3& block, uint16_t newId) override;

    Actors::CPlayerController m_controller;
    // What the pawns reach of the running game; set by the owner before Start.
    Actors::PawnWorld m_world;
    // Writes the files of the host's leaving players (the game's save hook queues them here); Stop waits for it.
    Actors::CPlayerFileSaver m_fileSaver;
    Network::CVoskNetwork* m_network = nullptr;
    // The creature registry, which lives above the players: the game that owns it sets it, and the registry drives
    // it through its phases (its update and drawing come first; it takes the network when the game starts).
    IObject* m_lost = nullptr;

    // While players leave, and for a while after the last one did, the heap's freed memory goes back to the system
    // this often: a leaving pawn's parts are freed over the following frames (its world client on the network
    // thread, its meshes ten frames later), and the heap would keep what they held.
    static constexpr float kGiveBackPeriod = 20.0f;
    static constexpr float kGiveBackWindow = 60.0f;
    // Pawns torn down in one frame: a burst of leaves is spread over the following frames.
    static constexpr size_t kLeavesPerFrame = 4;

private:
    // A new pawn with the parts of the running game.
    PawnPtr MakePawn() const;
    // After leaves: the heap's freed memory back to the system every kGiveBackPeriod, until kGiveBackWindow after the
    // last leave.
    void GiveBackAfterLeaves(size_t left, float dt);

    CLockedMap<uint32_t, PawnPtr> m_pawns;
    CWakeRecord m_deregistrationWake;
    CLockedQueue<PawnPtr> m_deregistrations{&m_deregistrationWake};
    mutable std::mutex m_leavingLock;
    std::unordered_map<uint32_t, uint32_t> m_leaving;  // id -> its pawns in the deregistration queue
    float m_sinceLeave = -1.0f;  // seconds since the last leave; negative when the heap was given back after it
    float m_sinceGiveBack = 0.0f;
};

}  // namespace Life
