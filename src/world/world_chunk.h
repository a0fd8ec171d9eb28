#pragma once
// One loaded chunk column of 16 x 256 x 16 cells, built in place at the start of its chunk block. It owns the
// column's physics chunk, a double-buffered solid mesh and a double-buffered liquid mesh, and the jobs that take
// the column from nothing to generated, decorated, meshed and simulated. The chunk map builds, ticks and releases
// it; world clients ask for stages, keep it alive, draw and late-tick it; the block store reaches its physics chunk.
//
// A host generates or loads, decorates, meshes and simulates its chunks and answers chunk requests. A client's
// chunk waits for the host's data without holding a job (no pool thread is kept busy by a missing answer), asks
// again when no answer comes, and links and meshes only once its data is in.
//
// Threads: main (Render, LateTick), network (Touch, Relink, RequestMesh, TrackPawn, UpdateState), the chunk
// handler's worker (ApplyChunkData), pool workers (the jobs), the chunk thread (DecodeJob, Release). Every Touch,
// Relink and RequestMesh is made under the caller's lock on the chunk. Each job slot has its own lock; the solid
// buffer lock comes before the liquid buffer lock; a mesh job holds its mesh mutex for its whole run.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/async_task.h"
#include "core/game_object.h"
#include "core/locked_map.h"
#include "core/locked_queue.h"
#include "core/math_types.h"
#include "world/chunk_facing.h"
#include "world/chunk_hidden_runs.h"
#include "world/chunk_map.h"
#include "world/physics_chunk.h"
#include "world/section_links.h"
#include "world/world_links.h"

class CCameraData;

namespace Multiverse {
struct ChunkFacing;
}

namespace Graphics {
class CGraphicsBuilder;
class CMaterial;
class CMeshData;
class CMeshRenderer;
class CDepthBoxTests;
struct IndexRange;
}  // namespace Graphics

namespace Network {
class CVoskNetwork;
class IPacketObj;
}  // namespace Network

namespace Multiverse {

class CChunkPersistence;
struct ChunkDataPacket;

// Host chunks that reached stage 2 and are not yet released; creatures spawn only while it is at least 16 times
// the number of live creatures.
extern std::atomic<int32_t> kMeshedChunkCount;
// Bytes of vertices and indices of the chunk meshes held now, solid and liquid, built and not yet retired, in every
// world of the program. A loaded world's memory grows with the ground its players reach and the chunks it meshes; the
// soak run weighs the host's memory against this and the chunk counts, so that growth is not taken for a leak.
extern std::atomic<int64_t> kChunkMeshBytes;

enum ChunkStage : int8_t {
    kStageNone = -1,
    kStageGenerate = 0,
    kStageDecorate = 1,
    kStageMesh = 2,
    kStageSimulate = 3,
};

// A client waiting for this chunk's data.
struct ChunkSendRequest {
    uint32_t m_playerId = 0;
    uint8_t m_flags = 0;
};

// What the chunk map keeps of a chunk to tick it only while it has something to do. The network pass ticks the
// chunks that asked for it (a job handed out, a client waiting for data, water to move, drops to move) and, at
// the time a quiet chunk next needs it (to unload, or for its next random tick), that chunk; every other chunk is
// left alone. Times are the chunk map's network time, in seconds.
struct ChunkTickBook {
    std::atomic<uint8_t> m_wakeQueued{0};  // the chunk's key waits on the map's wake queue; any thread
    uint8_t m_listed = 0;                  // among the chunks the network pass ticks; network thread
    uint64_t m_serial = 0;                 // order of creation: the pass ticks the newest chunk first
    double m_lastUpdate = 0.0;             // network thread
    double m_wakeAt = 0.0;                 // the latest timed wake the map holds for it; network thread
    uint8_t m_fluidWait = 0;               // it went quiet with fluid pending: its fluid timer runs meanwhile
    std::atomic<double> m_idleSince{0.0};  // the last keep-alive, or the last pass that found it busy
};

// An asynchronous job with its own reader/writer lock: read shared, reset exclusively.
class JobSlot {
public:
    bool IsValid() const;
    bool IsDone() const;
    // A job was given and has not ended.
    bool IsBusy() const;
    int Poll();
    void Assign(std::future<void> future);
    void Reset();
    // Block until the job ends (when one was given and is not done).
    void Wait();
    // The done flag and the future, for a waiter elsewhere (a respawn waits on the ground under it).
    CAsyncTask<void>& Task() { return m_task; }

private:
    mutable std::shared_mutex m_lock;
    CAsyncTask<void> m_task;
    std::atomic<uint8_t> m_given{0};  // a job was assigned since the last reset
};

class CWorldChunk final : public CGameObject, public Physics::IChunkOwner {
public:
    struct HeapParts;

    // How long a client waits for an answer before asking again, and how often it asks before it stops waiting.
    static constexpr float kDataRequestTimeout = 5.0f;
    static constexpr uint32_t kDataRequestTries = 6;
    static constexpr float kIdleUnloadSeconds = 30.0f;
    static constexpr float kRandomTickSeconds = 30.0f;
    static constexpr float kFluidSeconds = 0.25f;

    CWorldChunk(const Math::VectorInt3& key, uint8_t* pCellStore, uint32_t* pLight, uint32_t* pSnapshot);
    ~CWorldChunk() override;
    CWorldChunk(const CWorldChunk&) = delete;
    CWorldChunk& operator=(const CWorldChunk&) = delete;

    void Init() override;
    // How a frame draws the solid meshes: plainly (no tests), or leaving out the runs found hidden from the eye and
    // testing the boxes of those nothing is known of (see CChunkHiddenRuns): the view's number, the frame as the
    // chunks were followed, and the footprints of the boxes that changed since the frame before.
    struct SolidPass {
        Graphics::CDepthBoxTests* tests = nullptr;
        uint64_t view = 0;
        uint64_t frame = 0;
        const std::vector<CChunkHiddenRuns::Footprint>* changed = nullptr;
        uint32_t* leftOut = nullptr;  // counts the runs left out
    };
    void Render() override { Render(SolidPass{}); }
    void Render(const SolidPass& pass);
    // The item drops in view; drawn after the box tests (see CWorldClient::Render).
    void RenderDrops();
    // Once a frame before any chunk is drawn: what the chunk's solid mesh draws now, against the frame before; the
    // boxes of the runs whose drawing changed are added to changed.
    void FollowDrawnShape(uint64_t frame, std::vector<CChunkHiddenRuns::Box>& changed);
    // Main thread, around following and drawing the solid meshes: no chunk's new solid mesh becomes the one drawn
    // meanwhile (the network pass swaps it in on a later pass), so what a frame follows is what it draws.
    static void HoldSolidSwaps(bool hold);
    void LateTick() override;
    void Release() override { ReleaseChunk(); }
    // Answers the stage the chunk had reached.
    int8_t ReleaseChunk();

    void Touch(int8_t stage);
    // The chunk is wanted: its 30 seconds to unloading start again.
    void KeepAlive();
    // A host chunk made while the chunk this key had before is unloaded but not yet saved: loading now would read
    // the file as it was before that chunk's changes. It starts no stage until the chunk map resumes it once the
    // save is written; the stages asked for meanwhile are then asked for again, in order.
    void AwaitSave() { m_awaitingSave.store(1); }
    void ResumeAfterSave();
    void Relink();
    void RequestMesh();
    void ApplyChunkData(const ChunkDataPacket& packet);
    void UpdateState(ChunkTickRecord& record);
    // After UpdateState: the network time at which the chunk next needs a pass (to unload, or for its next random
    // tick) when nothing wakes it before, or a negative value when it needs the next pass.
    double QuietUntil();
    // The network pass leaves the chunk alone from now on: its bordered snapshot goes back to the system unless
    // water waits to move (the random tick, 15 s or more away, fills it again).
    void GoQuiet();
    bool RequestSolidRemesh();
    bool RequestLiquidRemesh();
    bool TrackPawn(const float position[3], const PawnPtr& pawn);
    // The host's chunk handler: a client wants this chunk's data.
    void QueueSend(uint32_t playerId, uint8_t flags);

    // The jobs.
    void GenerateJob();
    void DecorateJob();
    void LinkJob();
    void BuildSolidMesh(Graphics::CGraphicsBuilder* pBuilder, uint8_t buffer);
    void BuildLiquidMesh(Graphics::CGraphicsBuilder* pBuilder, uint8_t buffer);
    void RandomTickJob();
    void FluidJob();
    void DecodeJob();

    // IChunkOwner
    bool IsHost() const override { return m_host; }
    bool HasNetworkEndpoint() const override { return m_endpoint != nullptr; }
    void RequestSolidMesh() override { RequestSolidRemesh(); }
    void RequestLiquidMesh() override { RequestLiquidRemesh(); }
    void SetFluidPending() override;
    void DropsAdded() override { Wake(); }
    void PushBlockChange(const BlockChange& change) override;
    void PushLiquidGroup(Physics::LiquidGroup group) override;
    void AddBlockFade(const Math::VectorInt3& block, uint16_t blockId) override;
    void ForEachPawnBox(const std::function<bool(const Physics::ActorBox&)>& fn) const override;
    Physics::IChunkActor* TrySpawnLost(const float point[3], const std::function<bool(const float*)>& veto,
                                       uint32_t& id) override;
    void PlayPickupSound(const float point[3]) override;
    void OnSourceBlockChanged(uint16_t cell, uint16_t oldId, uint16_t newId) override;
    void CloseStorageView(uint16_t cell, uint32_t playerId) override;
    void CloseTerminal(uint16_t cell, uint32_t playerId) override;
    void SendBlockPlace(const Physics::BlockPlaceNotice& notice) override;
    void SendBreakGroup(const std::vector<Math::VectorInt3>& cells) override;
    void SendPlaceGroup(const std::vector<BlockPlaceRecord>& placements) override;
    void SendItemDrop(int32_t playerId, const ItemDropRecord& drop, int32_t mode, int32_t target) override;
    void SendDropPush(const DropKeyRecord& key, uint8_t face) override;
    void SendDropShift(const DropKeyRecord& key, const float offset[3]) override;
    void SendDropPickup(int32_t target, uint8_t count, int32_t itemId, const DropKeyRecord& key,
                        uint8_t barSlot) override;
    void SendDropRemoval(uint8_t fade, const DropKeyRecord& key, int32_t mode, int32_t target) override;
    void SendStorageDrop(uint16_t cell, const std::vector<ItemDropRecord>& drops) override;

    // The host lets a pawn present in the chunk pick up one of its drops, and tells the players.
    void PickUpForPawn(uint32_t playerId, const PawnPtr& pawn);

    int8_t Stage() const { return m_stage.load(); }
    JobSlot& StageSlot(int stage) { return m_stageSlots[stage]; }
    Graphics::CMeshData* SolidMesh(uint8_t buffer) const { return m_solidMeshes[buffer]; }
    Graphics::CMeshData* LiquidMesh(uint8_t buffer) const { return m_liquidMeshes[buffer]; }
    // Where the solid mesh's quads facing each way lie in that buffer.
    const ChunkFacing& SolidFacing(uint8_t buffer) const;
    // Which faces of each section the cells of the drawn solid mesh join; false while that mesh is not built.
    bool DrawnSectionLinks(SectionLinks& out);
    uint8_t CurrentSolidBuffer() const { return m_currentSolid; }
    uint8_t CurrentLiquidBuffer() const { return m_currentLiquid; }
    // The liquid mesh as the world client draws it: when its job is done and the chunk was found visible.
    bool DrawLiquid(Graphics::CMaterial* pMaterial);
    Graphics::CMaterial* LiquidMaterial(int index) const { return m_liquidMaterials[index]; }
    bool HoldsCamera() const { return m_camera != nullptr; }
    // How often a client chunk asked again for data that did not come.
    uint32_t DataRequestTries() const { return m_dataTries; }
    // A client chunk that asked as often as it may and stopped waiting: only a new touch makes it ask again.
    bool GaveUpWaiting() const { return !m_host && m_stage.load() == kStageNone && m_dataTries >= kDataRequestTries; }

    std::mutex m_solidMeshMutex;
    std::mutex m_liquidMeshMutex;
    std::shared_mutex m_solidBufferLock;
    std::shared_mutex m_liquidBufferLock;
    std::atomic<uint8_t> m_released{0};
    std::atomic<uint8_t> m_fluidPending{1};
    std::atomic<uint8_t> m_awaitingSave{0};
    // A stage-1 job (decorate or link) is queued and has not begun; the job clears it first thing.
    std::atomic<uint8_t> m_linkQueued{0};
    std::atomic<int8_t> m_stageAwaited{kStageNone};  // the last stage asked for while awaiting the save
    uint8_t m_solidDirty = 0;
    uint8_t m_liquidDirty = 0;
    uint8_t m_visible = 0;
    // The sections the visibility walk of this frame reached (main thread); every one until a walk sets them.
    uint16_t m_visibleSections = ChunkFacing::kAllSections;
    bool m_host = false;
    float m_randomTickTimer = kRandomTickSeconds;
    float m_fluidTimer = 0.0f;
    // Written under the buffer locks; the next buffers are also read without them (see SwapBuffers).
    uint8_t m_currentSolid = 0;
    std::atomic<uint8_t> m_nextSolid{0};
    uint8_t m_currentLiquid = 0;
    std::atomic<uint8_t> m_nextLiquid{0};
    std::atomic<int8_t> m_stage{kStageNone};
    Math::Vector4 m_boxMin;
    Math::Vector4 m_boxMax;
    Math::Vector4 m_cullMin;
    Math::Vector4 m_cullMax;
    std::future<void> m_decodeFuture;
    JobSlot m_stageSlots[2];
    JobSlot m_solidSlots[2];
    JobSlot m_liquidSlots[2];
    CAsyncTask<void> m_randomTickTask;
    CAsyncTask<void> m_fluidTask;
    // The parts that do not fit the chunk object's place in its block live on the heap: the coder and chunk file
    // beside the physics chunk, the clients waiting for its data and the pawns in it.
    std::unique_ptr<HeapParts> m_heapParts;
    CLockedQueue<ChunkSendRequest>& m_sendRequests;
    CLockedMap<uint32_t, PawnPtr>& m_pawns;
    ChunkTickBook& m_tick;
    Physics::CPhysicsChunk m_physics;
    CChunkPersistence* const m_persistence;
    uint32_t* m_light;
    Graphics::CMeshData* m_solidMeshes[2] = {};
    Graphics::CMeshData* m_liquidMeshes[2] = {};
    Graphics::CMeshRenderer* m_solidRenderers[2] = {};
    Graphics::CMeshRenderer* m_liquidRenderers[2] = {};
    Graphics::CMaterial* m_liquidMaterials[2] = {};
    CWorldChunk* m_nextChunk = nullptr;
    CWorldChunk* m_previousChunk = nullptr;
    Network::CVoskNetwork* m_endpoint = nullptr;
    CChunkMap* m_map = nullptr;
    Math::VectorInt3 m_key;
    const CCameraData* m_camera = nullptr;

private:
    // Held by a job while it writes into neighbours it looked up (see the chunk map).
    std::shared_lock<std::shared_mutex> LockNeighbourUse() const;
    // A client's wait for the host's data: the stage-0 slot holds the future of this promise, which the decode job
    // keeps once the cells are in. Relinking and meshing asked for before then are done when it arrives.
    void BeginDataWait();
    void SignalDataReady();
    // Ends the data wait's share of the loading count, once.
    void EndCountedWait();
    void AskForData();
    void UpdateDataWait(float dt, ChunkTickRecord& record);
    void AnswerSendRequests(ChunkTickRecord& record);
    // skipped: the time of the passes that left the chunk alone since its last one (the random tick's timer ran
    // on meanwhile); fluidSkipped: the part of it the fluid timer ran on, with fluid pending.
    // Answers whether it handed out a job.
    bool ScheduleSimulation(float dt, float skipped, float fluidSkipped);
    // A stage not yet reached, or a stage or mesh job handed out and not ended.
    bool HasWorkInFlight() const;
    // A finished build of the solid (or liquid) mesh becomes the one drawn; the one it replaces is retired. Answers
    // whether it swapped.
    bool SwapBuffers(bool solid);
    void SubmitSolidMesh();
    void SubmitLiquidMesh();
    std::future<void> SubmitMeshJob(bool solid, uint8_t buffer);
    void BuildMesh(Graphics::CGraphicsBuilder* pBuilder, uint8_t buffer, bool solid);
    Graphics::CMeshRenderer* NewMeshRenderer(Graphics::CGraphicsBuilder* pBuilder, Graphics::CMeshData* pMesh,
                                             bool solid, bool inPlace);
    ChunkFacing& WritableSolidFacing(uint8_t buffer);
    SectionLinks& WritableSectionLinks(uint8_t buffer);
    // Whether the walk reached a section of the chunk and its box is in the camera's view: Render draws the solid
    // mesh then, and FollowDrawnShape follows it as drawn.
    bool SolidInView(const CCameraData& camera) const;
    // The solid mesh without the quads that face away from the camera, nor the runs found hidden when kept.
    void DrawSolid(Graphics::CMeshRenderer& renderer, const CCameraData& camera, const SolidPass& pass);
    // One layer's ranges of the solid mesh, by the layer's material.
    void DrawSolidLayer(Graphics::CMeshRenderer& renderer, uint32_t layer, const Graphics::IndexRange* pRanges,
                        uint32_t count);
    // Hands a buffer's renderer and mesh data to deferred destruction.
    void RetireMesh(bool solid, uint8_t buffer);
    CWorld* World() const;
    // Something changed that the network pass must look at: the chunk map ticks the chunk from the next pass on.
    void Wake();
    void Send(uint32_t type, const Network::IPacketObj& packet, int32_t mode, int32_t target);

    std::mutex m_dataPromiseLock;  // guards m_dataPromise; taken with no other lock held, and none taken under it
    std::promise<void> m_dataPromise;
    std::atomic<uint8_t> m_dataSignalled{0};
    std::atomic<uint8_t> m_waitCounted{0};  // the data wait is one of the loader's counted jobs
    std::atomic<uint8_t> m_dataTaken{0};
    uint8_t m_dataTries = 0;
    uint8_t m_deferredLink = 0;
    uint8_t m_deferredMesh = 0;
    uint8_t m_dataReadySeen = 0;
    uint8_t m_countedMeshed = 0;
    float m_dataWait = 0.0f;
};

}  // namespace Multiverse
