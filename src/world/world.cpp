/*
 * Runs a played world's shared state: the clients of its players, its chunks, and the queues
 * through which block changes, chunk requests, liquid groups and departed clients reach the
 * network pass. Start decides from the endpoint's type whether this side is the host, and most
 * later branches hang on that flag. NetworkTick then drains the queues: the host validates,
 * applies and answers block changes and broadcasts liquid, while a client applies what it is given
 * and sends its chunk requests. The chunk handler's methods bound what a remote player may ask for
 * before the chunk map is touched. Stop empties clients, chunks and queues so that nothing carries
 * over into the next Start.
 */
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blocks/item_id.h"
#include "core/debug_log.h"
#include "core/frame_context.h"
#include "network/block_records.h"
#include "network/message_validation.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"
#include "world/chunk_simulation.h"
#include "world/physical_world.h"
#include "world/universe.h"
#include "world/world_chunk.h"

namespace Multiverse {

size_t ObjectIdHash::operator()(uint32_t id) const
{
    // Feeds the id's four bytes to the hash one at a time, lowest first: 0x00000102 goes in as 02,
    // 01, 00, 00.
    uint64_t hash = kFnvOffsetBasis;
    for (int shift = 0; shift < 32; shift += 8) {
        hash = HashStep(hash, (id >> shift) & 0xFF);
    }
    return static_cast<size_t>(hash);
}

CWorld::CWorld() : m_networkClock(&App::CFrameContext::Get().m_networkClock), m_blockStore(&Physics::GetPhysicalWorld())
{
    m_chunkMap.SetWorld(this);
}

CWorld::~CWorld() = default;

void CWorld::Init()
{
    m_chunkMap.Preallocate();
    m_fade.Init();
}

void CWorld::Load() { m_fade.Load(); }

// Touches the clock and the fade alone; clients, chunks and queues are emptied by Stop.
void CWorld::Reset()
{
    m_clock.Reset();
    m_fade.Reset();
}

void CWorld::Start()
{
    // The endpoint must be set before this runs: the role is read from its type, and a null
    // endpoint counts as not being the host.
    m_host = dynamic_cast<Network::CVoskServer*>(m_endpoint) != nullptr;
    m_chunkMap.SetNetwork(m_endpoint);
    m_clock.m_endpoint = m_endpoint;
    m_liquidTimer = 0.0f;
}

void CWorld::Update()
{
    m_clock.Update();
    m_fade.Update();
}

void CWorld::Render()
{
    ForEachWorldClient([](CWorldClient& client) { client.Render(); });
    m_fade.Render();
}

void CWorld::Stop()
{
    // Clients already deregistered are no longer in the map, so the loop over the map below would
    // miss them; they are released from their queue first.
    ProcessWorldClientReleases();
    {
        std::unique_lock lock(m_localClientLock);
        m_localClient.reset();
    }
    // Release has to run before Clear, which removes the entries this loop walks.
    ForEachWorldClient([](CWorldClient& client) { client.Release(); });
    m_worldClientMap.Clear();
    std::shared_ptr<CWorldClient> dropped;
    while (m_worldClientReleases.TryPop(dropped)) {
    }
    m_chunkMap.ReleaseAll();
    // Changes, requests and liquid groups still waiting belong to the world being stopped; left
    // queued, the next world's first passes would apply or send them.
    BlockChange change;
    while (m_blockChanges.TryPop(change)) {
    }
    ChunkRequest request;
    while (m_chunkRequests.TryPop(request)) {
    }
    std::unique_ptr<LiquidPlaceGroupData> group;
    while (m_liquidGroups.TryPop(group)) {
    }
}

void CWorld::Release()
{
    m_fade.Release();
    m_chunkMap.Clear();
}

// Hands out a shared pointer copied under the lock, so the client stays alive for the caller even
// when Stop resets the member meanwhile. It is null while no local pawn has been registered.
std::shared_ptr<CWorldClient> CWorld::LocalClient() const
{
    std::shared_lock lock(m_localClientLock);
    return m_localClient;
}

std::shared_ptr<CWorldClient> CWorld::FindWorldClient(uint32_t playerId) const
{
    // Copies the pointer out during the visit, so the caller can use the client after the visit
    // has ended. An unknown id leaves it null, which callers must test for.
    std::shared_ptr<CWorldClient> found;
    const_cast<CLockedMap<uint32_t, std::shared_ptr<CWorldClient>, ObjectIdHash>&>(m_worldClientMap)
        .VisitDirect(playerId, [&](std::shared_ptr<CWorldClient>& client) { found = client; });
    return found;
}

void CWorld::ForEachWorldClient(const std::function<void(CWorldClient&)>& fn)
{
    m_worldClientMap.ForEach([&](const uint32_t&, const std::shared_ptr<CWorldClient>& client) {
        if (client != nullptr) {
            fn(*client);
        }
    });
}

// World clients

bool CWorld::RegisterWorldClient(const PawnPtr& pawn)
{
    const uint32_t id = pawn->GetObjectId();
    // A second registration under the same id is turned down and the first client stays in place.
    if (m_worldClientMap.Contains(id)) {
        return false;
    }
    auto client = std::make_shared<CWorldClient>(*this, pawn);
    // The local player cannot see further than the world streams: a view distance of 12 in a world
    // of range 8 becomes 8. This is settled before Init runs on the new client.
    if (pawn->IsLocal()) {
        m_viewDistance = std::min<uint32_t>(m_viewDistance, m_worldRange);
    }
    client->Init();
    // Inserted only after Init, so a loop over the map does not meet a half-prepared client.
    m_worldClientMap.Insert(id, client);
    if (pawn->IsLocal()) {
        std::unique_lock lock(m_localClientLock);
        m_localClient = client;
    }
    return true;
}

// Takes the client out of the map at once but leaves its Release to ProcessWorldClientReleases,
// which runs in the next network pass or in Stop. An unknown id does nothing.
void CWorld::DeregisterWorldClient(uint32_t playerId)
{
    DebugLog(kLogInfo, kLogChannelNetwork, "DeregisterWorldClient(ObjectId playerId)");
    std::shared_ptr<CWorldClient> removed;
    if (m_worldClientMap.Erase(playerId, removed) != 0) {
        DebugLog(kLogInfo, kLogChannelNetwork, "m_worldClientMap.Erase(playerId, pWorldClient)");
        m_worldClientReleases.Push(std::move(removed));
        DebugLog(kLogInfo, kLogChannelNetwork, "DeregisterWorldClient(ObjectId playerId) --- END");
    }
}

void CWorld::ProcessWorldClientReleases()
{
    std::shared_ptr<CWorldClient> client;
    while (m_worldClientReleases.TryPop(client)) {
        client->Release();
        client.reset();
    }
}

// Chunks

CWorldChunk* CWorld::AcquireChunk(const Math::VectorInt3& key, int8_t level, bool request)
{
    // The created flag tells a chunk made by this call from one that was already there, so a
    // client asks the host for the data once and not on each later acquire.
    bool created = false;
    CWorldChunk* pChunk = m_chunkMap.GetOrCreateChunk(key, level, nullptr, CChunkMap::kCreate, &created);
    if (!m_host && created && request) {
        QueueChunkRequest(key, static_cast<uint8_t>(level), ChunkRequest::kSendData);
    }
    return pChunk;
}

CWorldChunk* CWorld::FindChunk(const Math::VectorInt3& key)
{
    return m_chunkMap.GetOrCreateChunk(key, kStageNone, nullptr, CChunkMap::kFind);
}

void CWorld::QueueChunkRequest(const Math::VectorInt3& key, uint8_t level, uint8_t flags)
{
    // The host has nobody to ask, so its requests are dropped here; a client's wait for
    // SendChunkRequests.
    if (m_host) {
        return;
    }
    m_chunkRequests.Push(ChunkRequest{flags, level, key});
}

void CWorld::RefreshChunksAround(const Math::VectorInt3& centre, uint8_t radius)
{
    const int r = radius;
    // The square is half open: radius 2 covers offsets -2 to 1 on both axes, 16 chunks in all, and
    // radius 0 covers none. The y of the centre is kept throughout.
    for (int i = -r; i < r; ++i) {
        for (int j = -r; j < r; ++j) {
            const Math::VectorInt3 key{centre.x + i, centre.y, centre.z + j};
            // The host creates the chunks that are missing, while a client only looks up those it
            // has.
            m_chunkMap.GetOrCreateChunk(key, kStageNone, nullptr, m_host ? CChunkMap::kCreate : CChunkMap::kFind);
        }
    }
    // A client passes the same centre and radius on to the host. The host itself sends nothing
    // here, which also holds when KeepChunksAlive calls this for a player.
    if (!m_host && m_endpoint != nullptr) {
        ChunkPingPacket ping;
        ping.m_centre = centre;
        ping.m_radius = radius;
        m_endpoint->Send(Network::kMsgChunkPing, &ping, Network::kSendAll, -1);
    }
}

// The network pass

void CWorld::NetworkTick()
{
    const float dt = NetworkDelta();
    // Sampled before the calls below drain both queues; read afterwards, the counts could be zero
    // and a busy pass would look idle.
    bool idle = m_blockChanges.Count() == 0 && m_worldClientReleases.Count() == 0;
    ApplyBlockChanges();
    ProcessWorldClientReleases();
    ForEachWorldClient([dt](CWorldClient& client) { client.UpdateStreaming(dt); });
    // Tick stands on the left on purpose: with idle first, the short-circuit would skip the chunk
    // map's tick in each pass that had other work.
    idle = !m_chunkMap.Tick(dt) && idle;
    // Liquid groups wait for their broadcast timer whatever the pace of the passes.
    m_lastTickIdle = idle && m_chunkRequests.Count() == 0;
    if (!m_host) {
        SendChunkRequests();
        return;
    }
    // The timer gains twice the pass time, so an interval of 1 is reached after four passes of
    // 0.125.
    m_liquidTimer += 2.0f * dt;
    if (m_liquidTimer >= m_liquidInterval) {
        // Subtracting the interval instead of zeroing the timer keeps the overshoot: 1.25 against
        // an interval of 1 leaves 0.25 towards the next broadcast. At most one broadcast goes out
        // per pass.
        m_liquidTimer -= m_liquidInterval;
        BroadcastLiquidGroups();
    }
}

namespace {

Physics::BlockRef RefOf(const BlockChange& change)
{
    // Carries the state the cell is to have, not the one it had; a break therefore arrives as
    // block id 0.
    Physics::BlockRef ref;
    ref.m_slot = change.m_slot;
    ref.m_blockId = change.m_newId;
    ref.m_data = change.m_newData;
    ref.m_position[0] = change.m_position[0];
    ref.m_position[1] = change.m_position[1];
    ref.m_position[2] = change.m_position[2];
    return ref;
}

Math::Vector3 CellOf(const BlockChange& change)
{
    return Math::Vector3{change.m_position[0], change.m_position[1], change.m_position[2]};
}

}  // namespace

// Drains the queued changes in order. On the host each one is validated, stored and answered; on a
// client it is written without a check, because the decision was the host's.
void CWorld::ApplyBlockChanges()
{
    BlockChange change;
    while (m_blockChanges.TryPop(change)) {
        bool accepted = true;
        if (!m_host) {
            m_blockStore->SetBlock(change.m_requester, RefOf(change), false);
            // A refusal is still written to the store above, since it carries the cell's restored
            // content; the flag only keeps it from sounding like a successful change.
            accepted = (change.m_flags & BlockChange::kRefused) == 0;
        } else {
            const bool approved = ValidateOnHost(change);
            // The store is touched only after approval, as the short-circuit skips SetBlock for a
            // change that failed validation.
            accepted = approved && m_blockStore->SetBlock(change.m_requester, RefOf(change), true);
            // Covers a placement that was approved but that the store then turned down. Breaks
            // (new id 0) and changes without a requesting player (-1) have no placed item to give
            // back.
            if (approved && !accepted && change.m_newId != 0 && change.m_requester != -1 && m_players != nullptr) {
                m_players->RefundPlacement(change.m_requester, change.m_slot, change.m_newId);
            }
            AnswerOnHost(change, accepted);
        }
        if (accepted && (change.m_flags & BlockChange::kSilent) == 0 && m_sounds != nullptr) {
            // A placement sounds like the new block and a break like the one removed: old 7 and
            // new 0 plays 7, old 7 and new 5 plays 5.
            m_sounds->PlayBlock(change.m_newId != 0 ? change.m_newId : change.m_oldId, change.m_position);
        }
    }
}

bool CWorld::ValidateOnHost(const BlockChange& change)
{
    // A requester of -1 stands for no player, so there is no pawn or inventory to check the change
    // against.
    if (change.m_requester == -1) {
        return true;
    }
    float pawn[3] = {};
    // Without a registry or a known pawn position a player's change is refused, not let through.
    if (m_players == nullptr || !m_players->GetPawnPosition(change.m_requester, pawn)) {
        return false;
    }
    if (change.m_newId != 0) {
        // A placement is checked against where the host holds the pawn, not only against its inventory.
        const float dx = change.m_position[0] - pawn[0];
        const float dy = change.m_position[1] - pawn[1];
        const float dz = change.m_position[2] - pawn[2];
        // Written as a negated "less than" so that a NaN distance is refused too; testing for
        // "greater or equal" would let it pass. A distance of exactly kPlaceReach is out of reach.
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < kPlaceReach)) {
            return false;
        }
    }
    return m_players->ApproveBlockChange(change.m_requester, change);
}

void CWorld::AnswerOnHost(const BlockChange& change, bool accepted)
{
    if (m_endpoint == nullptr) {
        return;
    }
    if (accepted) {
        BlockPlacePacket place;
        place.m_flags = change.m_flags;
        place.m_itemBarSlot = change.m_slot;
        place.m_newId = change.m_newId;
        place.m_oldId = change.m_oldId;
        place.m_data = change.m_newData;
        place.m_cell = CellOf(change);
        // The other players get the place message, for breaks as well (new id 0), while the
        // requester gets an acknowledgement that also returns the old data.
        m_endpoint->Send(Network::kMsgBlockPlace, &place, Network::kSendAllButTarget, change.m_requester);
        BlockBreakPacket ack;
        ack.m_flags = change.m_flags;
        ack.m_itemBarSlot = change.m_slot;
        ack.m_oldData = change.m_oldData;
        ack.m_oldId = change.m_oldId;
        ack.m_newId = change.m_newId;
        ack.m_cell = CellOf(change);
        m_endpoint->Send(Network::kMsgBlockBreakAck, &ack, Network::kSendTarget, change.m_requester);
        // Done only once the terminal is accepted, so a refused placement leaves the respawn point
        // where it was.
        if (change.m_newId == Actors::Terminal && change.m_requester != -1 && m_players != nullptr) {
            m_players->SetRespawnPoint(change.m_requester, change.m_position, change.m_newData);
        }
        return;
    }
    // The requester restores the cell from the refusal. It names what the requester thought the cell held, which is
    // not always what the host holds: a break that reaches the host after the same player's earlier break of that
    // cell (or another player's) names a block the host no longer has, and restoring it would leave that player a
    // block nobody else sees, one whose every later break is refused again. So the refusal carries the cell as the
    // host holds it.
    uint16_t heldId = change.m_oldId;
    // Both values start as the requester's own view of the cell, which is what goes back if the
    // read below leaves them unchanged.
    uint8_t heldData = change.m_oldData;
    const float cell[3] = {change.m_position[0], change.m_position[1], change.m_position[2]};
    m_blockStore->ReadSettledCell(cell, heldId, heldData);
    BlockFailedPacket failed;
    // Adds the refusal bit to the flags the change came with; it is the same bit ApplyBlockChanges
    // tests on a client.
    failed.m_flags = static_cast<uint8_t>(change.m_flags | BlockChange::kRefused);
    failed.m_itemBarSlot = change.m_slot;
    failed.m_newId = change.m_newId;
    failed.m_oldId = heldId;
    failed.m_data = heldData;
    failed.m_cell = CellOf(change);
    m_endpoint->Send(Network::kMsgBlockFailed, &failed, Network::kSendTarget, change.m_requester);
}

void CWorld::SendChunkRequests()
{
    // The cast gives null for a missing endpoint or one of another type; the requests then stay
    // queued.
    auto* pClient = dynamic_cast<Network::CVoskClient*>(m_endpoint);
    const uint64_t queued = m_chunkRequests.Count();
    if (pClient == nullptr || queued == 0) {
        return;
    }
    // The host reads at most this many entries from one message; the rest go in the next pass.
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(queued, Network::kMaxChunkRequests));
    const int32_t playerId = pClient->GetPlayerId();
    // The size is fixed before the body is filled, so the callback must write exactly n entries:
    // it is bounded by the same n and pops no more than that.
    const uint64_t size = ChunkRequestPacket::kFixedSize + ChunkRequestPacket::kEntrySize * n;
    pClient->QueueMessage(Network::kMsgChunkRequest, size, [this, n, playerId](uint8_t* body) {
        uint32_t popped = 0;
        ChunkRequest request;
        uint8_t* entry = body + ChunkRequestPacket::kFixedSize;
        // Only this thread pops, so the n counted are all there.
        while (popped < n && m_chunkRequests.TryPop(request)) {
            Network::CWireWriter(entry).U8(request.m_flags).U8(request.m_level).Key(request.m_key);
            entry += ChunkRequestPacket::kEntrySize;
            ++popped;
        }
        // The header at the front is written last, when the number of entries actually popped is
        // known.
        Network::CWireWriter(body).I32(playerId).U32(popped);
    });
}

void CWorld::BroadcastLiquidGroups()
{
    // Without an endpoint the groups stay queued instead of being popped and lost.
    if (m_liquidGroups.Count() == 0 || m_endpoint == nullptr) {
        return;
    }
    std::vector<std::unique_ptr<LiquidPlaceGroupData>> groups;
    std::unique_ptr<LiquidPlaceGroupData> group;
    while (m_liquidGroups.TryPop(group)) {
        groups.push_back(std::move(group));
    }
    std::vector<uint8_t> body;
    for (const auto& g : groups) {
        // The count is rounded down to whole cells, and the sizes below derive from it, so
        // trailing bytes short of a full cell are not sent.
        const auto cells = static_cast<uint32_t>(g->m_cells.size() / LiquidPlaceGroupData::kCellBytes);
        // Kept as an offset, not a pointer, because the resize may move the buffer.
        const size_t at = body.size();
        body.resize(at + LiquidPlaceGroupPacket::kGroupFixedSize + LiquidPlaceGroupData::kCellBytes * cells);
        // Each group is its length, chunk key, cell count and cells. The length leaves out its own
        // field: the 16 covers the key's three 32-bit coordinates and the 32-bit count.
        Network::CWireWriter(body.data() + at)
            .U32(static_cast<uint32_t>(16 + LiquidPlaceGroupData::kCellBytes * cells))
            .Key(g->m_chunk)
            .U32(cells)
            .Bytes(g->m_cells.data(), LiquidPlaceGroupData::kCellBytes * cells);
    }
    LiquidPlaceGroupPacket packet;
    packet.m_groupCount = static_cast<uint32_t>(groups.size());
    packet.m_groups = body;
    m_endpoint->Send(Network::kMsgLiquidPlaceGroup, &packet, Network::kSendAll, -1);
}

// Keeps three parties in step on the host: the player registry, the stored source-block map and
// the clients. A new id of 0 means the source is gone; any other id is a source now standing at
// that block.
void CWorld::OnSourceBlockChanged(const Math::VectorInt3& block, uint16_t newId)
{
    if (!m_host) {
        return;
    }
    const WorldBlockIndexKey key{block.x, block.y, block.z};
    // The host runs every pawn's signal loss: each takes the change now, not only when it next arrives or respawns.
    if (m_players != nullptr) {
        m_players->SourceBlockChanged(block, newId);
    }
    if (newId != 0) {
        if (m_sourceBlocks != nullptr) {
            m_sourceBlocks->Insert(key, newId);
        }
        if (m_endpoint != nullptr) {
            SourceBlockAddedPacket added;
            added.m_block = block;
            added.m_blockId = newId;
            m_endpoint->Send(Network::kMsgSourceBlockAdded, &added, Network::kSendAll, -1);
        }
        return;
    }
    if (m_sourceBlocks != nullptr) {
        uint16_t removed = 0;
        // Erase hands back the removed id, which is not needed here.
        m_sourceBlocks->Erase(key, removed);
    }
    if (m_endpoint != nullptr) {
        SourceBlockRemovedPacket removed;
        removed.m_block = block;
        m_endpoint->Send(Network::kMsgSourceBlockRemoved, &removed, Network::kSendAll, -1);
    }
}

// The chunk handler's side

bool CWorld::HasWorldClient(uint32_t playerId) { return m_worldClientMap.Contains(playerId); }

bool CWorld::WithinRequestRange(uint32_t playerId, const Math::VectorInt3& key)
{
    std::shared_ptr<CWorldClient> client = FindWorldClient(playerId);
    // Chunks are requested on the single layer y = 0; any other y, or a player without a world
    // client, is refused.
    if (client == nullptr || key.y != 0) {
        return false;
    }
    // A player sees at most the world's range; its ring asks a few chunks further.
    const Math::VectorInt3 centre = client->Centre();
    const int32_t limit = static_cast<int32_t>(m_worldRange) + kRequestMargin;
    // The difference is taken in 64 bits because the key comes from the request: 2147483647 minus
    // a centre of -10 would overflow 32 bits. The bound is a square around the player, edges
    // included.
    return std::llabs(static_cast<int64_t>(key.x) - centre.x) <= limit &&
           std::llabs(static_cast<int64_t>(key.z) - centre.z) <= limit;
}

bool CWorld::RequestChunk(uint32_t playerId, const Math::VectorInt3& key, uint8_t level, bool sendData)
{
    // Checked before the chunk map is asked, since kCreate would otherwise make the host build a
    // chunk wherever a request points.
    if (!WithinRequestRange(playerId, key)) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Chunk request of %u for %d,%d refused: outside its view",
                 playerId, key.x, key.z);
        return false;
    }
    CWorldChunk* pChunk = m_chunkMap.GetOrCreateChunk(key, static_cast<int8_t>(level), nullptr, CChunkMap::kCreate,
                                                      nullptr, [&](CWorldChunk& chunk) {
                                                          // The send is queued from within the chunk map's
                                                          // call, on the chunk it has just found or made.
                                                          // Without sendData the chunk is still brought in,
                                                          // but nothing is queued for the player.
                                                          if (sendData) {
                                                              chunk.QueueSend(playerId, level);
                                                          }
                                                      });
    return pChunk != nullptr;
}

void CWorld::KeepChunksAlive(uint32_t playerId, const Math::VectorInt3& centre, uint8_t radius)
{
    std::shared_ptr<CWorldClient> client = FindWorldClient(playerId);
    if (client == nullptr) {
        return;
    }
    // The square a client keeps alive reaches its view plus its request ring; anything beyond the world's range,
    // or around a centre far from where the host holds the player, is not this player's to keep.
    const Math::VectorInt3 held = client->Centre();
    if (std::llabs(static_cast<int64_t>(centre.x) - held.x) > kRequestMargin ||
        std::llabs(static_cast<int64_t>(centre.z) - held.z) > kRequestMargin) {
        return;
    }
    // Capped at 255 before narrowing: a range of 252 gives 257, which would wrap to 1 in eight
    // bits. A radius beyond the limit is cut down, not refused: with range 8, a radius of 40
    // becomes 13.
    const auto limit = static_cast<uint8_t>(std::min<uint32_t>(m_worldRange + 5u, 255u));
    RefreshChunksAround(centre, std::min(radius, limit));
}

void CWorld::LoadChunkData(const ChunkDataPacket& packet)
{
    // The chunk is created when absent, so the data is taken whether or not it was acquired here
    // before.
    m_chunkMap.GetOrCreateChunk(packet.m_chunk, kStageNone, &packet, CChunkMap::kCreate);
}

void CWorld::ApplyBreakGroup(const BlockBreakGroupPacket& packet)
{
    m_blockStore->WithChunk(packet.m_chunk, [&](Physics::CPhysicsChunk& chunk) {
        // The namespace must be spelled out: inside the class the plain name finds this member,
        // not the free function. Groups go straight to the chunk and bypass the change queue, with
        // its validation, answers and sounds.
        Multiverse::ApplyBreakGroup(chunk, packet);
    });
}

void CWorld::ApplyPlaceGroup(const BlockPlaceGroupPacket& packet)
{
    m_blockStore->WithChunk(packet.m_chunk, [&](Physics::CPhysicsChunk& chunk) {
        Multiverse::ApplyPlaceGroup(chunk, packet);
    });
}

void CWorld::ApplyLiquidGroup(const Math::VectorInt3& chunk, std::span<const uint8_t> cells)
{
    m_blockStore->WithChunk(chunk, [&](Physics::CPhysicsChunk& physics) { ApplyLiquidCells(physics, cells); });
}

bool CWorld::StrikeBlock(int32_t playerId, const Math::Vector3& cell)
{
    const float position[3] = {cell.x, cell.y, cell.z};
    // Without a player registry the strike reports false, as one that did not take effect.
    return m_players != nullptr && m_players->StrikeBlock(playerId, position);
}

bool CWorld::StopStrike(int32_t playerId) { return m_players != nullptr && m_players->StopStrike(playerId); }

void CWorld::ReturnOneToBarSlot(uint8_t slot, uint16_t itemId)
{
    if (m_players != nullptr) {
        m_players->ReturnOneToBarSlot(slot, itemId);
    }
}

void CWorld::SetLocalRespawnPoint(const Math::Vector3& cell)
{
    if (m_players != nullptr) {
        const float position[3] = {cell.x, cell.y, cell.z};
        m_players->SetLocalRespawnPoint(position);
    }
}

// Tells only the player registry; unlike OnSourceBlockChanged it neither stores the source in the
// map nor sends a message, and it does not depend on being the host.
void CWorld::AddSignalSource(const Math::VectorInt3& block, uint16_t blockId)
{
    if (m_players != nullptr) {
        m_players->AddSignalSource(block, blockId);
    }
}

void CWorld::RemoveSignalSource(const Math::VectorInt3& block)
{
    if (m_players != nullptr) {
        m_players->RemoveSignalSource(block);
    }
}

}  // namespace Multiverse
