#pragma once
// The creature: a small cube that fades in where it spawns, spins, wanders through the air, chases a player it can
// see, dies when its lifetime runs out or when it crashes into a block while chasing, and then dissolves over three
// seconds; a crashed one leaves one credits item behind. The host simulates it; every client follows the host's
// move records. Its model (mesh and looping sound) is built once on a job thread.
//
// Threads: the main thread updates and draws it inside the registry's shared table lock; the network thread
// applies messages (a client) and reads its influence and box; chunk jobs save it, list it and deregister it when
// its column unloads. The actor lock guards the transform, the records, the model's handles and the chunk keys; the
// life part has its own lock, taken after the actor lock when both are needed. The model job writes the mesh, the
// renderer and the sound before its task reports done, and nothing else touches them until then.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "core/async_task.h"
#include "creatures/lost_actor.h"
#include "creatures/lost_motion_fly.h"
#include "creatures/lost_parts.h"
#include "creatures/lost_perception.h"
#include "creatures/lost_states.h"
#include "graphics/mesh_data.h"
#include "network/position_interpolator.h"

namespace Graphics {
class CGraphicsBuilder;
class CMaterial;
class CMeshRenderer;
}  // namespace Graphics

namespace Life {
class CLost;
}

namespace Actors {

class ILostSound;

class CCorruptSource final : public CLostActor {
public:
    static constexpr float kBoxHalfExtent = 0.4f;
    static constexpr float kDrawRadius = 0.5f;
    static constexpr float kInfluenceRadius = 7.5f;
    static constexpr float kInterpolationRate = 5.0f;
    static constexpr float kLookAheadSpeedSquared = 1e-5f;
    static constexpr float kMovingSquared = 1e-10f;
    static constexpr float kBaseLifetime = 60.0f;
    static constexpr float kLifetimeSpread = 30.0f;
    static constexpr Math::Vector4 kTurnRates{1.25f, 1.0f, 0.75f, 0.0f};  // radians per unit of spin rate

    // The lifetime is drawn from the registry's random source.
    explicit CCorruptSource(Life::CLost& registry);
    // Waits for the parts' tasks; a model still held is released.
    ~CCorruptSource() override;

    void Update() override;
    void Render() override;

    // CActor
    void Register() override;
    void Deregister() override;

    // CLostActor
    void Kill(uint8_t cause) override;
    void WriteMoveRecord(LostMoveData& out) const override;
    void GetSaveData(LostSaveData& out) const override;
    void LoadSaveData(const LostSaveData& in) override;
    void ApplyLostPacket(uint32_t messageType, std::span<const uint8_t> body) override;
    Math::VectorInt3 GetChunkKey() const override;
    uint8_t GetMoveState() const override;
    uint8_t GetKillCause() const override;
    bool CanBeFreed() const override;
    bool IsRegistered() const override { return m_registered.load() != 0; }
    bool ForgetChunk(const Math::VectorInt3& key) override;

    // Physics::IChunkActor
    Physics::ActorBox GetCollisionBox() const override;
    float InfluenceAt(const float point[3]) const override;

    Math::Vector4 Position() const;
    bool IsModelReady() const { return m_modelTask.m_done.load() != 0; }
    // The model as the job builds it (24 vertices of {position, normal}, 36 indices): a cube 0.5 wide.
    static void FillCubeMesh(Graphics::CMeshData& mesh);

    // The parts, in the order they are built.
    CAsyncTask<uint64_t> m_modelTask;
    Math::Vector4 m_displacement;
    CLostMotionFly m_motion;
    CLostSpin m_spin;
    CLostCollider m_collider;
    CLostLife m_life;
    CLostPerception m_perception;
    CLostToChunk m_toChunk;
    CLostStateIdle m_idle;
    CLostStateMotion m_moving;
    CLostSM m_states;
    LostMoveData m_lastMove;
    Network::CPositionInterpolator m_interpolator;
    std::unique_ptr<ILostSound> m_sound;
    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;
    Graphics::CMaterial* m_material = nullptr;
    float m_pitch = 1.0f;

private:
    bool IsHost() const;
    uint64_t BuildModel(Graphics::CGraphicsBuilder* pBuilder);
    // Model gate: false while the model job runs; the first poll that sees it done binds the material and starts
    // the sound.
    bool PollModel();
    void UpdateSound(float dt, uint8_t moveState);
    void UpdateHost(float dt);
    void UpdateClient(float dt);
    // Crash sweeps while chasing, a look-ahead sweep while wandering.
    void Collide(float dt);
    // Under the actor lock: the frame's spin turns the creature, its matrix and box follow.
    void TurnLocked(float dt);
    void SetBoxLocked();
    void RemoveAfterDissolve();
    void SendEntityPacket(uint32_t messageType);
    // Under the actor lock, once the model job has ended: mesh, renderer and sound go.
    void ReleaseModelLocked();

    Life::CLost& m_registry;
    Physics::ActorBox m_box;
    std::atomic<uint8_t> m_registered{0};
};

}  // namespace Actors
