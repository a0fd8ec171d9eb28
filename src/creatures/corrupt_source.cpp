/*
 * Runs one flying creature from Register to its removal. Register links the parts to the world and
 * submits the model job; Update does nothing until PollModel sees that job done, then takes the
 * host or the client path. The host path goes through state, velocity, collision, position, life
 * and perception, each step using what earlier ones left. The client path follows the last record
 * that ApplyLostPacket stored. Both end once the life part reports the dissolve over, when
 * Deregister queues the removal. Methods ending in Locked leave the locking of m_actorLock to
 * their caller.
 */
#include "creatures/corrupt_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "blocks/block_tables.h"
#include "core/destroy_queue.h"
#include "core/frame_context.h"
#include "core/hash_name.h"
#include "core/math_rotation.h"
#include "core/random.h"
#include "creatures/lost.h"
#include "creatures/lost_chunks.h"
#include "creatures/lost_sound.h"
#include "game/game_info.h"
#include "graphics/camera_data.h"
#include "graphics/graphics_builder.h"
#include "graphics/mat_effects.h"
#include "graphics/mesh_renderer.h"
#include "network/packet.h"
#include "network/vosk_network.h"
#include "network/vosk_server.h"
#include "physics/vector_ops.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "resources/resource_pack.h"
#include "world/game_loader.h"
#include "world/physical_world.h"

namespace Actors {

using Physics::operator+;
using Physics::operator-;
using Physics::operator*;

namespace {

constexpr uint64_t kMaterialKey = HashName(std::string_view("lost_source_corrupt"));
constexpr float kSoundLevel = 0.75f;
constexpr float kPitchMoving = 1.05f;
// Share of the gap to the target pitch closed per second.
constexpr float kPitchResponse = 0.2f;

float LifetimeDraw(uint64_t (*random)())
{
    const uint64_t draw = random != nullptr ? random() : Math::RandomU64();
    // Dividing by 2^64 in double scales the draw to 0 to 1, so lifetimes run from 60 to 90
    // seconds; a draw of 2^63 gives 75.
    const auto r = static_cast<float>(static_cast<double>(draw) / 18446744073709551616.0);
    return CCorruptSource::kBaseLifetime + CCorruptSource::kLifetimeSpread * r;
}

// UpdateHost treats 2 and 3 of these as chasing as well.
bool IsMoving(uint8_t state) { return state >= 1 && state <= 3; }

// master × effects, 0 while muted.
float EffectsVolume()
{
    const App::AudioSettings& audio = App::CGameInfo::Get().m_settings.m_audio.m_pending;
    return audio.m_mute != 0 ? 0.0f : audio.m_master * audio.m_category[1];
}

bool TaskReady(const CAsyncTask<uint64_t>& task)
{
    // A wait of zero seconds asks without blocking. A task with no future has nothing to wait for
    // and counts as ready.
    return !task.m_future.valid() || task.m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

// Members are built in the order the class declares them, so m_motion and m_spin receive the
// address of m_life before it exists: their constructors may keep such pointers but not follow
// them. The lifetime is drawn through the parameter because m_registry is bound last.
CCorruptSource::CCorruptSource(Life::CLost& registry)
    : m_motion(this, this, &m_life, &m_perception),
      m_spin(this, &m_life),
      m_collider(this),
      m_life(this, LifetimeDraw(registry.m_random)),
      m_perception(this, this),
      m_toChunk(this, this),
      m_states(this, &m_idle),
      m_interpolator(this),
      m_mesh(this),
      m_registry(registry)
{
    m_motion.m_random = registry.m_random;
    // The two states point at each other and at the machine, and share one spin part.
    m_idle.m_machine = &m_states;
    m_idle.m_spin = &m_spin;
    m_idle.m_motion = &m_moving;
    m_moving.m_machine = &m_states;
    m_moving.m_spin = &m_spin;
    m_moving.m_motion = &m_motion;
    m_moving.m_perception = &m_perception;
    m_moving.m_idle = &m_idle;
    m_moving.m_body = this;
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_transform.m_useQuaternion = 1;
}

CCorruptSource::~CCorruptSource()
{
    // The model job writes into the creature: it ends first, unless the pool has stopped and dropped it.
    const App::CGameLoader& loader = App::CGameLoader::Get();
    // Waits in slices of 10 ms so that m_running is read again each time; a plain wait could last
    // for good on a job the stopped pool never ran.
    while (!TaskReady(m_modelTask) && loader.m_running.load() != 0) {
        m_modelTask.m_future.wait_for(std::chrono::milliseconds(10));
    }
    std::unique_lock lock(m_actorLock);
    ReleaseModelLocked();
}

// Goes by the type of the network object; with no network the cast gives null and the creature
// behaves as a client's.
bool CCorruptSource::IsHost() const { return dynamic_cast<Network::CVoskServer*>(m_registry.Network()) != nullptr; }

Math::Vector4 CCorruptSource::Position() const
{
    // The lock is taken here, so callers such as SendEntityPacket must not hold it already.
    std::shared_lock lock(m_actorLock);
    return m_transform.m_worldPosition;
}

// Entering and leaving the world

void CCorruptSource::Register()
{
    const bool host = IsHost();
    {
        std::unique_lock lock(m_actorLock);
        m_interpolator.SetClock(&App::CFrameContext::Get(), kInterpolationRate);
        if (!host) {
            // A client waits for the host's kill message.
            m_life.ClearLifetime();
        }
        m_life.Begin();
        m_toChunk.m_blockStore = m_registry.BlockStore();
        m_perception.m_life = &m_registry.Players();
        m_perception.m_blockStore = m_registry.BlockStore();
        // Set before the spawn message goes out, which carries the current chunk.
        m_toChunk.SetKeys(LostChunkKey(m_transform.m_worldPosition));
    }
    m_states.EnterInitial();
    if (host) {
        // Sent with the lock released, because GetSaveData and Position each take it.
        SendEntityPacket(Network::kMsgLostSpawn);
    }
    {
        std::unique_lock lock(m_actorLock);
        m_transform.UpdateWorldMatrix();
        SetBoxLocked();
        m_interpolator.Reset();
        m_modelTask.Assign(App::CGameLoader::Get().SubmitGraphicsJob(
            [this](Graphics::CGraphicsBuilder* pBuilder) { return BuildModel(pBuilder); }));
    }
    // Comes last: Update and Deregister return early while this is 0, so neither acts on a
    // half-registered creature.
    m_registered.store(1);
}

void CCorruptSource::Deregister()
{
    // The exchange lets a single caller through, whether that is the frame update or a chunk job,
    // so the removal is queued once per registration.
    if (m_registered.exchange(0) == 0) {
        return;
    }
    if (!m_life.IsDissolved()) {
        // Clients drop a creature that leaves before its dissolve ends.
        SendEntityPacket(Network::kMsgLostKill);
    }
    std::unique_lock lock(m_actorLock);
    m_registry.QueueRemoval(GetId());
    // A model job that has not ended keeps its parts until the creature is freed, which waits for it.
    if (m_modelTask.m_done.load() != 0 || (m_modelTask.m_future.valid() && m_modelTask.Poll() != 0)) {
        m_modelTask.Reset();
        ReleaseModelLocked();
    }
}

bool CCorruptSource::CanBeFreed() const
{
    if (IsListed() || IsRegistered()) {
        return false;
    }
    std::unique_lock lock(m_actorLock);
    return TaskReady(m_modelTask);
}

void CCorruptSource::ReleaseModelLocked()
{
    m_mesh.Release();
    // Deregister and later the destructor may both come here; clearing the pointer keeps the
    // renderer from being queued twice.
    if (m_renderer != nullptr) {
        CDestroyQueue::Get().PushComponent("Corrupt Source: ", m_renderer);
        m_renderer = nullptr;
    }
    m_sound.reset();
}

// The model

void CCorruptSource::FillCubeMesh(Graphics::CMeshData& mesh)
{
    mesh.m_topology = Graphics::kTopologyTriangles;
    // Four vertices for each of six faces: corners are not shared between faces, since each face
    // needs its own normal. The stride is six floats, and the 36 indices make two triangles a
    // face.
    mesh.m_vertexCount = 24;
    mesh.m_vertexStride = 24;
    mesh.m_indexCount = 36;
    mesh.m_indexSize = 2;
    mesh.m_instanceCapacity = 0;
    mesh.m_instanceCount = 0;
    mesh.m_instanceStride = 0;
    mesh.Init();
    auto* pVertex = reinterpret_cast<float*>(mesh.m_vertices);
    auto* pIndex = reinterpret_cast<uint16_t*>(mesh.m_indices);
    // Each face's corners go around it from its lower left, a quarter unit out along each of the face's axes.
    constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int k = 0; k < kFaceCount; ++k) {
        const float* n = kFaceNormals[k];
        const float* r = kFaceRightVectors[k];
        const float* u = kFaceUpVectors[k];
        for (const auto& corner : kCorners) {
            for (int a = 0; a < 3; ++a) {
                *pVertex++ = 0.25f * (n[a] + corner[0] * r[a] + corner[1] * u[a]);
            }
            for (int a = 0; a < 3; ++a) {
                *pVertex++ = n[a];
            }
        }
        // Face 2 starts at vertex 8 and writes 8, 9, 10, 8, 10, 11 from index 12 on, two triangles
        // along one diagonal.
        const auto b = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                  b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::copy(std::begin(quad), std::end(quad), pIndex + 6 * k);
    }
}

uint64_t CCorruptSource::BuildModel(Graphics::CGraphicsBuilder* pBuilder)
{
    if (Actors::ILostAudio* pAudio = m_registry.m_audio) {
        // Created here but silent until PollModel plays it on the main thread.
        m_sound = pAudio->CreateLoop(*this);
    }
    FillCubeMesh(m_mesh);
    m_renderer = Graphics::CMeshRenderer::Allocate(this, false);
    m_renderer->m_meshData = &m_mesh;
    m_renderer->m_debugName = u"Corrupt Source";
    // Without a builder the renderer initialises directly and the job's result is 0.
    if (pBuilder == nullptr) {
        m_renderer->Init();
        return 0;
    }
    pBuilder->Begin();
    // Lent to the renderer for Init; PollModel clears the pointer again before it calls Load.
    m_renderer->m_builder = pBuilder;
    m_renderer->Init();
    return pBuilder->SubmitAndWait();
}

bool CCorruptSource::PollModel()
{
    // Once the result has been collected, later frames pass here without taking the lock.
    if (m_modelTask.m_done.load() != 0) {
        return true;
    }
    std::unique_lock lock(m_actorLock);
    const int poll = m_modelTask.Poll();
    if (poll == CAsyncTask<uint64_t>::kPending) {
        return false;
    }
    // A creature that dissolved while its model was being built gets no material and no sound, yet
    // true is returned so that Update can go on to remove it.
    if (poll == CAsyncTask<uint64_t>::kJustReady && !m_life.IsDissolved()) {
        m_material = Resources::CResourcePack::Get().FindMaterial(kMaterialKey);
        if (m_renderer != nullptr) {
            m_renderer->m_material = m_material;
            m_renderer->m_builder = nullptr;
            m_renderer->Load();
        }
        if (m_sound != nullptr) {
            m_sound->Play();
        }
    }
    return true;
}

// The frame

void CCorruptSource::Update()
{
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    // Until the model is ready the creature neither moves nor reaches m_life.Update.
    if (!IsRegistered() || !PollModel()) {
        return;
    }
    if (IsHost()) {
        UpdateSound(dt, m_perception.m_moveState);
        UpdateHost(dt);
    } else {
        // Only the host path updates m_perception, so a client takes the state from the last
        // record, copied under the lock because the network thread writes it.
        uint8_t state = 0;
        {
            std::shared_lock lock(m_actorLock);
            state = m_lastMove.m_state;
        }
        UpdateSound(dt, state);
        UpdateClient(dt);
    }
}

void CCorruptSource::UpdateSound(float dt, uint8_t moveState)
{
    const float target = IsMoving(moveState) ? kPitchMoving : 1.0f;
    // Moves a fraction of the gap each frame: from 1.0 towards 1.05 with dt 0.05 the step is 0.2 *
    // 0.05 * 0.05 = 0.0005.
    m_pitch = std::clamp(m_pitch + kPitchResponse * dt * (target - m_pitch), 0.0f, 2.0f);
    // The sound fades with the body: at fade 0.5 and effects volume 0.8 it is 0.5 * 0.75 * 0.8 =
    // 0.3.
    const float volume = (1.0f - m_life.GetFade()) * kSoundLevel * EffectsVolume();
    std::unique_lock lock(m_actorLock);
    if (m_sound != nullptr) {
        m_sound->SetVolume(volume);
        m_sound->SetPitch(m_pitch);
        m_sound->Update();
    }
}

void CCorruptSource::UpdateHost(float dt)
{
    if (m_life.IsDissolved()) {
        RemoveAfterDissolve();
        return;
    }
    // This state dates from the end of the previous frame, since perception is updated after the
    // move.
    const uint8_t state = m_perception.m_moveState;
    const bool chasing = state == 2 || state == 3;
    if (chasing || (m_life.IsDying() && m_life.GetKillCause() != 0)) {
        m_states.SwitchTo(&m_moving);
    }
    m_states.m_active->Update(dt);
    // Worked out before Collide, which may set it to zero, and applied after.
    m_displacement = m_motion.m_velocity * dt;
    Collide(dt);
    {
        std::unique_lock lock(m_actorLock);
        m_transform.m_worldPosition = m_transform.m_worldPosition + m_displacement;
        // Keeps the position a point, whatever w the displacement carries.
        m_transform.m_worldPosition.w = 1.0f;
        // WriteMoveRecord sends the local position, so it has to follow the world one.
        m_transform.m_localPosition = m_transform.m_worldPosition;
        TurnLocked(dt);
    }
    if (m_life.Update(dt) == 0) {
        Kill(kLostLifetimeOver);
    }
    m_perception.Update();
    m_life.SetHasTarget(m_perception.m_moveState != 0);
    m_toChunk.Update();
}

void CCorruptSource::Collide(float dt)
{
    Physics::CPhysicalWorld* pStore = m_registry.BlockStore();
    const Math::Vector4 position = m_transform.m_worldPosition;
    const uint8_t state = m_perception.m_moveState;
    if (state == 2 || state == 3) {
        CAsyncTask<bool>& sweep = m_collider.m_task;
        // A task that was never started has neither a future nor a done flag; it is handled like
        // one whose result was already used, which starts the first sweep.
        const bool started = sweep.m_future.valid() || sweep.m_done.load() != 0;
        const int poll = started ? sweep.Poll() : CAsyncTask<bool>::kWasReady;
        if (poll == CAsyncTask<bool>::kWasReady) {
            m_collider.StartSweep(pStore, position, m_displacement);
        } else if (poll == CAsyncTask<bool>::kJustReady) {
            // The sweep began in an earlier frame, so a crash is noticed at least one frame late.
            // A hit leaves m_displacement alone, and the creature still moves this frame.
            if (sweep.Take()) {
                Kill(kLostCrashed);
                m_states.SwitchTo(&m_moving);
            } else {
                m_collider.StartSweep(pStore, position, m_displacement);
            }
        }
        return;
    }
    const float speed = Physics::Length(m_motion.m_velocity);
    // Below about 0.0032 units a second a wandering creature is taken as standing and needs no
    // sweep.
    if (speed * speed <= kLookAheadSpeedSquared || pStore == nullptr) {
        return;
    }
    const float length = Physics::Length(m_displacement);
    // A frame with dt 0 has no displacement, and the length is a divisor below; written this way
    // the test also turns away NaN.
    if (!(length > 0.0f)) {
        return;
    }
    // Looks two frames ahead but at least one unit: speed 4 at dt 0.05 gives 0.4, raised to 1,
    // while speed 30 gives 3.
    const float reach = std::max(1.0f, 2.0f * speed * dt);
    constexpr Math::Vector4 kHalf{CLostCollider::kHalfExtent, CLostCollider::kHalfExtent, CLostCollider::kHalfExtent,
                                  0.0f};
    Math::Vector4 normal;
    float t = 1.0f;
    // Same direction as the displacement, stretched to the length of reach.
    if (pStore->CollideBox(position, m_displacement * (reach / length), kHalf, SweepSteps(reach + 1.0f), normal, t)) {
        // Heads elsewhere and stays put for this frame, so it does not enter the block.
        m_motion.PickTarget();
        m_displacement = Math::kVecZero;
    }
}

void CCorruptSource::TurnLocked(float dt)
{
    // A spin rate of 2 over 0.1 seconds gives 0.2, and so turns of 0.25, 0.2 and 0.15 radians
    // about x, y and z.
    const float turn = m_spin.m_currentRate * dt;
    Math::Quaternion step;
    Math::EulerToQuaternion(step, Math::Vector4{kTurnRates.x * turn, kTurnRates.y * turn, kTurnRates.z * turn, 0.0f});
    SetWorldRotationQuat(Math::QuaternionMultiply(m_transform.m_worldRotation, step));
    // Matrix and box are taken from the position too, so callers move the creature before turning
    // it.
    m_transform.UpdateWorldMatrix();
    SetBoxLocked();
}

void CCorruptSource::SetBoxLocked()
{
    const Math::Vector4& p = m_transform.m_worldPosition;
    m_box.m_centre[0] = p.x;
    m_box.m_centre[1] = p.y;
    m_box.m_centre[2] = p.z;
    // The box stays aligned to the axes however the cube is turned.
    m_box.m_halfExtents[0] = m_box.m_halfExtents[1] = m_box.m_halfExtents[2] = kBoxHalfExtent;
}

void CCorruptSource::UpdateClient(float dt)
{
    if (m_life.IsDissolved()) {
        // No credits here: dropping them is left to the host's RemoveAfterDissolve.
        Deregister();
        m_toChunk.Leave();
        return;
    }
    bool moving = false;
    uint8_t state = 0;
    {
        std::shared_lock lock(m_actorLock);
        moving = m_lastMove.m_moving != 0;
        state = m_lastMove.m_state;
    }
    // Dying comes first, so a late move record cannot change the spin of a dissolving creature.
    if (m_life.IsDying()) {
        m_spin.m_targetRate = m_spin.m_dyingRate;
    } else if (moving) {
        m_spin.m_targetRate = IsMoving(state) ? m_spin.m_chasingRate : m_spin.m_movingRate;
    } else {
        m_spin.m_targetRate = m_spin.m_idleRate;
    }
    m_spin.Update(dt);
    {
        std::unique_lock lock(m_actorLock);
        // Steps towards the position ApplyLostPacket set as target; the turn then rebuilds matrix
        // and box from it.
        m_interpolator.Step();
        TurnLocked(dt);
    }
    // The result is not used: Register cleared a client's lifetime, and its death arrives as a
    // message.
    m_life.Update(dt);
    m_toChunk.Update();
}

void CCorruptSource::Render()
{
    // The renderer pointer is written by the model job, so it is not read before the task is done.
    if (m_modelTask.m_done.load() == 0 || m_life.IsDissolved()) {
        return;
    }
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    std::shared_lock lock(m_actorLock);
    if (m_renderer == nullptr || pCamera == nullptr) {
        return;
    }
    const Math::Vector4& p = m_transform.m_worldPosition;
    for (const Math::Vector4& plane : pCamera->m_planes) {
        // Skips the draw when the centre lies more than 0.5 outside one plane. The cube's corners
        // are about 0.43 from its centre, so that radius covers it at any turn.
        if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < -kDrawRadius) {
            return;
        }
    }
    if (auto* pMaterial = dynamic_cast<Graphics::CMatLostSource*>(m_material);
        pMaterial != nullptr && pMaterial->m_colour != nullptr) {
        // The fourth colour component carries the opacity: a fade of 0.25 leaves 0.75.
        pMaterial->m_colour[3] = 1.0f - m_life.GetFade();
    }
    m_renderer->Draw(false);
}

// Death

void CCorruptSource::Kill(uint8_t cause)
{
    // The death sound and the fade-out belong to the first call; a repeated kill skips them.
    if (!m_life.IsDying()) {
        std::unique_lock lock(m_actorLock);
        if (m_modelTask.m_done.load() != 0 && m_sound != nullptr) {
            if (m_registry.m_audio != nullptr) {
                m_registry.m_audio->PlayDeath(m_transform.m_worldPosition);
            }
            if (!m_sound->IsFadingOut()) {
                // The inverse of the dissolve time, a third for three seconds, ties the sound's
                // fade to the body's.
                m_sound->FadeOut(1.0f / m_life.m_dissolveDuration);
            }
        }
    }
    // Comes before the message, which reads the cause back through GetKillCause. The lock is free
    // again by now, as SendEntityPacket needs it.
    m_life.SetDead(cause);
    if (IsHost()) {
        SendEntityPacket(Network::kMsgLostKill);
    }
}

void CCorruptSource::RemoveAfterDissolve()
{
    // The life is dissolved by now, so Deregister sends no further kill message.
    Deregister();
    m_toChunk.Leave();
    if (m_life.GetKillCause() != kLostLifetimeOver && m_registry.BlockStore() != nullptr) {
        DropCredits(*m_registry.BlockStore(), Position());
    }
}

void CCorruptSource::SendEntityPacket(uint32_t messageType)
{
    Network::CVoskNetwork* pNetwork = m_registry.Network();
    if (!IsHost() || pNetwork == nullptr) {
        return;
    }
    // Both packets live on the stack until the loop below has sent the chosen one to each player
    // in range.
    LostEntitySpawnPacket spawn;
    LostEntityKillPacket kill;
    const Network::IPacketObj* pPacket = nullptr;
    if (messageType == Network::kMsgLostSpawn) {
        LostSaveData record;
        GetSaveData(record);
        spawn.m_chunk = m_toChunk.Current();
        spawn.m_creature = record.ToRecord();
        pPacket = &spawn;
    } else if (messageType == Network::kMsgLostKill) {
        kill.m_actorKind = GetKind();
        kill.m_creatureId = static_cast<int32_t>(GetId());
        // This field carries the cause of death; ApplyLostPacket hands it to Kill on the client.
        kill.m_alive = GetKillCause();
        pPacket = &kill;
    } else {
        return;
    }
    const Math::Vector4 position = Position();
    // In world units, 16 to a chunk: a view distance of 8 gives (8 + 2) * 16 = 160.
    const float range = static_cast<float>(m_registry.ViewDistance() + 2) * 16.0f;
    m_registry.Players().ForEachPlayer([&](const Life::PawnPtr& pawn) {
        const Math::Vector4 delta = position - pawn->Position();
        // A square around the player; height plays no part.
        if (std::max(std::fabs(delta.x), std::fabs(delta.z)) < range) {
            pNetwork->Send(messageType, pPacket, Network::kSendTarget, static_cast<int32_t>(pawn->GetId()));
        }
    });
}

// Records

void CCorruptSource::WriteMoveRecord(LostMoveData& out) const
{
    std::shared_lock lock(m_actorLock);
    out.m_actorKind = GetKind();
    out.m_creatureId = static_cast<int32_t>(GetId());
    // Moving means that the last frame's displacement was longer than 1e-5, so a creature stopped
    // by the look-ahead sweep reports 0.
    out.m_moving = Physics::LengthSquared(m_displacement) > kMovingSquared ? 1 : 0;
    out.m_state = m_perception.m_moveState;
    const Math::Vector4& p = m_transform.m_localPosition;
    out.m_position = Math::Vector3{p.x, p.y, p.z};
}

void CCorruptSource::GetSaveData(LostSaveData& out) const
{
    std::shared_lock lock(m_actorLock);
    out.m_kind = GetKind();
    out.m_id = static_cast<int32_t>(GetId());
    out.m_age = 0.0f;
    const Math::Vector4& p = m_transform.m_worldPosition;
    const Math::Vector4& e = m_transform.m_worldEuler;
    out.m_position = Math::Vector3{p.x, p.y, p.z};
    out.m_euler = Math::Vector3{e.x, e.y, e.z};
}

void CCorruptSource::LoadSaveData(const LostSaveData& in)
{
    {
        std::unique_lock lock(m_actorLock);
        SetId(static_cast<uint32_t>(in.m_id));
        m_kind = in.m_kind;
        m_transform.m_worldPosition = Math::Vector4{in.m_position.x, in.m_position.y, in.m_position.z, 1.0f};
        m_transform.m_localPosition = m_transform.m_worldPosition;
        SetWorldRotation(Math::Vector4{in.m_euler.x, in.m_euler.y, in.m_euler.z, 0.0f});
        // The box is not set here; Register does that before the creature is marked registered.
        m_transform.UpdateWorldMatrix();
    }
    m_life.SetAge(in.m_age);
}

void CCorruptSource::ApplyLostPacket(uint32_t messageType, std::span<const uint8_t> body)
{
    // A move message of another size matches neither branch and is ignored.
    if (messageType == Network::kMsgLostMove && body.size() == LostMoveData::kSize) {
        const LostMoveData record = LostMoveData::Read(body.data());
        std::unique_lock lock(m_actorLock);
        m_lastMove = record;
        m_interpolator.SetTarget(Math::Vector4{record.m_position.x, record.m_position.y, record.m_position.z, 1.0f});
    } else if (messageType == Network::kMsgLostKill) {
        LostEntityKillPacket kill;
        if (kill.Read(body)) {
            // Called without the lock, which Kill takes itself.
            Kill(kill.m_alive);
        }
    }
}

Math::VectorInt3 CCorruptSource::GetChunkKey() const { return m_toChunk.Current(); }

bool CCorruptSource::ForgetChunk(const Math::VectorInt3& key)
{
    std::unique_lock lock(m_actorLock);
    // Compared under the lock, so a creature that has already moved to another chunk keeps its
    // newer key.
    if (m_toChunk.m_current != key) {
        return false;
    }
    m_toChunk.m_current = kNoLostChunk;
    return true;
}

uint8_t CCorruptSource::GetMoveState() const { return m_perception.m_moveState; }

uint8_t CCorruptSource::GetKillCause() const { return m_life.GetKillCause(); }

Physics::ActorBox CCorruptSource::GetCollisionBox() const
{
    std::shared_lock lock(m_actorLock);
    return m_box;
}

float CCorruptSource::InfluenceAt(const float point[3]) const
{
    const Math::Vector4 position = Position();
    const float d = Physics::Length(Physics::FromArray(point) - position);
    // Falls off in a straight line from 1 at the centre to 0 at 7.5 units: at distance 2.5 it is 5
    // / 7.5, about 0.67.
    return std::clamp((kInfluenceRadius - d) / kInfluenceRadius, 0.0f, 1.0f);
}

}  // namespace Actors
