#pragma once
// How a creature flies: it steers its velocity toward a target at the speed its perception asks for, easing in at
// its response rate. Targets are a player's eye while chasing and otherwise a wander point ten units away, mostly
// level. A crashed creature flies toward a point high above while it dissolves.
//
// Threads: main thread, inside the creature's update.

#include <cstdint>

#include "core/game_object.h"
#include "core/math_types.h"
#include "core/object.h"

namespace Actors {

class CLostLife;
class CLostPerception;

class CLostMotion : public CComponent {
public:
    using CComponent::CComponent;
    using CComponent::Update;

    virtual void Update(float dt) = 0;
    virtual void PickTarget() = 0;
    virtual void SetWalk() = 0;
    virtual void SetRun() = 0;
    virtual void SetChase() = 0;
    virtual void SetChaseNoArrive() = 0;
};

class CLostMotionFly final : public CLostMotion {
public:
    static constexpr float kWanderDistance = 10.0f;
    static constexpr float kWanderFlattening = 0.25f;
    static constexpr float kCrashSpeed = 10.0f;
    static constexpr Math::Vector4 kCrashTarget{0.0f, 512.0f, 0.0f, 0.0f};

    CLostMotionFly(IObject* pOwner, const CGameObject* pBody, CLostLife* pLife, CLostPerception* pPerception)
        : CLostMotion(pOwner), m_life(pLife), m_perception(pPerception), m_body(pBody)
    {
    }

    void Update(float dt) override;
    void PickTarget() override;
    void SetWalk() override;
    void SetRun() override;
    void SetChase() override;
    void SetChaseNoArrive() override;
    // The arrival, speed and velocity of a creature at rest.
    void Stop();

    uint8_t m_arrive = 1;
    float m_walkSpeed = 1.0f;
    float m_runSpeed = 2.0f;
    float m_chaseSpeed = 3.0f;
    float m_speed = 0.0f;
    float m_response = 1.0f;
    float m_arrivalRadius = 1.0f;
    Math::Vector4 m_target;
    Math::Vector4 m_desiredVelocity;
    Math::Vector4 m_velocity;
    CLostLife* m_life;
    CLostPerception* m_perception;
    // Uniform 64-bit draws for the wander targets; the registry hands its own in.
    uint64_t (*m_random)() = nullptr;

private:
    const CGameObject* m_body;
};

}  // namespace Actors
