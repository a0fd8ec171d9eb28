#include "creatures/lost_motion_fly.h"

#include <algorithm>

#include "core/random.h"
#include "creatures/lost_parts.h"
#include "creatures/lost_perception.h"
#include "physics/vector_ops.h"

namespace Actors {

using Physics::operator+;
using Physics::operator-;
using Physics::operator*;

namespace {

// A draw in [0, 1).
float UnitDraw(uint64_t (*random)())
{
    const uint64_t draw = random != nullptr ? random() : Math::RandomU64();
    return static_cast<float>(static_cast<double>(draw) / 18446744073709551616.0);
}

}  // namespace

void CLostMotionFly::Update(float dt)
{
    if (m_life != nullptr && m_life->IsDying() && m_life->GetKillCause() != 0) {
        m_speed = kCrashSpeed;
        m_target = kCrashTarget;
    } else {
        switch (m_perception != nullptr ? m_perception->m_moveState : 0) {
        case 0: SetWalk(); break;
        case 1: SetRun(); break;
        case 2: SetChase(); break;
        case 3: SetChaseNoArrive(); break;
        default: break;
        }
    }
    const Math::Vector4 toTarget = m_target - m_body->m_transform.m_worldPosition;
    const float distance = Physics::Length(toTarget);
    // At the target itself there is no way to head: the creature eases to a stop rather than dividing by zero.
    m_desiredVelocity = distance > 0.0f ? toTarget * (m_speed / distance) : Math::kVecZero;
    // A frame longer than the response time reaches the desired velocity and stops there: past it, each slow frame
    // would overshoot further the other way until the speed (and the collision sweep it sizes) knows no bound.
    m_velocity = m_velocity + (m_desiredVelocity - m_velocity) * std::min(dt * m_response, 1.0f);
}

void CLostMotionFly::PickTarget()
{
    const uint8_t state = m_perception != nullptr ? m_perception->m_moveState : 0;
    if (state == 2) {
        m_target = m_perception->m_targetPoint;
        return;
    }
    if (state == 3) {
        return;
    }
    const float r1 = UnitDraw(m_random);
    const float r2 = UnitDraw(m_random);
    const float r3 = UnitDraw(m_random);
    const Math::Vector4 v = Physics::Vec(2.0f * r3 - 1.0f, (2.0f * r2 - 1.0f) * kWanderFlattening, 2.0f * r1 - 1.0f);
    const float length = Physics::Length(v);
    const Math::Vector4& position = m_body->m_transform.m_worldPosition;
    m_target = length > 0.0f ? position + v * (kWanderDistance / length) : position;
}

void CLostMotionFly::SetWalk()
{
    m_speed = m_walkSpeed;
    m_arrive = 1;
}

void CLostMotionFly::SetRun()
{
    m_speed = m_runSpeed;
    m_arrive = 1;
}

void CLostMotionFly::SetChase()
{
    m_speed = m_chaseSpeed;
    m_arrive = 1;
    PickTarget();
}

void CLostMotionFly::SetChaseNoArrive()
{
    m_speed = m_chaseSpeed;
    m_arrive = 0;
    PickTarget();
}

void CLostMotionFly::Stop()
{
    m_arrive = 1;
    m_velocity = Math::kVecZero;
    m_desiredVelocity = Math::kVecZero;
    m_speed = 0.0f;
}

}  // namespace Actors
