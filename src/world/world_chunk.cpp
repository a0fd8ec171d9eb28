#include "world/world_chunk.h"

#include <algorithm>
#include <cstring>

#include "core/debug_log.h"
#include "core/destroy_queue.h"
#include "core/frame_context.h"
#include "core/hash_name.h"
#include "core/random.h"
#include "graphics/camera_data.h"
#include "graphics/depth_box_tests.h"
#include "graphics/material.h"
#include "graphics/mesh_data.h"
#include "graphics/mesh_renderer.h"
#include "network/block_records.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"
#include "resources/resource_pack.h"
#include "world/chunk_facing.h"
#include "world/chunk_hidden_runs.h"
#include "world/chunk_persistence.h"
#include "world/chunk_simulation.h"
#include "world/game_loader.h"
#include "world/physical_world.h"
#include "world/terrain_generator.h"
#include "world/view_box.h"
#include "world/world.h"

namespace Multiverse {

std::atomic<int32_t> kMeshedChunkCount{0};
std::atomic<int64_t> kChunkMeshBytes{0};

namespace {

// Set while the main thread follows and draws the solid meshes (see HoldSolidSwaps). Read under a chunk's buffer
// lock: a swap either ends before the main thread takes that lock, or sees the hold and waits for a later pass.
std::atomic<uint8_t> g_solidSwapsHeld{0};

constexpr uint64_t kWaterMaterialKey = HashName(std::string_view("world_water_default"));
constexpr uint64_t kWaterCutoutMaterialKey = HashName(std::string_view("world_water_cutout_default"));
constexpr uint64_t kChunkOpaqueKey = HashName(std::string_view("world_chunk_opaque"));

float RandomUnit() { return static_cast<float>(static_cast<double>(Math::RandomU64()) * 0x1p-64); }

// A task is idle when it holds no job or its job has ended (polled without waiting).
bool IsIdle(CAsyncTask<void>& task) { return !task.m_future.valid() || task.Poll() != CAsyncTask<void>::kPending; }

// The signed reading of the physics state (255: nothing yet), to compare with a stage.
int SignedState(uint8_t state) { return state == Physics::kStateNotLoaded ? -1 : state; }

// Whether any part of the box may be in the camera's view.
bool BoxInFrustum(const CCameraData& camera, const Math::Vector4& boxMin, const Math::Vector4& boxMax)
{
    const float low[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float high[3] = {boxMax.x, boxMax.y, boxMax.z};
    return BoxInView(camera.m_planes, low, high);
}

}  // namespace

// JobSlot

bool JobSlot::IsValid() const
{
    std::shared_lock lock(m_lock);
    return m_task.m_future.valid();
}

// The done flag is atomic and is set once the job's work is visible, and the given flag follows Assign and Reset:
// a slot that is finished, or was never given a job, answers from them alone; only a slot whose job runs looks at
// its future under the lock. The network thread asks every chunk's slots on each of its passes, so this keeps that
// walk from taking thousands of locks each time.
bool JobSlot::IsDone() const
{
    return m_task.m_done.load() != 0;
}

bool JobSlot::IsBusy() const
{
    if (m_given.load() == 0 || m_task.m_done.load() != 0) {
        return false;
    }
    std::shared_lock lock(m_lock);
    return m_task.m_future.valid() && m_task.m_done.load() == 0;
}

int JobSlot::Poll()
{
    if (m_task.m_done.load() != 0) {
        return CAsyncTask<void>::kWasReady;
    }
    std::shared_lock lock(m_lock);
    return m_task.Poll();
}

void JobSlot::Assign(std::future<void> future)
{
    std::unique_lock lock(m_lock);
    m_task.Assign(std::move(future));
    m_given.store(m_task.m_future.valid() ? 1 : 0);
}

void JobSlot::Reset()
{
    std::unique_lock lock(m_lock);
    m_task.Reset();
    m_given.store(0);
}

void JobSlot::Wait()
{
    std::shared_lock lock(m_lock);
    if (m_task.m_done.load() == 0 && m_task.m_future.valid() && App::CGameLoader::Get().WaitForJob(m_task.m_future)) {
        m_task.m_done.store(1);
    }
}

// CWorldChunk

// The decode job runs on the chunk thread, where the chunk's own release also runs; instead of waiting for it, the
// release takes the chunk out of its reach. A running decode finishes first (it holds the lock).
struct DecodeGuard {
    std::mutex m_lock;
    CWorldChunk* m_chunk = nullptr;
};

struct CWorldChunk::HeapParts {
    // The chunk's creatures are the creature registry's: its file, its data and its release reach them there.
    struct Losts final : IChunkLostRecords, IChunkActorRelease {
        explicit Losts(CWorldChunk& chunk) : m_chunk(chunk) {}
        IWorldCreatures* Registry() const
        {
            CWorld* pWorld = m_chunk.World();
            return pWorld != nullptr ? pWorld->m_creatures : nullptr;
        }
        void RestoreLost(const LostRecord& record) override
        {
            if (IWorldCreatures* pCreatures = Registry()) {
                pCreatures->RestoreLost(m_chunk.m_physics, record);
            }
        }
        void CollectLosts(std::vector<LostRecord>& out) const override
        {
            if (IWorldCreatures* pCreatures = Registry()) {
                pCreatures->CollectLosts(m_chunk.m_physics, out);
            }
        }
        void DeregisterLosts() override
        {
            if (IWorldCreatures* pCreatures = Registry()) {
                pCreatures->DeregisterLosts(m_chunk.m_physics);
            }
        }
        CWorldChunk& m_chunk;
    };

    HeapParts(CWorldChunk& chunk, Physics::CPhysicsChunk& physics)
        : m_losts(chunk), m_persistence(physics, &m_losts, &m_losts)
    {
    }
    Losts m_losts;
    CChunkPersistence m_persistence;
    CLockedQueue<ChunkSendRequest> m_sendRequests;
    CLockedMap<uint32_t, PawnPtr> m_pawns;
    std::shared_ptr<DecodeGuard> m_decodeGuard = std::make_shared<DecodeGuard>();
    ChunkFacing m_solidFacing[2];
    CChunkHiddenRuns m_hiddenRuns;
    // Raised each time a new solid mesh becomes the one drawn (under the buffer lock).
    uint32_t m_solidSwaps = 0;
    SectionLinks m_sectionLinks[2];  // of each solid mesh buffer's cells
    ChunkTickBook m_tick;
};

// The heap parts only keep the physics chunk's address until it is built.
CWorldChunk::CWorldChunk(const Math::VectorInt3& key, uint8_t* pCellStore, uint32_t* pLight, uint32_t* pSnapshot)
    : m_heapParts(std::make_unique<HeapParts>(*this, m_physics)),
      m_sendRequests(m_heapParts->m_sendRequests),
      m_pawns(m_heapParts->m_pawns),
      m_tick(m_heapParts->m_tick),
      m_physics(pCellStore, pSnapshot, this, key),
      m_persistence(&m_heapParts->m_persistence),
      m_light(pLight),
      m_key(key)
{
    const Math::VectorInt3& o = m_physics.m_origin;
    const auto fx = static_cast<float>(o.x);
    const auto fy = static_cast<float>(o.y);
    const auto fz = static_cast<float>(o.z);
    m_boxMin = {fx, fy, fz, 1.0f};
    m_boxMax = {fx + 16.0f, fy + 256.0f, fz + 16.0f, 1.0f};
    m_cullMin = {fx - 0.125f, fy, fz - 0.125f, 1.0f};
    m_cullMax = {fx + 16.125f, fy + 256.25f, fz + 16.125f, 1.0f};
    // The solid mesh's vertices are relative to the block origin, which its material takes from this transform.
    m_transform.m_worldPosition = {fx, fy, fz, 1.0f};
    m_transform.m_localPosition = m_transform.m_worldPosition;
    m_transform.UpdateWorldMatrix();
}

// The coder waits for an encoding that reads the physics chunk: it goes first.
CWorldChunk::~CWorldChunk() { m_heapParts.reset(); }

CWorld* CWorldChunk::World() const { return m_map != nullptr ? m_map->GetWorld() : nullptr; }

void CWorldChunk::Wake()
{
    if (m_map != nullptr) {
        m_map->Wake(*this);
    }
}

void CWorldChunk::KeepAlive() { m_tick.m_idleSince.store(m_map != nullptr ? m_map->Now() : 0.0); }

void CWorldChunk::SetFluidPending()
{
    m_fluidPending.store(1);
    Wake();
}

void CWorldChunk::Init()
{
    m_randomTickTimer = RandomUnit() * kRandomTickSeconds;
    m_fluidTimer = 0.0f;
    m_host = dynamic_cast<Network::CVoskServer*>(m_endpoint) != nullptr;
    Physics::CPhysicalWorld* pStore = World() != nullptr ? &World()->BlockStore() : &Physics::GetPhysicalWorld();
    pStore->Register(m_key, &m_physics);
    m_persistence->m_unregister = [pStore](const Physics::CPhysicsChunk& chunk) {
        pStore->Unregister(chunk.m_key, &chunk);
    };
    m_physics.m_key = m_key;
    m_physics.m_origin = Math::VectorInt3{m_key.x * 16, m_key.y * 256, m_key.z * 16};
    m_physics.m_state.store(Physics::kStateNotLoaded);
    m_tick.m_lastUpdate = m_map != nullptr ? m_map->Now() : 0.0;
    KeepAlive();
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    m_liquidMaterials[0] = pack.FindMaterial(kWaterMaterialKey);
    m_liquidMaterials[1] = pack.FindMaterial(kWaterCutoutMaterialKey);
}

void CWorldChunk::Touch(int8_t stage)
{
    KeepAlive();
    if (!m_host) {
        if (stage >= 0 && m_stage.load() == kStageNone) {
            m_stage.store(kStageGenerate);
            BeginDataWait();
        }
        return;
    }
    if (m_awaitingSave.load() != 0) {
        if (stage >= 0 && stage == m_stageAwaited.load() + 1) {
            m_stageAwaited.store(stage);
        }
        return;
    }
    const int8_t current = m_stage.load();
    if (stage >= 0 && stage == current + 1) {
        m_stage.store(stage);
        App::CGameLoader& loader = App::CGameLoader::Get();
        switch (stage) {
        case kStageGenerate:
            if (!m_stageSlots[0].IsValid()) {
                m_stageSlots[0].Assign(loader.SubmitPriorityJob(0, [this](Graphics::CGraphicsBuilder*) { GenerateJob(); }));
            }
            break;
        case kStageDecorate:
            if (!m_stageSlots[1].IsValid()) {
                m_linkQueued.store(1);
                m_stageSlots[1].Assign(
                    loader.SubmitPriorityJob(1, [this](Graphics::CGraphicsBuilder*) { DecorateJob(); }, m_key));
            }
            break;
        case kStageMesh:
            if (!m_solidSlots[m_currentSolid].IsValid()) {
                m_solidSlots[m_currentSolid].Assign(SubmitMeshJob(true, m_currentSolid));
                m_liquidSlots[m_currentLiquid].Assign(SubmitMeshJob(false, m_currentLiquid));
                kMeshedChunkCount.fetch_add(1);
                m_countedMeshed = 1;
            }
            break;
        default:
            break;
        }
        Wake();
    } else if (stage == kStageDecorate && m_stageSlots[1].IsValid()) {
        Relink();
    }
}

void CWorldChunk::ResumeAfterSave()
{
    if (m_awaitingSave.exchange(0) == 0) {
        return;
    }
    // Asked in one go, the stages' jobs still run in order: the pool starts none while a lower stage's job waits.
    const int8_t asked = m_stageAwaited.load();
    for (int8_t stage = kStageGenerate; stage <= asked; ++stage) {
        Touch(stage);
    }
}

void CWorldChunk::Relink()
{
    if (!m_host && !m_stageSlots[0].IsDone()) {
        // A client links once its data is in; until then the neighbours would see an empty column.
        if (m_stage.load() < kStageDecorate) {
            m_stage.store(kStageDecorate);
        }
        m_deferredLink = 1;
        Wake();
        return;
    }
    if (m_stage.load() < kStageDecorate) {
        m_stage.store(kStageDecorate);
    }
    if (m_linkQueued.load() != 0 && m_stageSlots[1].IsBusy()) {
        // A link or decorate job still waits in the pool and has not begun: it links the neighbours as they are
        // when it runs, so it already covers this request. Another one would only hold the chunk back longer,
        // since a chunk answers no data request until its stage-1 job is done (every requester's touch asks).
        return;
    }
    m_linkQueued.store(1);
    m_stageSlots[1].Reset();
    m_stageSlots[1].Assign(
        App::CGameLoader::Get().SubmitPriorityJob(1, [this](Graphics::CGraphicsBuilder*) { LinkJob(); }, m_key));
    Wake();
}

void CWorldChunk::RequestMesh()
{
    if (m_stage.load() < kStageMesh) {
        m_stage.store(kStageMesh);
    }
    Wake();
    if (!m_host && !m_stageSlots[0].IsDone()) {
        m_deferredMesh = 1;
        return;
    }
    if (!m_solidSlots[m_currentSolid].IsValid()) {
        m_solidSlots[m_currentSolid].Assign(SubmitMeshJob(true, m_currentSolid));
    }
    if (!m_liquidSlots[m_currentLiquid].IsValid()) {
        m_liquidSlots[m_currentLiquid].Assign(SubmitMeshJob(false, m_currentLiquid));
    }
}

std::future<void> CWorldChunk::SubmitMeshJob(bool solid, uint8_t buffer)
{
    return App::CGameLoader::Get().SubmitPriorityJob(2, [this, solid, buffer](Graphics::CGraphicsBuilder* pBuilder) {
        if (solid) {
            BuildSolidMesh(pBuilder, buffer);
        } else {
            BuildLiquidMesh(pBuilder, buffer);
        }
    });
}

// The client's wait for data

void CWorldChunk::BeginDataWait()
{
    // The host's answer can come after the last wait gave up: the data is in, and asking again would bring data
    // the chunk refuses. The new wait ends at once instead of never.
    // The decode job signals from its own thread: the promise is replaced and set under one lock, or a signal
    // could land on a promise being replaced, or on the old one once the new wait has read "not arrived".
    {
        std::scoped_lock lock(m_dataPromiseLock);
        const bool arrived = m_dataSignalled.load() != 0;
        m_dataPromise = std::promise<void>();
        m_stageSlots[0].Assign(m_dataPromise.get_future());
        Wake();
        if (arrived) {
            m_dataPromise.set_value();
            m_dataTries = 0;
            return;
        }
    }
    // The client's first burst measures its loading by these waits: without them it would count nothing.
    if (App::CGameLoader::Get().CountWait()) {
        m_waitCounted.store(1);
    }
    m_dataWait = 0.0f;
    if (m_dataTries != 0) {
        // A chunk that stopped waiting and is wanted again asks at once.
        m_dataTries = 0;
        AskForData();
    }
}

void CWorldChunk::SignalDataReady()
{
    {
        std::scoped_lock lock(m_dataPromiseLock);
        if (m_dataSignalled.exchange(1) == 0) {
            m_dataPromise.set_value();
        }
    }
    EndCountedWait();
}

void CWorldChunk::EndCountedWait()
{
    if (m_waitCounted.exchange(0) != 0) {
        App::CGameLoader::Get().EndCountedWait();
    }
}

void CWorldChunk::AskForData()
{
    if (CWorld* pWorld = World()) {
        pWorld->QueueChunkRequest(m_key, kStageDecorate, ChunkRequest::kSendData);
    }
}

void CWorldChunk::ApplyChunkData(const ChunkDataPacket& packet)
{
    if (m_physics.m_state.load() != Physics::kStateNotLoaded || m_dataTaken.load() != 0) {
        KeepAlive();
        return;
    }
    ChunkPayload payload;
    payload.m_blockBytes = packet.m_blocks;
    std::vector<ItemDropRecord> drops(packet.m_dropCount);
    for (size_t i = 0; i < drops.size(); ++i) {
        std::memcpy(drops[i].data(), packet.m_drops.data() + i * drops[i].size(), drops[i].size());
    }
    std::vector<LostRecord> losts(packet.m_creatureCount);
    for (size_t i = 0; i < losts.size(); ++i) {
        std::memcpy(losts[i].data(), packet.m_creatures.data() + i * losts[i].size(), losts[i].size());
    }
    payload.m_hasDrops = !drops.empty();
    payload.m_drops = drops;
    payload.m_hasLosts = !losts.empty();
    payload.m_losts = losts;
    bool taken = false;
    {
        std::unique_lock lock(m_physics.m_cellLock);
        taken = m_persistence->m_coding.LoadFromPacket(payload);
    }
    if (taken) {
        m_dataTaken.store(1);
        std::shared_ptr<DecodeGuard> guard = m_heapParts->m_decodeGuard;
        {
            std::scoped_lock lock(guard->m_lock);
            guard->m_chunk = this;
        }
        m_decodeFuture = App::CGameLoader::Get().SubmitJob([guard] {
            std::scoped_lock lock(guard->m_lock);
            if (guard->m_chunk != nullptr) {
                guard->m_chunk->DecodeJob();
            }
        });
    }
}

void CWorldChunk::DecodeJob()
{
    if (m_released.load() == 0) {
        m_persistence->DecodeBlocks();
        // Changes that came before the data, in order; then the chunk counts as loaded.
        m_physics.ApplyPendingChanges();
    }
    SignalDataReady();
}

void CWorldChunk::UpdateDataWait(float dt, ChunkTickRecord& record)
{
    if (m_host || m_stage.load() == kStageNone) {
        return;
    }
    if (m_stageSlots[0].IsDone()) {
        if (m_dataReadySeen == 0) {
            m_dataReadySeen = 1;
            record.m_dataArrived.push_back(m_key);
            if (m_deferredLink != 0) {
                m_deferredLink = 0;
                Relink();
            }
            if (m_deferredMesh != 0) {
                m_deferredMesh = 0;
                RequestMesh();
            }
        }
        return;
    }
    record.m_progress = 1;  // a client's wait is timed pass by pass
    if (m_dataTaken.load() != 0) {
        return;
    }
    m_dataWait += dt;
    if (m_dataWait < kDataRequestTimeout) {
        return;
    }
    m_dataWait = 0.0f;
    if (++m_dataTries < kDataRequestTries) {
        AskForData();
        return;
    }
    // No answer after all the tries: stop waiting, so the chunk can idle out; a new stage request starts over.
    DebugLog(kLogWarning, kLogChannelGeneral, "Chunk (%d, %d): no data after %u requests, given up", m_key.x, m_key.z,
             kDataRequestTries);
    EndCountedWait();
    m_stage.store(kStageNone);
    m_deferredLink = 0;
    m_deferredMesh = 0;
    m_stageSlots[0].Reset();
}

// The per-tick step

void CWorldChunk::UpdateState(ChunkTickRecord& record)
{
    const float dt = record.m_delta;
    // The passes that left this chunk alone found it quiet: of its timers only the random tick's ran on meanwhile.
    const auto skipped = static_cast<float>(std::max(0.0, record.m_now - dt - m_tick.m_lastUpdate));
    const float fluidSkipped = m_tick.m_fluidWait != 0 ? skipped : 0.0f;
    m_tick.m_lastUpdate = record.m_now;
    m_tick.m_fluidWait = 0;
    for (JobSlot& slot : m_stageSlots) {
        if (slot.Poll() == CAsyncTask<void>::kJustReady) {
            record.m_progress = 1;
        }
    }
    UpdateDataWait(dt, record);
    if (m_stageSlots[0].IsDone() && m_stageSlots[1].IsDone()) {
        if (m_host) {
            AnswerSendRequests(record);
        }
        if (m_physics.m_state.load() == Physics::kStateLive) {
            if (m_host && ScheduleSimulation(dt, skipped, fluidSkipped)) {
                record.m_progress = 1;
            }
            for (bool solid : {true, false}) {
                if (SwapBuffers(solid)) {
                    record.m_progress = 1;
                }
            }
        }
    }
    if (m_physics.m_itemDrops.Count() != 0) {
        // Drops move every pass, by the pass's time: they need no busy passes (the idle host's longer pause costs
        // them nothing), and a drop lying in a loaded chunk kept an idle host's network thread spinning.
        // Their push-out may fill the snapshot, which reads the neighbours.
        const auto neighbourUse = LockNeighbourUse();
        TickPhysicsChunk(*this, dt);
    } else {
        TickPhysicsChunk(*this, dt);
    }

    if (HasWorkInFlight()) {
        m_tick.m_idleSince.store(record.m_now);
        return;
    }
    if (record.m_now >= m_tick.m_idleSince.load() + kIdleUnloadSeconds) {
        m_stageSlots[0].Reset();
        if (m_map != nullptr) {
            m_map->RequestRemoval(m_key);
        }
    }
}

void CWorldChunk::GoQuiet()
{
    // (A client's chunk never moves water itself: its flag means nothing there.)
    if (m_physics.m_state.load() == Physics::kStateLive && !(m_host && m_fluidPending.load() != 0)) {
        m_physics.DropSnapshot();
    }
}

bool CWorldChunk::HasWorkInFlight() const
{
    return m_stage.load() > SignedState(m_physics.m_state.load()) || m_stageSlots[0].IsBusy() ||
           m_stageSlots[1].IsBusy() || m_solidSlots[0].IsBusy() || m_solidSlots[1].IsBusy() ||
           m_liquidSlots[0].IsBusy() || m_liquidSlots[1].IsBusy();
}

double CWorldChunk::QuietUntil()
{
    const bool simulated =
        m_host && m_physics.m_state.load() == Physics::kStateLive && m_stageSlots[0].IsDone() && m_stageSlots[1].IsDone();
    if (HasWorkInFlight() || m_sendRequests.Count() != 0 || m_physics.m_itemDrops.Count() != 0 ||
        m_physics.m_lostRemovals.Count() != 0 || !IsIdle(m_randomTickTask) || !IsIdle(m_fluidTask)) {
        return -1.0;
    }
    double due = m_tick.m_idleSince.load() + kIdleUnloadSeconds;
    if (simulated && m_randomTickTimer < kRandomTickSeconds) {
        due = std::min(due, m_tick.m_lastUpdate + static_cast<double>(kRandomTickSeconds - m_randomTickTimer));
    }
    // Fluid pending stays set until its job is handed out, here: the fluid timer runs on while the chunk waits.
    if (simulated && m_fluidPending.load() != 0) {
        m_tick.m_fluidWait = 1;
        due = std::min(due, m_tick.m_lastUpdate + static_cast<double>(std::max(kFluidSeconds - m_fluidTimer, 0.0f)));
    }
    return due;
}

void CWorldChunk::AnswerSendRequests(ChunkTickRecord& record)
{
    if (record.m_sendSlotFree == 0 || m_sendRequests.Count() == 0 || m_endpoint == nullptr) {
        return;
    }
    if (!m_persistence->RequestEncode()) {
        return;
    }
    record.m_sendSlotFree = 0;
    record.m_progress = 1;
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> drops;
    std::vector<uint8_t> losts;
    uint32_t dropCount = 0;
    uint32_t lostCount = 0;
    {
        std::shared_lock lock(m_physics.m_cellLock);
        const std::vector<uint32_t>& words = m_persistence->m_coding.m_words;
        blocks.resize(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i) {
            Network::PutU32(blocks.data() + i * 4, words[i]);
        }
        dropCount = CollectDropRecords(*this, drops);
        lostCount = CollectLostRecords(*this, losts);
    }
    ChunkDataPacket packet;
    packet.m_chunk = m_key;
    packet.m_blockBytes = static_cast<uint32_t>(blocks.size());
    packet.m_dropCount = static_cast<uint8_t>(std::min<uint32_t>(dropCount, 255));
    packet.m_creatureCount = static_cast<uint8_t>(std::min<uint32_t>(lostCount, 255));
    packet.m_blocks = blocks;
    packet.m_drops = drops;
    packet.m_creatures = losts;
    ChunkSendRequest request;
    while (m_sendRequests.TryPop(request)) {
        m_endpoint->Send(Network::kMsgChunkData, &packet, Network::kSendTarget, static_cast<int32_t>(request.m_playerId));
    }
}

bool CWorldChunk::ScheduleSimulation(float dt, float skipped, float fluidSkipped)
{
    bool started = false;
    if (m_randomTickTimer < kRandomTickSeconds) {
        m_randomTickTimer += skipped + dt;
    }
    if (IsIdle(m_randomTickTask) && m_randomTickTimer >= kRandomTickSeconds) {
        m_randomTickTask.Assign(App::CGameLoader::Get().SubmitPriorityJob(3, [this](Graphics::CGraphicsBuilder*) {
            RandomTickJob();
        }));
        m_randomTickTimer = RandomUnit() * kRandomTickSeconds * 0.5f;
        started = true;
    }
    if (!IsIdle(m_randomTickTask) || m_fluidPending.load() == 0) {
        return started;
    }
    if (m_fluidTimer < kFluidSeconds) {
        m_fluidTimer += fluidSkipped + dt;
    }
    if (IsIdle(m_fluidTask) && m_fluidTimer >= kFluidSeconds) {
        m_fluidTimer -= kFluidSeconds;
        m_fluidPending.store(0);
        m_fluidTask.Assign(
            App::CGameLoader::Get().SubmitPriorityJob(3, [this](Graphics::CGraphicsBuilder*) { FluidJob(); }));
        started = true;
    }
    return started;
}

bool CWorldChunk::SwapBuffers(bool solid)
{
    JobSlot* slots = solid ? m_solidSlots : m_liquidSlots;
    // The main thread starts a rebuild and moves the next buffer under the buffer lock; this quick test of every
    // pass reads it without.
    const std::atomic<uint8_t>& nextBuffer = solid ? m_nextSolid : m_nextLiquid;
    if (slots[nextBuffer.load()].IsDone()) {
        return false;
    }
    Graphics::CMeshRenderer* pRenderer = nullptr;
    {
        std::unique_lock bufferLock(solid ? m_solidBufferLock : m_liquidBufferLock);
        const uint8_t next = nextBuffer.load();
        if (solid && g_solidSwapsHeld.load() != 0) {
            return false;
        }
        if (slots[next].Poll() != CAsyncTask<void>::kJustReady) {
            return false;
        }
        uint8_t& current = solid ? m_currentSolid : m_currentLiquid;
        current = next;
        if (solid) {
            ++m_heapParts->m_solidSwaps;
        }
        pRenderer = (solid ? m_solidRenderers : m_liquidRenderers)[current];
        // The mesh the new one replaces is never drawn again: it goes to deferred destruction now rather than
        // staying in memory until the next rebuild into its buffer. No build into that buffer can run, as one
        // starts only once both buffers are done, under this lock.
        RetireMesh(solid, static_cast<uint8_t>(1 - current));
    }
    if (pRenderer != nullptr) {
        pRenderer->Load();
    }
    return true;
}

bool CWorldChunk::RequestSolidRemesh()
{
    std::unique_lock lock(m_solidBufferLock);
    bool started = false;
    if (m_solidSlots[m_currentSolid].IsDone() && m_solidSlots[m_nextSolid].IsDone()) {
        SubmitSolidMesh();
        m_solidDirty = 0;
        started = true;
    } else {
        m_solidDirty = 1;
    }
    RequestLiquidRemesh();
    return started;
}

bool CWorldChunk::RequestLiquidRemesh()
{
    std::unique_lock lock(m_liquidBufferLock);
    if (m_liquidSlots[m_currentLiquid].IsDone() && m_liquidSlots[m_nextLiquid].IsDone()) {
        SubmitLiquidMesh();
        m_liquidDirty = 0;
        return true;
    }
    m_liquidDirty = 1;
    return false;
}

void CWorldChunk::SubmitSolidMesh()
{
    if (m_released.load() != 0) {
        return;
    }
    const auto back = static_cast<uint8_t>(1 - m_currentSolid);
    m_solidSlots[back].Reset();
    m_solidSlots[back].Assign(SubmitMeshJob(true, back));
    m_nextSolid = back;
    Wake();
}

void CWorldChunk::SubmitLiquidMesh()
{
    if (m_released.load() != 0) {
        return;
    }
    const auto back = static_cast<uint8_t>(1 - m_currentLiquid);
    m_liquidSlots[back].Reset();
    m_liquidSlots[back].Assign(SubmitMeshJob(false, back));
    m_nextLiquid = back;
    Wake();
}

// Jobs

void CWorldChunk::GenerateJob()
{
    if (m_released.load() != 0 || m_physics.m_state.load() == Physics::kStateGenerated) {
        return;
    }
    const uint8_t worldType = World() != nullptr ? World()->m_worldType : 0;
    CTerrainGenerator::GenerateTerrain(m_physics, m_persistence, worldType);
    uint8_t expected = Physics::kStateNotLoaded;
    m_physics.m_state.compare_exchange_strong(expected, Physics::kStateGenerated);
}

namespace {

CTerrainGenerator::FindChunkFn NeighbourFinder(CWorld* pWorld)
{
    return [pWorld](const Math::VectorInt3& key) -> Physics::CPhysicsChunk* {
        CWorldChunk* pChunk = pWorld != nullptr ? pWorld->FindChunk(key) : nullptr;
        return pChunk != nullptr ? &pChunk->m_physics : nullptr;
    };
}

void RaiseStateTo(std::atomic<uint8_t>& state, uint8_t to)
{
    uint8_t current = state.load();
    while ((current == Physics::kStateNotLoaded || current < to) && !state.compare_exchange_weak(current, to)) {
    }
}

}  // namespace

std::shared_lock<std::shared_mutex> CWorldChunk::LockNeighbourUse() const
{
    return m_map != nullptr ? m_map->LockNeighbourUse() : std::shared_lock<std::shared_mutex>();
}

void CWorldChunk::DecorateJob()
{
    m_linkQueued.store(0);
    if (m_released.load() != 0) {
        return;
    }
    const auto neighbourUse = LockNeighbourUse();
    if (m_physics.m_state.load() == Physics::kStateDecorated) {
        CTerrainGenerator::LinkNeighbours(m_physics, NeighbourFinder(World()));
    } else if (!CTerrainGenerator::Decorate(m_physics, NeighbourFinder(World()))) {
        return;
    }
    RaiseStateTo(m_physics.m_state, Physics::kStateDecorated);
}

void CWorldChunk::LinkJob()
{
    m_linkQueued.store(0);
    if (m_released.load() != 0) {
        return;
    }
    const auto neighbourUse = LockNeighbourUse();
    CTerrainGenerator::LinkNeighbours(m_physics, NeighbourFinder(World()));
    RaiseStateTo(m_physics.m_state, Physics::kStateDecorated);
}

void CWorldChunk::RandomTickJob()
{
    if (m_released.load() == 0) {
        const auto neighbourUse = LockNeighbourUse();
        RunRandomTick(*this);
    }
}

void CWorldChunk::FluidJob()
{
    if (m_released.load() == 0) {
        const auto neighbourUse = LockNeighbourUse();
        RunFluidFlow(*this);
    }
}

// Main thread

void CWorldChunk::Render(const SolidPass& pass)
{
    if (!m_stageSlots[0].IsDone()) {
        return;
    }
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    bool solidDone = false;
    {
        std::shared_lock lock(m_solidBufferLock);
        solidDone = m_solidSlots[m_currentSolid].IsDone();
        if (solidDone && pCamera != nullptr) {
            m_camera = pCamera;
            m_visible = SolidInView(*pCamera) ? 1 : 0;
            Graphics::CMeshRenderer* pRenderer = m_solidRenderers[m_currentSolid];
            if (m_visible != 0 && pRenderer != nullptr) {
                if (pRenderer->m_material != nullptr) {
                    pRenderer->m_material->SetTransform(&m_transform);
                    pRenderer->m_material->SetObjectParam(const_cast<CCameraData*>(pCamera));
                }
                DrawSolid(*pRenderer, *pCamera, pass);
            }
        }
    }
}

void CWorldChunk::RenderDrops()
{
    if (!m_stageSlots[0].IsDone() || m_physics.m_itemDrops.Count() == 0) {
        return;
    }
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    bool solidDone = false;
    {
        std::shared_lock lock(m_solidBufferLock);
        solidDone = m_solidSlots[m_currentSolid].IsDone();
    }
    if (solidDone && pCamera != nullptr && BoxInFrustum(*pCamera, m_cullMin, m_cullMax)) {
        DrawItemDrops(*this);
    }
}

bool CWorldChunk::SolidInView(const CCameraData& camera) const
{
    return m_visibleSections != 0 && BoxInFrustum(camera, m_boxMin, m_boxMax);
}

void CWorldChunk::HoldSolidSwaps(bool hold) { g_solidSwapsHeld.store(hold ? 1 : 0); }

void CWorldChunk::FollowDrawnShape(uint64_t frame, std::vector<CChunkHiddenRuns::Box>& changed)
{
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    const bool loaded = m_stageSlots[0].IsDone();
    std::shared_lock lock(m_solidBufferLock);
    // What Render draws: the mesh in view, when there is one.
    const ChunkFacing* pFacing = nullptr;
    if (loaded && pCamera != nullptr && m_solidSlots[m_currentSolid].IsDone() &&
        m_solidRenderers[m_currentSolid] != nullptr && SolidInView(*pCamera)) {
        pFacing = &m_heapParts->m_solidFacing[m_currentSolid];
    }
    m_heapParts->m_hiddenRuns.Follow(frame, pFacing, m_heapParts->m_solidSwaps, m_visibleSections, changed);
}

const ChunkFacing& CWorldChunk::SolidFacing(uint8_t buffer) const { return m_heapParts->m_solidFacing[buffer]; }

bool CWorldChunk::DrawnSectionLinks(SectionLinks& out)
{
    std::shared_lock lock(m_solidBufferLock);
    if (!m_stageSlots[0].IsDone() || !m_solidSlots[m_currentSolid].IsDone()) {
        return false;
    }
    out = m_heapParts->m_sectionLinks[m_currentSolid];
    return true;
}

ChunkFacing& CWorldChunk::WritableSolidFacing(uint8_t buffer) { return m_heapParts->m_solidFacing[buffer]; }

SectionLinks& CWorldChunk::WritableSectionLinks(uint8_t buffer) { return m_heapParts->m_sectionLinks[buffer]; }

void CWorldChunk::DrawSolid(Graphics::CMeshRenderer& renderer, const CCameraData& camera, const SolidPass& pass)
{
    // Which side of a plane a face shows is the eye's side only in a perspective view; the mesh's own material
    // discards, so it draws every face right.
    if (camera.m_type != CCameraData::kPerspective) {
        renderer.Draw(true);
        return;
    }
    const float eye[3] = {camera.m_position.x, camera.m_position.y, camera.m_position.z};
    const ChunkFacing& facing = m_heapParts->m_solidFacing[m_currentSolid];
    // Main thread; kept from draw to draw.
    static std::vector<Graphics::IndexRange> s_ranges[ChunkFacing::kLayers];
    static std::vector<Graphics::IndexRange> s_now[ChunkFacing::kLayers];
    static std::vector<ChunkFacing::RunParts> s_runs[ChunkFacing::kLayers];
    const App::UnseenSurfaces& unseen = App::CFrameContext::Get().m_unseen;
    if (pass.tests == nullptr || pass.changed == nullptr) {
        for (uint32_t layer = 0; layer < ChunkFacing::kLayers; ++layer) {
            facing.RangesFacing(eye, m_visibleSections, camera.m_planes, layer, s_now[layer], unseen);
            DrawSolidLayer(renderer, layer, s_now[layer].data(), static_cast<uint32_t>(s_now[layer].size()));
        }
        return;
    }
    // The runs' ranges joined where they follow on are the ranges RangesFacing gives, less the runs left out.
    for (uint32_t layer = 0; layer < ChunkFacing::kLayers; ++layer) {
        facing.RunsFacing(eye, m_visibleSections, camera.m_planes, layer, s_ranges[layer], s_runs[layer], unseen);
    }
    CChunkHiddenRuns& hidden = m_heapParts->m_hiddenRuns;
    hidden.Prepare(*pass.tests, pass.view, pass.frame, *pass.changed, camera, s_runs);
    for (uint32_t layer = 0; layer < ChunkFacing::kLayers; ++layer) {
        s_now[layer].clear();
        for (const ChunkFacing::RunParts& run : s_runs[layer]) {
            if (hidden.Hidden(run.m_run)) {
                if (pass.leftOut != nullptr) {
                    ++*pass.leftOut;
                }
                continue;
            }
            for (uint32_t r = 0; r < run.m_rangeCount; ++r) {
                AppendIndexRange(s_now[layer], s_ranges[layer][run.m_firstRange + r]);
            }
        }
    }
    hidden.Test(*pass.tests, eye, s_runs);
    for (uint32_t layer = 0; layer < ChunkFacing::kLayers; ++layer) {
        DrawSolidLayer(renderer, layer, s_now[layer].data(), static_cast<uint32_t>(s_now[layer].size()));
    }
}

void CWorldChunk::DrawSolidLayer(Graphics::CMeshRenderer& renderer, uint32_t layer, const Graphics::IndexRange* pRanges,
                                 uint32_t count)
{
    if (count == 0) {
        return;
    }
    Graphics::CMaterial* const pDiscarding = renderer.m_material;
    if (layer == ChunkFacing::kOpaque) {
        Graphics::CMaterial* const pOpaque = Resources::CResourcePack::Get().FindMaterial(kChunkOpaqueKey);
        renderer.m_material = pOpaque != nullptr ? pOpaque : pDiscarding;
    }
    renderer.DrawIndexRanges(pRanges, count);
    renderer.m_material = pDiscarding;
}

bool CWorldChunk::DrawLiquid(Graphics::CMaterial* pMaterial)
{
    if (!m_stageSlots[0].IsDone()) {
        return false;
    }
    std::shared_lock lock(m_liquidBufferLock);
    // The chunk's first build writes the current buffer's renderer: it is read only once that job is done.
    if (!m_liquidSlots[m_currentLiquid].IsDone() || m_visible == 0 || pMaterial == nullptr) {
        return false;
    }
    Graphics::CMeshRenderer* pRenderer = m_liquidRenderers[m_currentLiquid];
    if (pRenderer == nullptr) {
        return false;
    }
    pRenderer->m_material = pMaterial;
    pMaterial->SetTransform(&m_transform);
    pMaterial->SetObjectParam(App::CFrameContext::Get().m_camera);
    pRenderer->Draw(true);
    return true;
}

void CWorldChunk::LateTick()
{
    if (m_stageSlots[0].IsDone()) {
        if (m_host) {
            m_pawns.ForEach([this](const uint32_t& id, const PawnPtr& pawn) { PickUpForPawn(id, pawn); });
        }
        {
            std::unique_lock lock(m_solidBufferLock);
            if (m_solidDirty != 0 && m_solidSlots[0].IsDone() && m_solidSlots[1].IsDone()) {
                SubmitSolidMesh();
                m_solidDirty = 0;
            }
        }
        {
            std::unique_lock lock(m_liquidBufferLock);
            if (m_liquidDirty != 0 && m_liquidSlots[0].IsDone() && m_liquidSlots[1].IsDone()) {
                SubmitLiquidMesh();
                m_liquidDirty = 0;
            }
        }
        // It wakes the neighbours whose border it touched.
        const auto neighbourUse = LockNeighbourUse();
        m_physics.RunBlockUpdates();
    }
    m_pawns.Clear();
}

bool CWorldChunk::TrackPawn(const float position[3], const PawnPtr& pawn)
{
    const float dx = position[0] - static_cast<float>(m_physics.m_origin.x);
    const float dz = position[2] - static_cast<float>(m_physics.m_origin.z);
    const uint32_t id = pawn->GetObjectId();
    if (dx < -2.0f || dz < -2.0f || dx > 18.0f || dz > 18.0f) {
        PawnPtr removed;
        m_pawns.Erase(id, removed);
        return false;
    }
    m_pawns.Insert(id, pawn);
    return true;
}

void CWorldChunk::QueueSend(uint32_t playerId, uint8_t flags)
{
    m_sendRequests.Push(ChunkSendRequest{playerId, flags});
    Wake();
}

// Release

void CWorldChunk::RetireMesh(bool solid, uint8_t buffer)
{
    static constexpr const char* kLabels[2][2][2] = {
        {{"Liquid Mesh Renderer (0): ", "Liquid Mesh Renderer (1): "}, {"Liquid Mesh Data (0): ", "Liquid Mesh Data (1): "}},
        {{"Solid Mesh Renderer (0): ", "Solid Mesh Renderer (1): "}, {"Solid Mesh Data (0): ", "Solid Mesh Data (1): "}},
    };
    Graphics::CMeshRenderer*& renderer = solid ? m_solidRenderers[buffer] : m_liquidRenderers[buffer];
    Graphics::CMeshData*& mesh = solid ? m_solidMeshes[buffer] : m_liquidMeshes[buffer];
    if (mesh != nullptr) {
        // Counted off before the queue may free it.
        kChunkMeshBytes.fetch_sub(int64_t{mesh->m_vertexBytes} + mesh->m_indexBytes);
    }
    CDestroyQueue::Get().PushComponent(kLabels[solid][0][buffer], renderer, m_key);
    CDestroyQueue::Get().PushComponent(kLabels[solid][1][buffer], mesh, m_key);
    renderer = nullptr;
    mesh = nullptr;
    if (solid) {
        m_heapParts->m_solidFacing[buffer].Clear();
    }
}

int8_t CWorldChunk::ReleaseChunk()
{
    m_released.store(1);
    {
        std::scoped_lock lock(m_heapParts->m_decodeGuard->m_lock);
        m_heapParts->m_decodeGuard->m_chunk = nullptr;
    }
    // Other chunks' jobs ask this one for rebuilds under its buffer locks: once both have been held after the flag
    // went up, every rebuild asked for is in a slot waited for below, and no later one is queued.
    {
        std::scoped_lock buffers(m_solidBufferLock, m_liquidBufferLock);
    }
    // A client's chunk still waiting for data has no job to wait for: its wait ends here.
    SignalDataReady();
    if (App::CGameLoader::Get().m_running.load() != 0) {
        m_stageSlots[0].Wait();
        m_stageSlots[1].Wait();
        m_solidSlots[0].Wait();
        m_solidSlots[1].Wait();
        m_liquidSlots[0].Wait();
        m_liquidSlots[1].Wait();
        // The simulation jobs reach into the chunk too, and its memory is about to be reused.
        App::CGameLoader::Get().WaitForJob(m_randomTickTask.m_future);
        App::CGameLoader::Get().WaitForJob(m_fluidTask.m_future);
    }
    m_persistence->SaveOnRelease(m_host);
    for (uint8_t buffer = 0; buffer < 2; ++buffer) {
        RetireMesh(false, buffer);
    }
    for (uint8_t buffer = 0; buffer < 2; ++buffer) {
        RetireMesh(true, buffer);
    }
    const int8_t stage = m_stage.load();
    if (stage == kStageMesh && m_countedMeshed != 0) {
        kMeshedChunkCount.fetch_sub(1);
        m_countedMeshed = 0;
    }
    return stage;
}

}  // namespace Multiverse
