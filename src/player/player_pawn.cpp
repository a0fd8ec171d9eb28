/*
 * Carries a player's pawn from registration through its frames to its departure, and turns its
 * state into network records and back. Register hands the identity, network and world to the
 * parts, so these must be set first. For remote pawns ApplyPacket sets targets that Update then
 * approaches through the interpolator; the resulting position goes on to the vitals, the avatar
 * and the motion sound. GetPacket builds outgoing records from the same state. m_lock guards that
 * state, m_copyLock guards a copy of the position and body box, and m_pendingLock guards the task
 * a pawn may be waiting for.
 */
#include "player/player_pawn.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "audio/pawn_motion_sound.h"
#include "audio/player_audio.h"
#include "core/frame_context.h"
#include "core/math_rotation.h"
#include "graphics/camera_data.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"
#include "physics/vector_ops.h"
#include "player/player_interface.h"
#include "player/player_vitals.h"
#include "world/world.h"
#include "world/world_client.h"

namespace Actors {

using Physics::operator+;
using Physics::operator-;
using Physics::operator*;

namespace {

constexpr float kInterpolationRate = 10.0f;
// The box stands on the pawn's position: at y = 10 it runs from 10 to 11.9, and it is 0.75 wide
// and deep.
constexpr Math::Vector4 kBodyOffset{0.0f, 0.95f, 0.0f, 0.0f};
constexpr Math::Vector4 kBodyHalf{0.375f, 0.95f, 0.375f, 0.0f};
// Larger than the body box on each side, so a pawn at the edge of the view is not dropped too
// early: at y = 10 it runs from 9 to 13, and it is 2 wide and deep.
constexpr Math::Vector4 kCullOffset{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Math::Vector4 kCullHalf{1.0f, 2.0f, 1.0f, 0.0f};
// A leaving player's held stack that fits nowhere falls from the body's middle, as a death's drops do.
constexpr float kLeaveDropLift = 1.0f;

Math::Vector4 Point(const Math::Vector3& v) { return Math::Vector4{v.x, v.y, v.z, 1.0f}; }

Math::Vector3 Vector3Of(const Math::Vector4& v) { return Math::Vector3{v.x, v.y, v.z}; }

Math::Quaternion RotationOf(float pitch, float yaw)
{
    Math::Quaternion q;
    Math::EulerToQuaternion(q, Math::Vector4{pitch, yaw, 0.0f, 0.0f});
    return q;
}

}  // namespace

CPlayerPawn::CPlayerPawn()
    : CActor(kActorPlayerPawn), m_interpolator(this), m_velocity(this), m_capsule(this),
      m_interface(std::make_unique<CPlayerInterface>()), m_vitals(std::make_unique<CPlayerVitals>()), m_skills(this),
      m_audio(std::make_unique<CPlayerAudio>(this)), m_motionSound(std::make_unique<Audio::CPawnMotionSound>())
{
    // Reset leaves the vitals bytes of this record alone, so they get their defaults here;
    // GetPacket and a received connect record replace them later.
    m_connect.m_vitals = CPawnVitals::DefaultRecord();
    m_connect.m_respawnData = kUnknownOrientation;
    m_interpolator.SetClock(&App::CFrameContext::Get(), 1.0f);
    Reset();
}

CPlayerPawn::~CPlayerPawn() = default;

// Both this and IsClientLocked are false while m_network is null, so a pawn without an endpoint
// acts neither as host nor as client. The caller holds m_lock, which guards the pointer.
bool CPlayerPawn::IsHost() const { return dynamic_cast<Network::CVoskServer*>(m_network) != nullptr; }

bool CPlayerPawn::IsClientLocked() const { return dynamic_cast<Network::CVoskClient*>(m_network) != nullptr; }

// The caller holds m_lock. Without a network the message is dropped silently, so callers need no
// test of their own.
void CPlayerPawn::SendLocked(uint32_t type, const Network::IPacketObj* pPacket, int32_t mode, int32_t target)
{
    if (m_network != nullptr) {
        m_network->Send(type, pPacket, mode, target);
    }
}

// Brings the pawn back to its state before registration so that it can serve in another game. The
// network, the world and the part objects are kept; only their contents are reset.
void CPlayerPawn::Reset()
{
    m_laser.Reset();
    m_interface->Reset();
    m_vitals->Reset();
    m_audio->Reset();
    m_ping.Reset();
    std::unique_lock lock(m_lock);
    m_active = 0;
    m_local = 0;
    m_registered = 0;
    m_takesItems.store(0);
    m_inView = 0;
    ResetMovementState();
    m_sprint = 0.0f;
    m_jumpRequest = 0;
    m_targetGravity = m_gravity = m_airGravity;
    m_targetMaxFall = m_maxFall = m_airMaxFall;
    m_actionTimer = 0.0f;
    m_wasAlive = 1;
    SetId(0);
    m_name.clear();
    // The capsule holds copies of these two sizes, so a change of height has to be carried over to
    // its length and centre offset too. A height of 1.95 gives an offset of 0.975 downwards.
    m_radius = 0.375f;
    m_height = 1.95f;
    m_capsule.m_radius = m_radius;
    m_capsule.m_length = m_height;
    m_capsule.m_axis = Math::kVecUp;
    m_capsule.m_centreOffset = Math::Vector4{0.0f, -m_height * 0.5f, 0.0f, 0.0f};
    // A pawn lives from game to game: the last world's terminal is no respawn point in the next.
    m_connect.m_hasRespawnTerminal = 0;
    m_connect.m_respawnOrientationKnown = 0;
    m_connect.m_respawnCell = {};
    m_connect.m_respawnData = kUnknownOrientation;
    m_movement.Reset();
    m_movement.m_accumulated = 0.0f;
    m_transformRecord.m_pitch = m_transformRecord.m_yaw = 0.0f;
    m_transformRecord.m_position = {};
    m_transformRecord.m_offset = {};
    m_action.m_actions = 0;
    SetRotation(0.0f, 0.0f);
    UpdateTransformLocked();
    m_interpolator.Reset();
    m_velocity.Reset();
    m_allowance = CMovementAllowance{};
    // The pawn holds itself through these handles. The caller must have one of its own, or the
    // pawn would be freed here in the middle of the function with its lock still held.
    m_self.reset();
    m_fileSelf.reset();
    // A wait of the last game reads a chunk of that game.
    SetPendingTask({});
}

// The caller holds m_lock. Gravity and fall limit are set together with their targets, so current
// and target values agree afterwards.
void CPlayerPawn::ResetMovementState()
{
    m_jumpCounter = 0;
    m_move = Math::kVecZero;
    m_fallVelocity = Math::kVecZero;
    m_lookPitch = m_lookYaw = 0.0f;
    m_submersion = 0.0f;
    m_jumpFactor = 1.0f;
    m_targetGravity = m_gravity = m_airGravity;
    m_targetMaxFall = m_maxFall = m_airMaxFall;
}

// The caller holds m_lock and calls this after changing the position. The copies are published
// under m_copyLock, so ReadPosition and GetCollisionBox need not wait for m_lock, which Update
// keeps through most of its frame. The order is m_lock first, then m_copyLock; the two readers
// take only the second, so they cannot lock in the opposite order.
void CPlayerPawn::UpdateBoxes()
{
    const Math::Vector4& p = m_transform.m_worldPosition;
    m_bodyBox.m_centre = p + kBodyOffset;
    m_bodyBox.m_half = kBodyHalf;
    m_cullBox.m_centre = p + kCullOffset;
    m_cullBox.m_half = kCullHalf;
    std::scoped_lock copy(m_copyLock);
    m_positionCopy = p;
    m_bodyBoxCopy = m_bodyBox;
}

// Code that runs inside Update, where the pawn's lock is already held, can call this. Position()
// would take m_lock a second time on the same thread, which a shared mutex does not allow.
void CPlayerPawn::ReadPosition(float out[3]) const
{
    std::scoped_lock copy(m_copyLock);
    out[0] = m_positionCopy.x;
    out[1] = m_positionCopy.y;
    out[2] = m_positionCopy.z;
}

// Centre and half size come from one copy written under the same lock, so a reader never gets the
// centre of one update with the size of another.
Physics::ActorBox CPlayerPawn::GetCollisionBox() const
{
    std::scoped_lock copy(m_copyLock);
    Physics::ActorBox box;
    for (int i = 0; i < 3; ++i) {
        box.m_centre[i] = m_bodyBoxCopy.m_centre[i];
        box.m_halfExtents[i] = m_bodyBoxCopy.m_half[i];
    }
    return box;
}

void CPlayerPawn::WriteVitalsInputs(float signalStrength, float creatureInfluence)
{
    m_vitals->WriteInputs(signalStrength, creatureInfluence);
}

// The caller holds m_lock. Call this after writing the position or rotation directly, or the
// matrix, the boxes and the copies for other threads stay at the old place.
void CPlayerPawn::UpdateTransformLocked()
{
    m_transform.UpdateWorldMatrix();
    UpdateBoxes();
}

// Setters before registration

void CPlayerPawn::SetName(const std::u16string& name)
{
    std::unique_lock lock(m_lock);
    m_name = name;
}

std::u16string CPlayerPawn::GetName() const
{
    std::shared_lock lock(m_lock);
    return m_name;
}

void CPlayerPawn::SetNetwork(Network::CVoskNetwork* pNetwork)
{
    std::unique_lock lock(m_lock);
    m_network = pNetwork;
}

void CPlayerPawn::SetLocal(bool local)
{
    std::unique_lock lock(m_lock);
    m_local = local ? 1 : 0;
}

void CPlayerPawn::SetWorld(const PawnWorld* pWorld)
{
    std::unique_lock lock(m_lock);
    m_game = pWorld;
}

// With this handle set the pawn keeps itself alive, so its reference count cannot reach zero until
// Deregister or Reset drops the handle.
void CPlayerPawn::SetSelf(const std::shared_ptr<CPlayerPawn>& self)
{
    std::unique_lock lock(m_lock);
    m_self = self;
}

// A null argument keeps the part the pawn already has. Parts must be exchanged before Register:
// the laser receives plain pointers to them there, and a later exchange would leave it pointing at
// a destroyed inventory.
void CPlayerPawn::SetParts(std::unique_ptr<CPawnItems> pInterface, std::unique_ptr<CPawnVitals> pVitals)
{
    std::unique_lock lock(m_lock);
    if (pInterface != nullptr) {
        m_interface = std::move(pInterface);
    }
    if (pVitals != nullptr) {
        m_vitals = std::move(pVitals);
    }
}

// Registration

void CPlayerPawn::Register()
{
    std::unique_lock lock(m_lock);
    const auto id = static_cast<int32_t>(GetId());
    const bool local = m_local != 0;
    m_ping.SetOwner(GetId(), local, m_network);
    m_interface->SetWorld(m_game);
    m_vitals->SetWorld(m_game);
    m_interface->SetOwner(id, local, m_network);
    m_vitals->SetOwner(id, local, m_network);
    m_skills.SetOwner(id, local, nullptr);
    // The vitals call back into the pawn when it dies; the pawn outlives its vitals.
    m_vitals->BindDeathCallbacks([this](const PlayerVitalsKillPacket& kill) { SpawnDropsInChunks(kill); },
                                 [this](const Math::Vector4& position, std::vector<Multiverse::ItemDropRecord>& drops) {
                                     return DropInventoryOnDeath(position, drops);
                                 });
    m_vitals->Init();
    m_audio->Init();
    // Only the host loads the player's files. The loader receives the pawn itself, so the lock is
    // released around the call to let it use the pawn's locking methods. m_registered is still 0
    // during that time, so IsRegistered does not report a pawn whose files are only half loaded.
    if (IsHost() && m_game != nullptr && m_game->m_loadPlayerFiles) {
        lock.unlock();
        m_game->m_loadPlayerFiles(*this);
        lock.lock();
    }
    m_laser.SetOwner(id, local, m_network, m_interface.get(), m_audio.get());
    if (m_game != nullptr) {
        m_laser.m_blockStore = m_game->m_blockStore;
        m_laser.m_breakMarks = m_game->m_breakMarks;
    }
    m_motionSound->Create(*this);
    // Replaces the rate of 1 that the constructor set, and the reset follows so that interpolation
    // starts anew from the registered place.
    m_interpolator.SetClock(&App::CFrameContext::Get(), kInterpolationRate);
    m_interpolator.Reset();
    m_transformRecord.m_playerId = id;
    // Movement records add their steps to this position, so it must start where the pawn stands.
    // For a pawn at x = 100 a first step of 0.1 gives 100.1; from an empty record it would give
    // 0.1.
    m_transformRecord.m_position = Vector3Of(m_transform.m_worldPosition);
    m_transformRecord.m_pitch = m_transform.m_worldEuler.x;
    m_transformRecord.m_yaw = m_transform.m_worldEuler.y;
    // Render skips the local pawn, so only the others need an avatar and a name tag. The name has
    // to be set by now.
    if (!local) {
        m_avatar.SetName(m_name);
        m_avatar.m_nameTag.m_fog = m_game != nullptr ? m_game->m_fog : nullptr;
        m_avatar.Init();
        PlaceAvatarLocked(0.0f);
    }
    // Set only after the parts have their owner and the files are loaded. m_takesItems is atomic,
    // so it can be read without m_lock.
    m_registered = 1;
    m_takesItems.store(1);
    if (local) {
        WaitForGroundUnder(m_transform.m_worldPosition);
    }
    // Copied under the lock and used after it is released: the copy keeps the pawn alive through
    // the call, and the world may use the pawn's locking reads meanwhile. Without a self handle no
    // world client is made.
    const std::shared_ptr<CPlayerPawn> self = m_self;
    lock.unlock();
    // The world client streams the chunks around the pawn from now on.
    if (m_game != nullptr && m_game->m_world != nullptr && self != nullptr) {
        m_game->m_world->RegisterWorldClient(self);
    }
}

void CPlayerPawn::Deregister()
{
    {
        std::unique_lock lock(m_lock);
        // A repeated call ends here. The flag is cleared before the lock is released for saving
        // below, so a second caller arriving in that gap does not save or release the pawn again.
        if (m_registered == 0) {
            return;
        }
        m_registered = 0;
        m_takesItems.store(0);
        if (IsHost()) {
            // A stack still on the cursor (the screens open as the player left) is not in any slot the files keep:
            // it goes back as closing the screens returns it, or falls where the player stood.
            Math::Vector4 point = m_transform.m_worldPosition;
            point.y += kLeaveDropLift;
            // Released because the save callback gets the pawn and may use its locking methods.
            // The held stack is returned before the save, so if it went back into a slot, the
            // files contain it. The point was copied while the lock was held.
            lock.unlock();
            m_interface->ReturnHeldOnLeave(point);
            if (m_game != nullptr && m_game->m_savePlayerFiles) {
                m_game->m_savePlayerFiles(*this);
            }
            lock.lock();
        }
        m_move = Math::kVecZero;
        m_lookPitch = m_lookYaw = 0.0f;
        m_motionSound->Release();
        if (m_local == 0) {
            m_avatar.Release();
        }
        // The registry's handles were the last ones that kept a leaving pawn: it is freed once its world client
        // and the caller let go.
        m_self.reset();
        m_fileSelf.reset();
    }
    // Members are still used from here on although the self handles are gone, so the caller's own
    // handle has to keep the pawn alive until the function returns.
    m_audio->Release();
    // On both sides: a client's world client of a player who left would keep its pawn and its chunks forever.
    if (m_game != nullptr && m_game->m_world != nullptr) {
        m_game->m_world->DeregisterWorldClient(GetId());
    }
    m_vitals->Release();
    m_interface->Read([](const PawnItemSlots&) {});
}

// Frame

void CPlayerPawn::SetPendingTask(std::function<bool()> done)
{
    // An empty function ends the wait, which is how Reset uses it. The separate lock allows this
    // call while m_lock is held.
    std::unique_lock lock(m_pendingLock);
    m_pendingDone = std::move(done);
}

// Without a task this is true at once. Otherwise the task is asked on each call until it returns
// true, and is then dropped together with what it captured. It runs under m_pendingLock, so it
// must not call SetPendingTask or IsWaiting on the same pawn, which would lock twice. Update and
// Render both ask, so it can run more than once per frame.
bool CPlayerPawn::PendingDone()
{
    std::unique_lock lock(m_pendingLock);
    if (m_pendingDone && !m_pendingDone()) {
        return false;
    }
    m_pendingDone = nullptr;
    return true;
}

bool CPlayerPawn::IsWaiting() const
{
    std::shared_lock lock(m_pendingLock);
    return static_cast<bool>(m_pendingDone);
}

void CPlayerPawn::Update()
{
    if (!PendingDone()) {
        return;
    }
    // Comes before the test of m_active, so a pawn that has not been made ready still has its ping
    // updated.
    m_ping.Update();
    std::unique_lock lock(m_lock);
    if (m_active == 0) {
        return;
    }
    const bool alive = m_vitals->IsAlive();
    // Only remote pawns follow the interpolator. A dead one is not stepped, so it stays where it
    // is while its player is dead.
    if (m_local == 0 && alive) {
        m_interpolator.Step();
    }
    // After the step, so that the matrix, the boxes and the copies hold this frame's position
    // before the parts below use it.
    UpdateTransformLocked();
    if (m_local == 0) {
        // PlaceAvatarLocked turns the avatar by m_yaw, so the interpolated yaw is taken over
        // first. The avatar leans by a twentieth of the look pitch: a pitch of 1 tilts it by 0.05.
        m_yaw = m_transform.m_worldEuler.y;
        PlaceAvatarLocked(0.05f * m_transform.m_worldEuler.x);
        m_avatar.Update();
    }
    m_laser.Update();
    m_interface->Update();
    m_vitals->Update(m_transform.m_worldPosition);
    m_audio->Update();
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    const Math::Vector4& p = m_transform.m_worldPosition;
    // Moving 0.5 in 0.1 seconds gives a speed of 5. A frame without time keeps the previous
    // velocity instead of dividing by zero.
    if (dt > 0.0f) {
        m_velocity.m_velocity = (p - m_velocity.m_previousPosition) * (1.0f / dt);
    }
    m_velocity.m_previousPosition = p;
    // The alive state is read anew rather than taken from the variable above, because the vitals'
    // update in between can kill the pawn.
    m_motionSound->Update(m_velocity.m_velocity, m_vitals->IsAlive(), dt);
}

void CPlayerPawn::Render()
{
    if (!PendingDone()) {
        return;
    }
    std::unique_lock lock(m_lock);
    if (m_active == 0 || m_local != 0 || !m_vitals->IsAlive()) {
        return;
    }
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    if (pCamera == nullptr) {
        return;
    }
    // The box corner farthest along each plane's normal must lie in front of it.
    m_inView = 1;
    for (const Math::Vector4& plane : pCamera->m_planes) {
        // For a plane with normal (1, 0, 0) and w = -5, a box centred at x = 4.5 with half size 1
        // reaches 5.5 and gives 0.5, so it stays in view although its centre lies behind the
        // plane. A negative result for one plane is enough to reject the box.
        float d = plane.w;
        for (int i = 0; i < 3; ++i) {
            const float reach = plane[i] >= 0.0f ? m_cullBox.m_half[i] : -m_cullBox.m_half[i];
            d += plane[i] * (m_cullBox.m_centre[i] + reach);
        }
        if (d < 0.0f) {
            m_inView = 0;
            break;
        }
    }
    // Beyond the chunks the local player sees, another pawn is not drawn either.
    if (m_inView != 0 && m_game != nullptr && m_game->m_world != nullptr) {
        // Without a local client there is no centre to measure from, and the result of the plane
        // test stands.
        if (const auto local = m_game->m_world->LocalClient()) {
            const Math::VectorInt3 centre = local->Centre();
            // Chunk coordinates become block coordinates by the factor 16. With a view distance of
            // 8 the limit is 128: around centre chunk 2, at x = 32, a pawn at x = 150 is drawn and
            // one at x = 160 is not.
            const float limit = 16.0f * static_cast<float>(m_game->m_world->m_viewDistance);
            const Math::Vector4& p = m_transform.m_worldPosition;
            // Written as the negation of being inside, so that a position that is not a number
            // also counts as out of view.
            if (!(std::fabs(16.0f * static_cast<float>(centre.x) - p.x) < limit &&
                  std::fabs(16.0f * static_cast<float>(centre.z) - p.z) < limit)) {
                m_inView = 0;
            }
        }
    }
    if (m_inView != 0 && m_avatar.IsBuilt()) {
        m_avatar.Render();
    }
}

void CPlayerPawn::RenderOverlay()
{
    // Uses the m_inView that Render worked out, so Render has to run first in the frame.
    std::unique_lock lock(m_lock);
    if (m_active != 0 && m_local == 0 && m_inView != 0 && m_vitals->IsAlive()) {
        m_avatar.RenderOverlay();
    }
}

void CPlayerPawn::PlaceAvatarLocked(float pitch)
{
    // The caller holds m_lock. The avatar is placed by its feet, half the pawn's height below the
    // position: with a height of 1.95, y = 10 becomes 9.025.
    Math::Vector4 feet = m_transform.m_worldPosition;
    feet.y -= m_height * 0.5f;
    m_avatar.m_transform.m_worldPosition = feet;
    m_avatar.m_transform.m_localPosition = feet;
    m_avatar.SetWorldRotation(Math::Vector4{pitch, m_yaw, 0.0f, 0.0f});
}

// Records

const Network::IPacketObj* CPlayerPawn::GetPacket(int32_t packetKind)
{
    // The result points into the pawn and the next request of the same kind overwrites it, so the
    // caller must hold m_lock until the record is sent or written. An unknown kind gives null.
    switch (packetKind) {
    case kPacketTransform:
        return &m_transformRecord;
    case kPacketMovement:
        return &m_movement;
    case kPacketConnect: {
        m_connect.m_playerId = static_cast<int32_t>(GetId());
        m_connect.m_pitch = m_transform.m_worldEuler.x;
        m_connect.m_yaw = m_transform.m_worldEuler.y;
        m_connect.m_position = Vector3Of(m_transform.m_worldPosition);
        m_interface->Read([&](const PawnItemSlots& slots) {
            WriteSlots(slots.m_grid, m_connect.m_inventory.data());
            WriteSlots(slots.m_bar, m_connect.m_itemBar.data());
            m_connect.m_selectedSlot = slots.m_selected;
            m_connect.m_credits = slots.m_credits;
        });
        m_connect.m_vitals = m_vitals->Record();
        // The list is rebuilt for each request. An entry is three 32-bit coordinates and a 16-bit
        // id, 14 bytes in all, so three source blocks make 42 bytes and a count of 3. ApplyPacket
        // reads the same layout at offsets 0, 4, 8 and 12, so both sides must change together.
        m_sourceBlockBytes.clear();
        if (m_game != nullptr && m_game->m_sourceBlocks != nullptr) {
            m_game->m_sourceBlocks->ForEach([&](const Multiverse::WorldBlockIndexKey& key, uint16_t blockId) {
                uint8_t entry[kSourceBlockEntrySize];
                Network::CWireWriter(entry).I32(key.x).I32(key.y).I32(key.z).U16(blockId);
                m_sourceBlockBytes.insert(m_sourceBlockBytes.end(), entry, entry + kSourceBlockEntrySize);
            });
        }
        m_connect.m_sourceBlockCount = static_cast<uint32_t>(m_sourceBlockBytes.size() / kSourceBlockEntrySize);
        m_connect.m_sourceBlocks = m_sourceBlockBytes;
        return &m_connect;
    }
    case kPacketNewPlayer:
        m_newPlayer.m_playerId = static_cast<int32_t>(GetId());
        m_newPlayer.m_pitch = m_transform.m_worldEuler.x;
        m_newPlayer.m_yaw = m_transform.m_worldEuler.y;
        m_newPlayer.m_position = Vector3Of(m_transform.m_worldPosition);
        m_newPlayer.m_alive = m_vitals->IsAlive() ? 1 : 0;
        m_nameUnits = Network::EncodeWireText(m_name);
        m_newPlayer.m_name = m_nameUnits;
        return &m_newPlayer;
    default:
        return nullptr;
    }
}

void CPlayerPawn::SendPacket(uint32_t messageType, int32_t packetKind, int32_t targetClient,
                             Network::CVoskNetwork& network)
{
    // Held until Send returns, because the packet is a member of this pawn that another thread
    // could otherwise change while it is being sent.
    std::unique_lock lock(m_lock);
    if (const Network::IPacketObj* pPacket = GetPacket(packetKind)) {
        network.Send(messageType, pPacket, Network::kSendTarget, targetClient);
    }
}

void CPlayerPawn::WritePacket(int32_t packetKind, std::vector<uint8_t>& out)
{
    std::unique_lock lock(m_lock);
    // For an unknown kind the output vector keeps what it held before.
    if (const Network::IPacketObj* pPacket = GetPacket(packetKind)) {
        out.resize(pPacket->GetSize());
        pPacket->Write(out.data());
    }
}

bool CPlayerPawn::ApplyPacket(int32_t packetKind, std::span<const uint8_t> body)
{
    // The kinds handled here are read into a local record before the pawn is touched, so a body
    // that cannot be read returns false and leaves the state unchanged.
    switch (packetKind) {
    case kPacketTransform: {
        RigidTransformPacket record;
        if (!record.Read(body)) {
            return false;
        }
        std::unique_lock lock(m_lock);
        record.m_pitch = std::clamp(record.m_pitch, -kMaxPitch, kMaxPitch);
        m_transformRecord = record;
        // This only sets a goal; the pawn itself moves in the following calls of Update. The pitch
        // was clamped before, so neither the stored record nor the goal goes past the limit.
        m_interpolator.SetTargetRotation(Point(record.m_position), RotationOf(record.m_pitch, record.m_yaw));
        UpdateBoxes();
        return true;
    }
    case kPacketMovement: {
        RigidTransformPacket record;
        if (!record.Read(body)) {
            return false;
        }
        std::unique_lock lock(m_lock);
        record.m_pitch = std::clamp(record.m_pitch, -kMaxPitch, kMaxPitch);
        // The host moves the pawn by what the client says it moved, one bounded step per record and no further
        // than the host's clock allows, so a client can neither teleport nor outrun the reach checks that use this
        // position. What is cut off comes back to the client as the correction.
        Math::Vector4 step{record.m_offset.x, record.m_offset.y, record.m_offset.z, 0.0f};
        // Scaling keeps the direction of the step: with a limit of 2, a step of length 8 is
        // multiplied by 0.25. A zero step never reaches the division.
        const float length = Physics::Length(step);
        if (length > kMaxMovementStep) {
            step = step * (kMaxMovementStep / length);
        }
        // The time comes from the host and not from the record, so a client cannot claim more of
        // it. Without a clock from the game, the steady clock serves, which never runs backwards.
        const double now = m_game != nullptr && m_game->m_hostSeconds
                               ? m_game->m_hostSeconds()
                               : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const Math::Vector3 passed = m_allowance.Take(Math::Vector3{step.x, step.y, step.z}, now);
        m_movement.m_body = record;
        Math::Vector3& held = m_transformRecord.m_position;
        held = {held.x + passed.x, held.y + passed.y, held.z + passed.z};
        m_transformRecord.m_pitch = record.m_pitch;
        m_transformRecord.m_yaw = record.m_yaw;
        m_interpolator.SetTargetRotation(Point(held), RotationOf(record.m_pitch, record.m_yaw));
        // The difference between where the client says it is and where the host holds it: a
        // claimed x of 12 against a held x of 10 gives 2. The held position must therefore be
        // advanced first.
        m_transformRecord.m_offset = {record.m_position.x - held.x, record.m_position.y - held.y,
                                      record.m_position.z - held.z};
        UpdateBoxes();
        return true;
    }
    case kPacketConnect: {
        PlayerConnectPacket record;
        if (!record.Read(body)) {
            return false;
        }
        // Filled before the vitals are set up below, since they take their signal sources from
        // this index.
        if (m_game != nullptr && m_game->m_sourceBlocks != nullptr) {
            for (uint32_t i = 0; i < record.m_sourceBlockCount; ++i) {
                const uint8_t* entry = record.m_sourceBlocks.data() + i * kSourceBlockEntrySize;
                m_game->m_sourceBlocks->Insert(
                    Multiverse::WorldBlockIndexKey{Network::GetI32(entry), Network::GetI32(entry + 4),
                                                   Network::GetI32(entry + 8)},
                    Network::GetU16(entry + 12));
            }
        }
        std::unique_lock lock(m_lock);
        SetId(static_cast<uint32_t>(record.m_playerId));
        m_transform.m_worldPosition = Point(record.m_position);
        m_transform.m_localPosition = m_transform.m_worldPosition;
        SetRotation(record.m_pitch, record.m_yaw);
        UpdateTransformLocked();
        m_connect = record;
        // The blocks were handed to the game's index above, and GetPacket builds the list from
        // there again, so the stored record keeps none of them.
        m_connect.m_sourceBlocks = {};
        m_connect.m_sourceBlockCount = 0;
        m_interface->Write([&](PawnItemSlots& slots) {
            ReadSlots(record.m_inventory.data(), slots.m_grid);
            ReadSlots(record.m_itemBar.data(), slots.m_bar);
            slots.m_selected = record.m_selectedSlot;
            slots.m_credits = record.m_credits;
        });
        m_interface->SetHostSelection(record.m_selectedSlot);
        m_vitals->ApplyRecord(record.m_vitals);
        m_vitals->SetRespawnPoint(record.m_hasRespawnTerminal != 0, record.m_respawnCell);
        if (m_game != nullptr && m_game->m_sourceBlocks != nullptr) {
            m_game->m_sourceBlocks->ForEach([&](const Multiverse::WorldBlockIndexKey& key, uint16_t blockId) {
                m_vitals->AddSignalSource(Math::VectorInt3{key.x, key.y, key.z}, blockId);
            });
        }
        // Last, because it looks among the sources that the loop above has just added.
        m_vitals->FindNearestSource();
        return true;
    }
    case kPacketNewPlayer: {
        PlayerNewPacket record;
        if (!record.Read(body)) {
            return false;
        }
        std::unique_lock lock(m_lock);
        SetId(static_cast<uint32_t>(record.m_playerId));
        m_transform.m_worldPosition = Point(record.m_position);
        m_transform.m_localPosition = m_transform.m_worldPosition;
        SetRotation(record.m_pitch, record.m_yaw);
        UpdateTransformLocked();
        m_name = record.Name();
        // This message carries no vitals except the alive flag. It goes into byte 0 of the current
        // record, and the other bytes are applied back with the values they had.
        std::array<uint8_t, kVitalsRecordSize> vitals = m_vitals->Record();
        vitals[0] = record.m_alive;
        m_vitals->ApplyRecord(vitals);
        // The pawn was placed directly, so the interpolator must forget its earlier goal, or the
        // next step could pull the pawn away from the new place.
        m_interpolator.Reset();
        m_transformRecord.m_playerId = record.m_playerId;
        m_transformRecord.m_position = record.m_position;
        m_transformRecord.m_pitch = record.m_pitch;
        m_transformRecord.m_yaw = record.m_yaw;
        return true;
    }
    case kPacketAction: {
        PlayerActionPacket record;
        if (!record.Read(body)) {
            return false;
        }
        std::unique_lock lock(m_lock);
        m_action = record;
        // Bit 0 asks for a jump: a value of 5 jumps, a value of 4 does not. Jump is called with
        // m_lock held, so it must not take that lock itself.
        if ((record.m_actions & 1) != 0) {
            Jump();
        }
        return true;
    }
    default:
        return false;
    }
}

// State

void CPlayerPawn::SetReady()
{
    std::unique_lock lock(m_lock);
    m_active = 1;
    // Only a client's own pawn reports itself ready, with a message that has no body. On the host,
    // and for other players' pawns, only the flag is set.
    if (m_local != 0 && IsClientLocked()) {
        SendLocked(Network::kMsgPlayerReady, nullptr, Network::kSendAll, -1);
    }
}

void CPlayerPawn::SetTransform(const Math::Vector4& position, const Math::Vector4& euler)
{
    // Places the pawn at once, without interpolation, and ignores the roll in euler.z. The
    // transform record and the interpolator's goal are not changed; Register copies the place into
    // the record.
    std::unique_lock lock(m_lock);
    m_transform.m_worldPosition = Math::Vector4{position.x, position.y, position.z, 1.0f};
    m_transform.m_localPosition = m_transform.m_worldPosition;
    SetRotation(euler.x, euler.y);
    UpdateTransformLocked();
}

// The caller holds m_lock and calls UpdateTransformLocked afterwards, as this sets no matrix. The
// heading vectors leave out the pitch, so they stay level and of length 1 when the player looks up
// or down. Yaw 0 faces +z with +x to the right; a quarter turn faces +x with -z to the right.
void CPlayerPawn::SetRotation(float pitch, float yaw)
{
    const Math::Vector4 euler{pitch, yaw, 0.0f, 0.0f};
    m_transform.m_worldEuler = m_transform.m_localEuler = euler;
    Math::EulerToQuaternion(m_transform.m_worldRotation, euler);
    m_transform.m_localRotation = m_transform.m_worldRotation;
    m_yaw = yaw;
    m_heading = Math::RotationY(yaw);
    m_headingForward = Math::Vector4{std::sin(yaw), 0.0f, std::cos(yaw), 0.0f};
    m_headingRight = Math::Vector4{std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f};
}

bool CPlayerPawn::GetRespawnPoint(Math::Vector3& point, uint8_t* pOrientation) const
{
    std::shared_lock lock(m_lock);
    // When there is no respawn terminal the outputs are left untouched, so the caller must test
    // the result before using them.
    if (m_connect.m_hasRespawnTerminal == 0) {
        return false;
    }
    point = m_connect.m_respawnCell;
    if (pOrientation != nullptr) {
        *pOrientation = m_connect.m_respawnData;
    }
    return true;
}

void CPlayerPawn::SetRespawnPoint(const Math::Vector3& point, std::optional<uint8_t> orientation)
{
    {
        std::unique_lock lock(m_lock);
        m_connect.m_hasRespawnTerminal = 1;
        m_connect.m_respawnCell = point;
        m_connect.m_respawnOrientationKnown = orientation.has_value() ? 1 : 0;
        if (orientation.has_value()) {
            m_connect.m_respawnData = *orientation;
        }
    }
    // The point is kept twice, in the connect record that is sent out and in the vitals, and the
    // two must be changed together.
    m_vitals->SetRespawnPoint(true, point);
}

void CPlayerPawn::SetMoveInput(const Math::Vector4& move, bool jumpRequest, float sprint)
{
    std::unique_lock lock(m_lock);
    m_jumpRequest = jumpRequest ? 1 : 0;
    m_sprint = sprint;
    m_move = move;
}

void CPlayerPawn::SetLookInput(float pitch, float yaw)
{
    std::unique_lock lock(m_lock);
    m_lookPitch = pitch;
    m_lookYaw = yaw;
}

// Reads

Math::Vector4 CPlayerPawn::Position() const
{
    // The reads from here on return copies under a shared lock, so several threads can read at
    // once. Code running under the pawn's exclusive lock must not call them.
    std::shared_lock lock(m_lock);
    return m_transform.m_worldPosition;
}

Math::Vector4 CPlayerPawn::Euler() const
{
    std::shared_lock lock(m_lock);
    return m_transform.m_worldEuler;
}

Math::Vector4 CPlayerPawn::Forward() const
{
    std::shared_lock lock(m_lock);
    return m_transform.m_forward;
}

Math::Vector4 CPlayerPawn::EyePosition() const
{
    std::shared_lock lock(m_lock);
    return m_transform.m_worldPosition + m_eyeOffset;
}

Math::Vector4 CPlayerPawn::HostPosition() const
{
    std::shared_lock lock(m_lock);
    // For a remote pawn this is the position last accepted from the network, ahead of the drawn
    // one: after a move from 10 to 12 it gives 12 while the interpolated pawn may still be at 11.
    if (m_local != 0) {
        return m_transform.m_worldPosition;
    }
    return Point(m_transformRecord.m_position);
}

bool CPlayerPawn::IsLocal() const
{
    std::shared_lock lock(m_lock);
    return m_local != 0;
}

bool CPlayerPawn::IsActive() const
{
    std::shared_lock lock(m_lock);
    return m_active != 0;
}

bool CPlayerPawn::IsRegistered() const
{
    // Independent of IsActive: a pawn can be registered and still be skipped by Update until
    // SetReady is called.
    std::shared_lock lock(m_lock);
    return m_registered != 0;
}

PawnBox CPlayerPawn::BodyBox() const
{
    std::shared_lock lock(m_lock);
    return m_bodyBox;
}

float CPlayerPawn::Submersion() const
{
    std::shared_lock lock(m_lock);
    return m_submersion;
}

uint8_t CPlayerPawn::JumpCounter() const
{
    std::shared_lock lock(m_lock);
    return m_jumpCounter;
}

Math::Vector4 CPlayerPawn::FallVelocity() const
{
    std::shared_lock lock(m_lock);
    return m_fallVelocity;
}

RigidTransformPacket CPlayerPawn::TransformRecord() const
{
    // One copy under one lock, so position and angles belong to the same moment. Separate calls to
    // Position and Euler could fall on either side of an update.
    std::shared_lock lock(m_lock);
    return m_transformRecord;
}

uint64_t CPlayerPawn::PendingActions() const
{
    // The bits of the last action record as received. Carrying out a jump does not clear its bit;
    // the next record replaces the whole set.
    std::shared_lock lock(m_lock);
    return m_action.m_actions;
}

float CPlayerPawn::MovementTimer() const
{
    std::shared_lock lock(m_lock);
    return m_movement.m_accumulated;
}

}  // namespace Actors
