#pragma once
// One player's body, local or remote, on the host and on a client alike. The pawn owns the player's parts, keeps the
// records that travel for it, moves the local player (player_pawn_movement.cpp) and performs the player's operations
// on the world: respawning, strikes, placing blocks and the drops of a death (player_pawn_world.cpp).
//
// Threads: the main thread updates, draws and moves the pawn; the network threads apply records, start strikes and
// validate block changes; chunk jobs and creature tasks read positions. m_lock guards the pawn's own fields; each
// part has its own lock, taken inside m_lock. Register and Deregister hold no lock while they reach the world.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "blocks/terminal_binding.h"
#include "network/player_records.h"
#include "network/rigid_interpolator.h"
#include "physics/collider.h"
#include "physics/obj_velocity.h"
#include "player/actor.h"
#include "player/movement_allowance.h"
#include "player/pawn_parts.h"
#include "player/pawn_world.h"
#include "player/player_avatar.h"
#include "player/player_laser.h"
#include "player/player_ping.h"
#include "player/player_skills.h"
#include "world/block_ref.h"
#include "world/world_links.h"

namespace Audio {
class CPawnMotionSound;
}

namespace Network {
class CVoskNetwork;
}

namespace Actors {

class CPlayerAudio;

// A box by centre and half extents.
struct PawnBox {
    Math::Vector4 m_centre = Math::kVecZero;
    Math::Vector4 m_half = Math::kVecZero;
};

// Where a respawn put the pawn; happened is false when the pawn was alive or the request went to the host.
struct RespawnResult {
    bool m_happened = false;
    Math::Vector3 m_position;
    float m_yaw = 0.0f;
};

class CPlayerPawn : public CActor, public IBlockUser, public Multiverse::IWorldPawn {
public:
    static constexpr float kMaxPitch = 1.5550884f;  // a received pitch is clamped to this
    static constexpr float kStrikeReach = 8.0f;
    static constexpr float kSpawnHeight = 258.0f;
    static constexpr uint8_t kUnknownOrientation = 0x20;
    // The host takes a client's movement sum at most this long: the fastest a pawn moves (falling at 25 units a
    // second while running at 5.25) over two send intervals.
    static constexpr float kMaxMovementStep = 6.0f;

    CPlayerPawn();
    ~CPlayerPawn() override;
    CPlayerPawn(const CPlayerPawn&) = delete;
    CPlayerPawn& operator=(const CPlayerPawn&) = delete;

    void Reset() override;
    void Update() override;
    void Render() override;
    // The name tag of a remote pawn in view, when the player shows name tags.
    void RenderOverlay() override;

    // CActor
    void Register() override;
    void Deregister() override;
    void SendPacket(uint32_t messageType, int32_t packetKind, int32_t targetClient,
                    Network::CVoskNetwork& network) override;
    void WritePacket(int32_t packetKind, std::vector<uint8_t>& out) override;
    bool ApplyPacket(int32_t packetKind, std::span<const uint8_t> body) override;
    const Network::IPacketObj* GetPacket(int32_t packetKind) override;

    // Multiverse::IWorldPawn: world code reads copies of the position and box, never waiting for the pawn's lock.
    uint32_t GetObjectId() const override { return GetId(); }
    void ReadPosition(float out[3]) const override;
    Physics::ActorBox GetCollisionBox() const override;
    void WriteVitalsInputs(float signalStrength, float creatureInfluence) override;
    // None once the pawn has begun to leave: the chunks it stood in still track it until their next late tick,
    // and a drop taken then would be in none of the files its leaving wrote.
    IItemReceiver* ItemReceiver() override { return m_takesItems.load() != 0 ? m_interface->Receiver() : nullptr; }

    // IBlockUser
    uint32_t GetPlayerId() const override { return GetId(); }
    bool IsHost() const override;
    TerminalBinding& GetTerminalBinding() override { return m_interface->Binding(); }
    void ViewStorage(const Math::VectorInt3& chunk, uint16_t cell) override { m_interface->ViewStorage(chunk, cell); }
    void OfferCraftingTree(const CCraftingList::Tree* pTree) override { m_interface->OfferCraftingTree(pTree); }

    // Set before Register, each under the pawn's lock.
    void SetName(const std::u16string& name);
    std::u16string GetName() const;
    void SetNetwork(Network::CVoskNetwork* pNetwork);
    void SetLocal(bool local);
    void SetWorld(const PawnWorld* pWorld);
    void SetSelf(const std::shared_ptr<CPlayerPawn>& self);
    // The interface and the vitals, before Register (a new pawn has the player's own).
    void SetParts(std::unique_ptr<CPawnItems> pInterface, std::unique_ptr<CPawnVitals> pVitals);

    // Marks the pawn active (simulated and drawn); a client's own pawn tells the host it is ready (message 10).
    void SetReady();
    void SetTransform(const Math::Vector4& position, const Math::Vector4& euler);
    void SetRotation(float pitch, float yaw);
    bool GetRespawnPoint(Math::Vector3& point, uint8_t* pOrientation = nullptr) const;
    void SetRespawnPoint(const Math::Vector3& point, std::optional<uint8_t> orientation = std::nullopt);

    // Respawn and the block operations (player_pawn_world.cpp). hostPosition is the host's answer on a client.
    RespawnResult Respawn(bool fromHost, std::optional<Math::Vector3> hostPosition = std::nullopt);
    bool StrikeBlock(const Math::Vector3& target);
    void PlaceSelectedBlock(const Physics::BlockRef& hit);
    // The host's check of a client's block change (placement: the item from the slot; break: the laser's target
    // struck for the block's hardness).
    bool ApproveBlockChange(uint16_t newId, uint8_t newData, uint8_t slot, const float cell[3]);
    Math::VectorInt3 DropInventoryOnDeath(const Math::Vector4& position, std::vector<Multiverse::ItemDropRecord>& drops);
    void SpawnDropsInChunks(const PlayerVitalsKillPacket& kill);

    // Movement (player_pawn_movement.cpp).
    void UpdateMovement();
    void Jump();
    void SendMovement();

    // The controller's input for the next movement step.
    void SetMoveInput(const Math::Vector4& move, bool jumpRequest, float sprint);
    void SetLookInput(float pitch, float yaw);
    // An earlier-than-due send of the movement record and clock resets (tests, respawn).
    float MovementTimer() const;

    Math::Vector4 Position() const;
    Math::Vector4 Euler() const;
    Math::Vector4 Forward() const;
    Math::Vector4 EyePosition() const;
    // Where the host holds the pawn: the transform it integrated from the client's movement, or the local pawn's own.
    Math::Vector4 HostPosition() const;
    bool IsLocal() const override;
    bool IsActive() const;
    bool IsRegistered() const;
    bool IsAlive() const override { return m_vitals->IsAlive(); }
    PawnBox BodyBox() const;
    float Submersion() const;
    uint8_t JumpCounter() const;
    Math::Vector4 FallVelocity() const;
    // The transform record as the host last sent it (its correction included).
    Network::PacketObj* MovementRecord() { return &m_movement; }
    RigidTransformPacket TransformRecord() const;
    uint64_t PendingActions() const;

    // Whether the pawn waits for the ground under it to load (after a respawn, or entering a game); done answers
    // whether it has. Once it has, the wait is dropped: what it read may belong to another chunk later.
    void SetPendingTask(std::function<bool()> done);
    bool PendingDone();
    // Whether a wait is set that was not yet seen done (for read-outs; it asks nothing).
    bool IsWaiting() const;

    std::shared_mutex& Lock() const { return m_lock; }
    CPlayerLaser& Laser() { return m_laser; }
    Audio::CPawnMotionSound& MotionSound() { return *m_motionSound; }
    CPlayerPing& Ping() { return m_ping; }
    CPlayerSkills& Skills() { return m_skills; }
    CPawnItems& Interface() { return *m_interface; }
    CPawnVitals& Vitals() { return *m_vitals; }
    CPlayerAvatar& Avatar() { return m_avatar; }

private:
    // Both boxes follow the position.
    void UpdateBoxes();
    // Matrices and boxes after a position or rotation change.
    void UpdateTransformLocked();
    void ResetMovementState();
    bool IsClientLocked() const;
    // Steps 6 to 15 of the movement: input, water, jump, gravity, sweep, sounds, sums and look.
    void StepBody(float dt);
    // The capsule sweep of one movement step from p by d; answers the end position.
    Math::Vector4 Sweep(Math::Vector4 p, Math::Vector4 d, float dt);
    bool ProbeStep(const Math::Vector4& contact, const Math::Vector4& normal);
    void FillCapsule(Physics::CSweptCapsule& capsule, const Math::Vector4& centre, const Math::Vector4& motion,
                     float height, float radius) const;
    // A pawn entering a game waits until the column under the position has loaded.
    void WaitForGroundUnder(const Math::Vector4& position);
    void PlaceDropNearby(const ItemSlot& slot, const std::array<bool, 9>& free, const Math::Vector4& deathPoint,
                         std::vector<Multiverse::ItemDropRecord>& drops, bool& dropped);
    // A client's copy of a death: the stacks the host's drops name leave the hand and the slots.
    void LeaveDroppedSlots(const std::vector<ItemSlot>& drops);
    double RandomUnit() const;
    void SendLocked(uint32_t type, const Network::IPacketObj* pPacket, int32_t mode, int32_t target);
    // A remote pawn's avatar stands at its feet, turned by its yaw and a little of its pitch.
    void PlaceAvatarLocked(float pitch);

    mutable std::shared_mutex m_lock;
    uint8_t m_active = 0;
    uint8_t m_local = 0;
    uint8_t m_registered = 0;
    uint8_t m_inView = 0;
    // Follows m_registered, but read without the lock by the world's pickups.
    std::atomic<uint8_t> m_takesItems{0};

    // Movement state.
    uint8_t m_jumpCounter = 0;
    uint8_t m_jumpRequest = 0;
    float m_sprint = 0.0f;
    float m_airGravity = 20.0f;
    float m_airMaxFall = 25.0f;
    float m_waterGravity = 2.0f;
    float m_waterMaxFall = 2.0f;
    float m_targetGravity = 20.0f;
    float m_targetMaxFall = 25.0f;
    float m_gravity = 20.0f;
    float m_maxFall = 25.0f;
    float m_gravityRate = 25.0f;
    float m_fallRate = 10.0f;
    float m_submersion = 0.0f;
    float m_jumpFactor = 1.0f;
    float m_height = 1.95f;
    float m_radius = 0.375f;
    float m_actionInterval = 0.25f;
    float m_actionTimer = 0.0f;
    float m_jumpSpeed = 0.0f;  // the link's jump speed of the current step
    uint8_t m_wasAlive = 1;   // the local pawn's alive flag in the previous step

    PawnBox m_bodyBox;
    PawnBox m_cullBox;
    // Copies of the position and the body box for world code, under their own leaf lock: the block store reads
    // pawn boxes while holding its map lock, which the pawn's own operations may hold as well.
    mutable std::mutex m_copyLock;
    Math::Vector4 m_positionCopy = Math::kVecZero;
    PawnBox m_bodyBoxCopy;
    Math::Vector4 m_eyeOffset{0.0f, 0.75f, 0.0f, 0.0f};
    Math::Vector4 m_move = Math::kVecZero;
    Math::Vector4 m_fallVelocity = Math::kVecZero;
    float m_lookPitch = 0.0f;
    float m_lookYaw = 0.0f;
    std::u16string m_name;

    // Wire records.
    PlayerConnectPacket m_connect;
    std::vector<uint8_t> m_sourceBlockBytes;  // what the connect record's source-block span points into
    PlayerNewPacket m_newPlayer;
    std::vector<uint8_t> m_nameUnits;  // what the new-player record's name points into
    RigidMovementPacket m_movement;
    RigidTransformPacket m_transformRecord;
    CMovementAllowance m_allowance;  // the host's bound on a remote pawn's movement records
    PlayerActionPacket m_action;
    Network::CRigidInterpolator m_interpolator;

    // Heading: the yaw turn alone.
    Math::Matrix4 m_heading = Math::kMatIdentity;
    Math::Vector4 m_headingForward = Math::kVecForward;
    Math::Vector4 m_headingRight = Math::kVecRight;
    float m_yaw = 0.0f;

    mutable std::shared_mutex m_pendingLock;
    std::function<bool()> m_pendingDone;

    Logic::CObjVelocity m_velocity;
    Physics::CSweptCapsule m_capsule;
    std::shared_ptr<CPlayerPawn> m_self;
    std::shared_ptr<CPlayerPawn> m_fileSelf;

    // Parts.
    CPlayerAvatar m_avatar;
    CPlayerLaser m_laser;
    std::unique_ptr<CPawnItems> m_interface;
    std::unique_ptr<CPawnVitals> m_vitals;
    CPlayerSkills m_skills;
    std::unique_ptr<CPlayerAudio> m_audio;
    CPlayerPing m_ping;
    // The hum of the pawn's motion, heard by every player nearby; made by Register, freed by Deregister.
    std::unique_ptr<Audio::CPawnMotionSound> m_motionSound;

    Network::CVoskNetwork* m_network = nullptr;
    const PawnWorld* m_game = nullptr;  // what the registry hands its pawns of the running game
};

}  // namespace Actors
