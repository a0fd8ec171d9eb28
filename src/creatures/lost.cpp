/*
 * Keeps the running world's creatures in a table by id and carries each one from creation to its
 * release. Local spawns, chunk data and spawn messages all end in CreateLost, which claims the id
 * in the table before the creature is registered. Update runs the creatures, sends their moves
 * when the timer is due, then drains the removal queue into the retired list and frees from there.
 * The retired list waits on each creature's listing count, so the chunk-side methods must raise
 * and lower that count together with the chunk lists.
 */
#include "creatures/lost.h"

#include <algorithm>
#include <cmath>

#include "core/debug_log.h"
#include "core/frame_context.h"
#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "core/random.h"
#include "creatures/corrupt_source.h"
#include "creatures/lost_chunks.h"
#include "game/game_info.h"
#include "graphics/material.h"
#include "network/creature_records.h"
#include "network/packet.h"
#include "network/vosk_network.h"
#include "player/life.h"
#include "resources/resource_pack.h"
#include "world/physics_chunk.h"
#include "world/world_chunk.h"

namespace Life {

namespace {

constexpr uint64_t kMaterialKey = HashName(std::string_view("lost_source_corrupt"));
constexpr uint64_t kDissolveTextureKey = HashName(std::string_view("pixel_dissolve_cube"));
constexpr uint32_t kMaxMoveRecords = 0xFFFF;  // the message counts its records in 16 bits
constexpr uint32_t kMsgLostUnused = 47;       // accepted from a host and ignored

}  // namespace

CLost::CLost(CLife& life) : m_meshedColumns(&Multiverse::kMeshedChunkCount), m_random(&Math::RandomU64), m_life(life)
{
}

CLost::~CLost()
{
    // A creature is either in the table or in the retired list, since DrainRemovals erases it from
    // the one before adding it to the other, so these two steps delete nothing twice.
    m_table.ForEach([&](const uint32_t&, Actors::CLostActor* pCreature) { delete pCreature; });
    m_table.Clear();
    std::scoped_lock lock(m_retiredLock);
    m_retired.clear();
}

void CLost::Load()
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    m_material = pack.FindMaterial(kMaterialKey);
    Graphics::CTexture* pDissolve = pack.FindTexture(kDissolveTextureKey);
    if (m_material != nullptr && pDissolve != nullptr) {
        m_material->SetTexture(0, pDissolve);
    }
}

void CLost::Reset()
{
    m_nextId.exchange(0);
    m_broadcastTimer = 0.0f;
    // A game is over: its endpoint is gone, and a creature that no chunk took with it (a client's, never listed)
    // leaves now.
    m_network = nullptr;
    m_table.ForEach([](const uint32_t&, Actors::CLostActor* pCreature) { pCreature->Deregister(); });
    // Deregistering only queues ids, so the queue has to be drained here before the creatures can
    // be found among the retired ones.
    DrainRemovals();
    // A model job still running is waited for here rather than outliving the game.
    FreeRetired(true);
}

void CLost::Start()
{
    // Until this runs after a Reset the endpoint is null and Update skips its send; without a
    // block store, spawn messages are dropped.
    m_network = m_life.m_network;
    m_blockStore = m_life.m_world.m_blockStore;
}

void CLost::Update()
{
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    m_broadcastTimer += dt;
    const bool broadcast = m_broadcastTimer >= m_broadcastPeriod;
    if (broadcast) {
        // One period is subtracted instead of zeroing the timer, so the remainder counts towards
        // the next broadcast: with a period of 0.2, a timer at 0.22 goes on from 0.02. A frame
        // longer than two periods still sends once.
        m_broadcastTimer -= m_broadcastPeriod;
    }
    CArenaScratch scratch;
    uint8_t* pRecords = nullptr;
    size_t room = 0;
    if (broadcast) {
        // The buffer is sized before the loop, and another thread may insert a creature in
        // between. The check of written against room keeps the writes inside the buffer; a
        // creature that finds no room is left out of this broadcast.
        room = m_table.Size();
        pRecords = static_cast<uint8_t*>(scratch.Allocate(room * Actors::LostMoveData::kSize, 4));
    }
    size_t written = 0;
    m_table.ForEach([&](const uint32_t&, Actors::CLostActor* pCreature) {
        pCreature->Update();
        if (broadcast && written < room) {
            Actors::LostMoveData record;
            pCreature->WriteMoveRecord(record);
            record.Write(pRecords + written * Actors::LostMoveData::kSize);
            ++written;
        }
    });
    if (broadcast) {
        Actors::LostEntityMovePacket moves;
        // The count is clamped before the cast, which would otherwise wrap: 70000 written records
        // are sent as 65535, not as 4464. The span below is sized from the clamped count, so the
        // two agree.
        moves.m_count = static_cast<uint16_t>(std::min<size_t>(written, kMaxMoveRecords));
        moves.m_records = std::span<const uint8_t>(pRecords, moves.m_count * Actors::LostMoveData::kSize);
        if (m_network != nullptr) {
            m_network->Send(Network::kMsgLostMove, &moves, Network::kSendAll, -1);
        }
    }
    // This has to follow the loop: erasing needs the table's exclusive lock, while the loop holds
    // the shared one.
    DrainRemovals();
    FreeRetired();
}

void CLost::Render()
{
    m_table.ForEach([](const uint32_t&, Actors::CLostActor* pCreature) { pCreature->Render(); });
}

void CLost::DrainRemovals()
{
    uint32_t id = 0;
    while (m_removals.TryPop(id)) {
        Actors::CLostActor* pCreature = nullptr;
        // An id that is no longer in the table, such as one queued twice, is passed over, so a
        // creature is retired once.
        if (m_table.Erase(id, pCreature) == 0) {
            continue;
        }
        std::scoped_lock lock(m_retiredLock);
        m_retired.emplace_back(pCreature);
    }
}

void CLost::FreeRetired(bool waitForModels)
{
    std::scoped_lock lock(m_retiredLock);
    // Erasing an entry destroys its creature, and this happens while the retired lock is held.
    // With waitForModels the test leaves out the model job, and the wait then takes place in the
    // destructor.
    std::erase_if(m_retired, [&](const std::unique_ptr<Actors::CLostActor>& pCreature) {
        // A creature's destructor waits for its model job.
        return waitForModels ? !pCreature->IsListed() && !pCreature->IsRegistered() : pCreature->CanBeFreed();
    });
}

size_t CLost::RetiredCount() const
{
    std::scoped_lock lock(m_retiredLock);
    return m_retired.size();
}

uint32_t CLost::ViewDistance() const { return App::CGameInfo::Get().m_settings.m_video.m_pending.m_viewDistance; }

Actors::CCorruptSource* CLost::CreateLost(const Actors::LostSaveData& record, bool checked,
                                          const Math::VectorInt3* pChunk)
{
    // The column is looked at only for a checked record; an unchecked one is taken as it is.
    if (checked && !record.IsAcceptable(pChunk)) {
        DebugLog(kLogWarning, kLogChannelCreatures, "A creature record was refused (kind %d, id %d)", record.m_kind,
                 record.m_id);
        return nullptr;
    }
    // This is an early way out that saves building the creature. Another thread can still take the
    // id afterwards, so the insertion below decides.
    if (record.m_id != Actors::LostSaveData::kNewId && m_table.Contains(static_cast<uint32_t>(record.m_id))) {
        return nullptr;
    }
    auto pCreature = std::make_unique<Actors::CCorruptSource>(*this);
    pCreature->LoadSaveData(record);
    if (record.m_id == Actors::LostSaveData::kNewId) {
        pCreature->SetId(m_nextId.fetch_add(1));
    }
    // The id is taken before the creature enters the world, so two records of one id (a spawn message and chunk
    // data at once) make one creature; the update passes over it until it is registered.
    Actors::CCorruptSource* pCreated = pCreature.get();
    // When the id is already taken, the unique_ptr still owns the new creature and frees it on
    // return. Ownership passes to the table only after the insertion has succeeded.
    if (!m_table.InsertIfAbsent(pCreated->GetId(), pCreated)) {
        return nullptr;
    }
    pCreature.release();
    pCreated->Register();
    return pCreated;
}

Actors::CCorruptSource* CLost::TrySpawn(const Actors::LostSaveData& record, const Veto& veto)
{
    const auto count = static_cast<int64_t>(m_table.Size());
    // With 160 meshed columns a spawn passes this test at 10 registered creatures (160 > 160 is
    // false) and is refused at 11 (176 > 160). The product is formed in 64 bits so that it cannot
    // overflow.
    if (count * kColumnsPerCreature > static_cast<int64_t>(m_meshedColumns->load())) {
        return nullptr;
    }
    const float point[3] = {record.m_position.x, record.m_position.y, record.m_position.z};
    float pawnSquared = 0.0f;
    float respawnSquared = 0.0f;
    m_life.NearestDistances(point, pawnSquared, respawnSquared);
    // The distances come back squared, hence the roots: a nearest pawn at 225 is 15 away and
    // refuses the spawn, while one at 256 is exactly 16 away and does not.
    if (std::sqrt(pawnSquared) < kMinPawnDistance || std::sqrt(respawnSquared) < kMinRespawnDistance) {
        return nullptr;
    }
    // The callback returns true to let the spawn happen and false to stop it; an empty one stops
    // nothing. It is asked last, after the registry's own limits have passed.
    if (veto && !veto(point)) {
        return nullptr;
    }
    return CreateLost(record);
}

bool CLost::VisitLost(uint32_t id, const std::function<void(Actors::CLostActor&)>& fn)
{
    // The exclusive lock: a message never reaches a creature while the main thread updates it.
    bool found = false;
    // fn runs inside the table's lock, so it must not go back to the table; a creature that leaves
    // during the call queues its id instead.
    m_table.VisitExclusive(id, [&](Actors::CLostActor* pCreature) {
        fn(*pCreature);
        found = true;
    });
    return found;
}

bool CLost::ApplyMessage(uint32_t messageType, std::span<const uint8_t> body)
{
    switch (messageType) {
    case Network::kMsgLostSpawn: {
        Actors::LostEntitySpawnPacket spawn;
        if (!spawn.Read(body)) {
            return false;
        }
        SpawnCreature(spawn);
        return true;
    }
    case Network::kMsgLostMove: {
        Actors::LostEntityMovePacket moves;
        if (!moves.Read(body)) {
            return false;
        }
        for (uint32_t i = 0; i < moves.m_count; ++i) {
            const std::span<const uint8_t> record =
                moves.m_records.subspan(i * Actors::LostMoveData::kSize, Actors::LostMoveData::kSize);
            // The record is decoded here only for its id, and the creature receives the raw bytes.
            // Each record takes the table lock separately, and one that names an unknown creature
            // is skipped without failing the message.
            ApplyCreatureRecord(Actors::LostMoveData::Read(record.data()).m_creatureId, Network::kMsgLostMove, record);
        }
        return true;
    }
    case Network::kMsgLostKill: {
        Actors::LostEntityKillPacket kill;
        if (!kill.Read(body)) {
            return false;
        }
        ApplyCreatureRecord(kill.m_creatureId, Network::kMsgLostKill, body);
        return true;
    }
    // Returning true keeps this type apart from a malformed or foreign message.
    case kMsgLostUnused:
        return true;
    default:
        return false;
    }
}

void CLost::SpawnCreature(const Actors::LostEntitySpawnPacket& spawn)
{
    // A spawn for a column this client does not hold is dropped.
    if (m_blockStore != nullptr && Actors::IsColumnLoaded(*m_blockStore, spawn.m_chunk)) {
        CreateLost(Actors::LostSaveData::FromRecord(spawn.m_creature), true, &spawn.m_chunk);
    }
}

void CLost::ApplyCreatureRecord(int32_t creatureId, uint32_t messageType, std::span<const uint8_t> record)
{
    VisitLost(static_cast<uint32_t>(creatureId),
              [&](Actors::CLostActor& creature) { creature.ApplyLostPacket(messageType, record); });
}

// The world's side

Physics::IChunkActor* CLost::TrySpawnLost(const float point[3], const Veto& veto, uint32_t& id)
{
    Actors::LostSaveData record;
    record.m_position = Math::Vector3{point[0], point[1], point[2]};
    Actors::CCorruptSource* pCreature = TrySpawn(record, veto);
    if (pCreature == nullptr) {
        return nullptr;
    }
    // The random tick lists it in its chunk.
    pCreature->NoteListed();
    // The id is written only on success; a refused spawn leaves the caller's variable untouched.
    id = pCreature->GetId();
    return pCreature;
}

void CLost::RestoreLost(Physics::CPhysicsChunk& chunk, const Multiverse::LostRecord& record)
{
    Actors::CCorruptSource* pCreature = CreateLost(Actors::LostSaveData::FromRecord(record), true, &chunk.m_key);
    if (pCreature != nullptr) {
        // The listing is counted before the insertion, so the creature never sits in the list
        // while its count says that nothing holds it.
        pCreature->NoteListed();
        chunk.m_losts.Insert(pCreature->GetId(), pCreature);
    }
}

void CLost::CollectLosts(const Physics::CPhysicsChunk& chunk, std::vector<Multiverse::LostRecord>& out)
{
    chunk.m_losts.ForEach([&](const uint32_t&, Physics::IChunkActor* pActor) {
        // The list holds the general chunk actor type, so entries that are not creatures are
        // passed over. Records are appended to whatever out already contains.
        if (const auto* pCreature = dynamic_cast<const Actors::CLostActor*>(pActor)) {
            Actors::LostSaveData record;
            pCreature->GetSaveData(record);
            out.push_back(record.ToRecord());
        }
    });
}

void CLost::DeregisterLosts(Physics::CPhysicsChunk& chunk)
{
    // The creatures are gathered first because LeaveLostList erases from the very list that
    // ForEach is walking.
    std::vector<Actors::CLostActor*> listed;
    chunk.m_losts.ForEach([&](const uint32_t&, Physics::IChunkActor* pActor) {
        if (auto* pCreature = dynamic_cast<Actors::CLostActor*>(pActor)) {
            listed.push_back(pCreature);
        }
    });
    for (Actors::CLostActor* pCreature : listed) {
        Actors::LeaveLostList(chunk, *pCreature);
        // One that moved on into a neighbour and was still listed here stays in the world.
        if (pCreature->ForgetChunk(chunk.m_key)) {
            pCreature->Deregister();
        }
    }
}

}  // namespace Life
