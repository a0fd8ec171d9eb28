#pragma once
// The block world of the universe: its clock, the fading blocks, one world client per player and the chunk map,
// and the queues that carry world changes between threads. Single block changes that arrive as messages, groups of
// liquid cells that the fluid simulation made and chunks a client wants wait in locked queues until the world's
// NetworkTick takes them, once per pass of the network thread: on the host every change is validated and answered
// there, on a client the host's changes are applied there. The main thread drives the clock, the fade and drawing.
//
// The world is also what the chunk handler reaches: chunk requests and data, keep-alive pings and block messages.
//
// Threads: NetworkTick and the chunk-ping keep-alive on the network thread; Update, Render and Stop on the main
// thread; message handlers and pool workers push changes and liquid groups. Each queue has its own lock; an element
// is popped under the lock and handled after it is released. Lock order: the chunk map's lock before a chunk's; the
// world-client map's lock (shared) before a world client's own lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/frame_clock.h"
#include "core/locked_map.h"
#include "core/locked_queue.h"
#include "core/math_types.h"
#include "core/object.h"
#include "network/chunk_link.h"
#include "world/block_change.h"
#include "world/chunk_map.h"
#include "world/world_block_fade.h"
#include "world/world_client.h"
#include "world/world_clock.h"
#include "world/world_links.h"

namespace Network {
class CVoskNetwork;
}

namespace Physics {
class CPhysicalWorld;
class CPhysicsChunk;
}  // namespace Physics

namespace Multiverse {

struct WorldBlockIndexKey;
struct WorldBlockIndexKeyHash;

// One chunk a client wants: bit 0 of the flags asks for its data; the level is the stage the host should reach.
struct ChunkRequest {
    static constexpr uint8_t kSendData = 1;
    uint8_t m_flags = 0;
    uint8_t m_level = 0;
    Math::VectorInt3 m_key;
};

// One chunk's changed liquid cells, as the fluid simulation hands them to the world (7 bytes a cell).
struct LiquidPlaceGroupData {
    static constexpr size_t kCellBytes = 7;
    Math::VectorInt3 m_chunk;
    std::vector<uint8_t> m_cells;
};

// The 64-bit FNV-1a over the four bytes of a player id, each taken unsigned.
struct ObjectIdHash {
    size_t operator()(uint32_t id) const;
};

class CWorld : public IObject, public Network::IChunkLink {
public:
    // A change's cell must lie within this distance of where the host holds the requesting pawn (the strike limit).
    static constexpr float kPlaceReach = 8.0f;
    static constexpr float kLiquidInterval = 0.25f;
    // How far beyond the world's range a client may ask for chunks: its request ring reaches five chunks past its
    // view, and a moving player is a chunk or two ahead of the host's idea of its position.
    static constexpr int32_t kRequestMargin = 7;

    using SourceBlockMap = CLockedMap<WorldBlockIndexKey, uint16_t, WorldBlockIndexKeyHash>;

    CWorld();
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    void Init() override;
    void Load() override;
    void Reset() override;
    // The network endpoint given by the universe reaches the chunk map and the clock.
    void Start() override;
    void Update() override;
    void Render() override;
    void Stop() override;
    void Release() override;

    bool RegisterWorldClient(const PawnPtr& pawn);
    void DeregisterWorldClient(uint32_t playerId);
    void ProcessWorldClientReleases();
    void NetworkTick();
    // The last network tick found nothing to do: no change to apply, no chunk to tick, nothing to send.
    bool LastNetworkTickIdle() const { return m_lastTickIdle; }
    void QueueChunkRequest(const Math::VectorInt3& key, uint8_t level, uint8_t flags = 0);
    CWorldChunk* AcquireChunk(const Math::VectorInt3& key, int8_t level, bool request);
    CWorldChunk* FindChunk(const Math::VectorInt3& key);
    template <typename Fn>
    bool VisitChunk(const Math::VectorInt3& key, Fn&& fn);
    void RefreshChunksAround(const Math::VectorInt3& centre, uint8_t radius);
    void PushBlockChange(const BlockChange& change) { m_blockChanges.Push(change); }
    void PushLiquidGroup(std::unique_ptr<LiquidPlaceGroupData> group) { m_liquidGroups.Push(std::move(group)); }
    // A beacon or terminal appeared (its id) or went (0) at a block on the host.
    void OnSourceBlockChanged(const Math::VectorInt3& block, uint16_t newId);

    // What the world reads of the running game.
    bool IsHost() const { return m_host; }
    Network::CVoskNetwork* Endpoint() const { return m_endpoint; }
    Physics::CPhysicalWorld& BlockStore() const { return *m_blockStore; }
    CChunkMap& ChunkMap() { return m_chunkMap; }
    const CChunkMap& ChunkMap() const { return m_chunkMap; }
    CWorldBlockFade& Fade() { return m_fade; }
    CWorldClock& Clock() { return m_clock; }
    std::shared_ptr<CWorldClient> LocalClient() const;
    std::shared_ptr<CWorldClient> FindWorldClient(uint32_t playerId) const;
    size_t WorldClientCount() const { return m_worldClientMap.Size(); }
    uint64_t QueuedChunkRequests() const { return m_chunkRequests.Count(); }
    float NetworkDelta() const { return m_networkClock != nullptr ? m_networkClock->m_delta : 0.0f; }

    // Network::IChunkLink
    bool HasWorldClient(uint32_t playerId) override;
    bool RequestChunk(uint32_t playerId, const Math::VectorInt3& key, uint8_t level, bool sendData) override;
    void KeepChunksAlive(uint32_t playerId, const Math::VectorInt3& centre, uint8_t radius) override;
    void LoadChunkData(const ChunkDataPacket& packet) override;
    void QueueBlockChange(const BlockChange& change) override { PushBlockChange(change); }
    void ApplyBreakGroup(const BlockBreakGroupPacket& packet) override;
    void ApplyPlaceGroup(const BlockPlaceGroupPacket& packet) override;
    void ApplyLiquidGroup(const Math::VectorInt3& chunk, std::span<const uint8_t> cells) override;
    bool StrikeBlock(int32_t playerId, const Math::Vector3& cell) override;
    bool StopStrike(int32_t playerId) override;
    void ReturnOneToBarSlot(uint8_t slot, uint16_t itemId) override;
    void SetLocalRespawnPoint(const Math::Vector3& cell) override;
    void AddSignalSource(const Math::VectorInt3& block, uint16_t blockId) override;
    void RemoveSignalSource(const Math::VectorInt3& block) override;

    // Set by the owner before Start: the game around the world, the view distance of the local player (capped by
    // the world's range), the world type of generation and the universe's source-block map.
    IWorldPlayers* m_players = nullptr;
    IWorldSounds* m_sounds = nullptr;
    IWorldCreatures* m_creatures = nullptr;
    uint32_t m_viewDistance = 8;
    uint8_t m_worldRange = 32;
    uint8_t m_worldType = 0;
    SourceBlockMap* m_sourceBlocks = nullptr;
    Network::CVoskNetwork* m_endpoint = nullptr;
    CFrameClock* m_networkClock = nullptr;
    // The block store the world's chunks register in: the process-wide one, or a test's own for a second world.
    Physics::CPhysicalWorld* m_blockStore;

private:
    void ApplyBlockChanges();
    bool ValidateOnHost(const BlockChange& change);
    void AnswerOnHost(const BlockChange& change, bool accepted);
    void SendChunkRequests();
    void BroadcastLiquidGroups();
    void ForEachWorldClient(const std::function<void(CWorldClient&)>& fn);
    bool WithinRequestRange(uint32_t playerId, const Math::VectorInt3& key);

    CWorldClock m_clock;
    CWorldBlockFade m_fade;
    CLockedMap<uint32_t, std::shared_ptr<CWorldClient>, ObjectIdHash> m_worldClientMap;
    CLockedQueue<std::shared_ptr<CWorldClient>> m_worldClientReleases;
    std::shared_ptr<CWorldClient> m_localClient;
    mutable std::shared_mutex m_localClientLock;
    CChunkMap m_chunkMap;
    CWakeRecord m_blockChangeWake;
    CLockedQueue<BlockChange> m_blockChanges{&m_blockChangeWake};
    float m_liquidInterval = kLiquidInterval;
    float m_liquidTimer = 0.0f;
    CLockedQueue<std::unique_ptr<LiquidPlaceGroupData>> m_liquidGroups;
    CLockedQueue<ChunkRequest> m_chunkRequests;
    bool m_host = false;
    bool m_lastTickIdle = false;  // network thread
};

template <typename Fn>
bool CWorld::VisitChunk(const Math::VectorInt3& key, Fn&& fn)
{
    return m_chunkMap.VisitChunk(key, std::forward<Fn>(fn));
}

}  // namespace Multiverse
