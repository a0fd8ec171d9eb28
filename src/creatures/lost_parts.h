#pragma once
// The parts of a creature that keep its life, its spin, its crash sweep and its place in the chunk columns. Each is
// a component of the creature, which owns them by value and drives them from its update.
//
// Threads: the life part has its own lock and is read by the network thread (the dissolve decides whether a kill
// message goes out) and the chunk thread; the spin runs on the main thread; the crash sweep runs as a task of its
// own; the chunk keys are read and written under the creature's lock.

#include <atomic>
#include <cstdint>
#include <shared_mutex>

#include "core/async_task.h"
#include "core/math_types.h"
#include "core/object.h"

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {

class CLostActor;

class CLostLife : public CComponent {
public:
    static constexpr float kFadeInSeconds = 3.0f;
    static constexpr float kDissolveSeconds = 3.0f;

    CLostLife(IObject* pOwner, float lifetime);

    // A new life: living, fading in from the start, no dissolve.
    void Begin();
    // One frame; answers 0 once the lifetime is over (only while living and bound by a lifetime), else 1.
    uint8_t Update(float dt);
    // How invisible the creature is: the larger of the dissolve and of what is left of the fade-in; 1 is invisible.
    float GetFade() const;
    // Dying: dead with the dissolve still running.
    bool IsDying() const;
    // Dead with the dissolve finished.
    bool IsDissolved() const;
    bool IsLiving() const;
    uint8_t GetKillCause() const;
    void SetDead(uint8_t cause);
    void SetHasTarget(bool hasTarget);
    // Clients never end a creature by time.
    void ClearLifetime();
    void SetAge(float age);
    float Age() const;
    float Lifetime() const;

    mutable std::shared_mutex m_lock;
    uint8_t m_living = 1;
    uint8_t m_killCause = 0;
    uint8_t m_hasLifetime = 0;
    uint8_t m_hasTarget = 0;
    float m_lifetime = 0.0f;
    float m_age = 0.0f;  // counts only while the creature has no target
    float m_fadeInDuration = kFadeInSeconds;
    float m_fadeInElapsed = 0.0f;
    float m_dissolveDuration = kDissolveSeconds;
    float m_dissolveElapsed = 0.0f;

private:
    bool IsDyingLocked() const { return m_living == 0 && m_dissolveElapsed < m_dissolveDuration; }
};

class CLostSpin : public CComponent {
public:
    CLostSpin(IObject* pOwner, CLostLife* pLife) : CComponent(pOwner), m_life(pLife) {}

    // The current rate moves toward the target (the dying rate while a crashed creature dissolves).
    void Update(float dt);

    float m_idleRate = 0.5f;
    float m_movingRate = 1.0f;
    float m_chasingRate = 2.0f;
    float m_dyingRate = 10.0f;
    float m_response = 2.5f;
    float m_targetRate = 0.0f;
    float m_currentRate = 0.0f;
    CLostLife* m_life;
};

// The sweep that tells a chasing creature it crashed into a block: one box sweep along a frame's displacement, run
// as a task off the main thread; the result is read through the task.
class CLostCollider : public CComponent {
public:
    static constexpr float kHalfExtent = 0.35f;

    using CComponent::CComponent;

    void StartSweep(Physics::CPhysicalWorld* pBlockStore, const Math::Vector4& start, const Math::Vector4& displacement);
    // The box sweep itself, on any thread: true when it hits a block.
    static bool Sweep(Physics::CPhysicalWorld* pBlockStore, const Math::Vector4& start,
                      const Math::Vector4& displacement);

    CAsyncTask<bool> m_task;
};

// The creature's place in the creature lists of the chunk columns. A creature enters the list of the column it
// moves into and leaves the one it came from at once, under that list's lock; it leaves the world when it moves into
// a column that is not loaded or not yet meshed.
class CLostToChunk : public CComponent {
public:
    CLostToChunk(IObject* pOwner, CLostActor* pActor) : CComponent(pOwner), m_actor(pActor) {}

    // After each update of the creature: follows it into a new column, or makes it leave the world. Main thread,
    // without the creature's lock.
    void Update() override;
    // The creature leaves its column's list (when it is in one) and holds no key any more. Without the creature's
    // lock: the list's lock is taken inside the list's readers before the creature's.
    void Leave();
    // Both keys at the column of the position (registration).
    void SetKeys(const Math::VectorInt3& key);
    Math::VectorInt3 Current() const;

    Physics::CPhysicalWorld* m_blockStore = nullptr;
    Math::VectorInt3 m_current;
    Math::VectorInt3 m_previous;

private:
    CLostActor* m_actor;
};

}  // namespace Actors
