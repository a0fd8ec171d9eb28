// The local player's movement step: input into a velocity, gravity blended with water, the capsule swept through the
// blocks with slides and stair steps, the view turned, and the pawn's state sent to the other side at fixed
// intervals. Main thread only, under the pawn's lock.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <numbers>

#include "audio/pawn_motion_sound.h"
#include "core/frame_context.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "physics/vector_ops.h"
#include "player/player_pawn.h"
#include "player/player_sounds.h"
#include "world/physical_world.h"

namespace Actors {

using Physics::operator+;
using Physics::operator-;
using Physics::operator*;

namespace {

constexpr float kStill = 1e-10f;
constexpr float kCorrectionSquared = 0.01f;  // corrections of 0.1 or less are not worth the jolt
constexpr uint32_t kSearchHalfSize = 4;
// A fall at full speed covers this in about two and a half seconds.
constexpr uint32_t kMaxSearchHalfSize = 64;
constexpr uint32_t kStepSearchHalfSize = 2;
constexpr int kSlideIterations = 3;
constexpr float kStepClimbSpeed = 4.0f;
constexpr float kStepProbeLift = 0.55f;
constexpr float kStepProbeReach = 0.45f;
constexpr float kPi = std::numbers::pi_v<float>;

// The sweep looks at the blocks in a cube around its start. A long frame (a slow machine, a stall) can move the pawn
// further than the usual cube reaches, through a floor it never saw: the cube grows, in powers of two as the block
// search needs, until it holds the whole motion and the capsule.
uint32_t SearchHalfSize(const Math::Vector4& d, float height)
{
    const float reach = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) + height;
    uint32_t half = kSearchHalfSize;
    while (static_cast<float>(half) < reach && half < kMaxSearchHalfSize) {
        half *= 2;
    }
    return half;
}

}  // namespace

void CPlayerPawn::FillCapsule(Physics::CSweptCapsule& capsule, const Math::Vector4& centre,
                              const Math::Vector4& motion, float height, float radius) const
{
    capsule.m_radius = radius;
    capsule.m_length = height;
    capsule.m_axis = Math::kVecUp;
    capsule.m_centreOffset = Math::Vector4{0.0f, -height * 0.5f, 0.0f, 0.0f};
    capsule.m_points[0] = centre + capsule.m_centreOffset;
    capsule.m_points[1] = capsule.m_points[0] + capsule.m_axis * height;
    capsule.m_points[2] = capsule.m_points[0] + motion;
    capsule.m_points[3] = capsule.m_points[1] + motion;
}

void CPlayerPawn::UpdateMovement()
{
    std::unique_lock lock(m_lock);
    if (m_local == 0) {
        return;
    }
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    const bool taskDone = PendingDone();

    const bool alive = m_vitals->IsAlive();
    if (!alive) {
        // The step of death stops every motion and tells the other side where the pawn lies.
        if (m_wasAlive != 0) {
            m_move = Math::kVecZero;
            m_fallVelocity = Math::kVecZero;
            m_lookPitch = m_lookYaw = 0.0f;
            m_sprint = 0.0f;
            m_jumpRequest = 0;
            if (taskDone) {
                SendMovement();
            }
        }
        m_wasAlive = 0;
        return;
    }
    m_wasAlive = 1;

    if (taskDone) {
        if (IsClientLocked()) {
            Math::Vector3& c = m_transformRecord.m_offset;
            if (c.x * c.x + c.y * c.y + c.z * c.z > kCorrectionSquared) {
                Math::Vector4& p = m_transform.m_worldPosition;
                p = Math::Vector4{p.x - c.x, p.y - c.y, p.z - c.z, 1.0f};
                m_transform.m_localPosition = p;
                c = {};
            }
        }
        if (m_active != 0) {
            StepBody(dt);
        }
        m_movement.m_accumulated += dt;
        if (m_movement.m_accumulated >= m_movement.m_sendInterval) {
            m_movement.m_accumulated -= m_movement.m_sendInterval;
            SendMovement();
        }
    }

    m_actionTimer += dt;
    if (m_actionTimer >= m_actionInterval && m_action.m_actions != 0) {
        m_action.m_playerId = static_cast<int32_t>(GetId());
        SendLocked(Network::kMsgPlayerAction, &m_action, Network::kSendAll, -1);
        m_action.m_actions = 0;
        m_actionTimer = 0.0f;
    }
}

void CPlayerPawn::StepBody(float dt)
{
    // Speed and the link, which may let less of the input through.
    const MotorSpeeds speeds = m_vitals->Speeds();
    const float speed = speeds.m_walk + (speeds.m_run - speeds.m_walk) * m_sprint;
    LinkInput input;
    input.m_jump = m_jumpRequest != 0;
    input.m_lookPitch = m_lookPitch;
    input.m_lookYaw = m_lookYaw;
    input.m_move = m_move * speed;
    const LinkInput link = m_vitals->PassLink(input);
    m_jumpSpeed = link.m_jump ? speeds.m_jump : 0.0f;

    // Water blend.
    const float s = m_submersion;
    const uint8_t counterAtStart = m_jumpCounter;
    m_jumpFactor = 1.0f - 0.75f * s;
    m_targetGravity = m_airGravity + (m_waterGravity - m_airGravity) * s;
    m_targetMaxFall = m_airMaxFall + (m_waterMaxFall - m_airMaxFall) * s;
    m_gravity += m_gravityRate * dt * (m_targetGravity - m_gravity);
    m_maxFall += m_fallRate * dt * (m_targetMaxFall - m_maxFall);

    // Jump: in water always, else for one step after the ground was touched.
    if (s > 0.0f && m_jumpCounter == 0) {
        m_jumpCounter = 1;
    }
    if (m_jumpCounter != 0 && m_jumpSpeed > 0.0f) {
        Jump();
    }
    if (m_jumpCounter != 0) {
        --m_jumpCounter;
    }

    // Displacement, then gravity for the next step.
    const float k = 1.0f - (2.0f / 3.0f) * s;
    const Math::Vector4& m = link.m_move;
    const Math::Vector4 velocity = m_headingRight * (k * m.x) + Math::kVecUp * (k * m.y) +
                                   m_headingForward * (k * m.z) + m_fallVelocity;
    const Math::Vector4 d = velocity * dt;
    m_fallVelocity.y -= m_gravity * dt;
    if (m_fallVelocity.y < -m_maxFall) {
        m_fallVelocity.y = -m_maxFall;
    }
    // Standing still keeps the last submersion; a moving body has it measured again by the sweep.
    if (Physics::LengthSquared(d) >= kStill) {
        m_submersion = 0.0f;
    }

    const Math::Vector4 start = m_transform.m_worldPosition;
    const Math::Vector4 end = Sweep(start, d, dt);

    const Math::Vector4 here{end.x, end.y, end.z, 1.0f};
    if (s == 0.0f && m_submersion > 0.0f) {
        if (counterAtStart == 0) {
            PlaySplash(here);
        } else {
            PlayWaterEnter(here);
        }
    } else if (s > 0.0f && m_submersion == 0.0f) {
        PlayWaterEnter(here);
    }

    m_transform.m_worldPosition = m_transform.m_localPosition = here;
    Math::Vector3& sum = m_movement.m_body.m_offset;
    sum = {sum.x + (end.x - start.x), sum.y + (end.y - start.y), sum.z + (end.z - start.z)};

    // Look: the pitch stops at straight up and down, the yaw wraps into [-pi, pi].
    const float pitch = std::clamp(m_transform.m_worldEuler.x + link.m_lookPitch, -kPi / 2.0f, kPi / 2.0f);
    float yaw = m_yaw + link.m_lookYaw;
    if (yaw > kPi) {
        yaw -= 2.0f * kPi;
    } else if (yaw < -kPi) {
        yaw += 2.0f * kPi;
    }
    SetRotation(pitch, yaw);
    UpdateTransformLocked();
}

Math::Vector4 CPlayerPawn::Sweep(Math::Vector4 p, Math::Vector4 d, float dt)
{
    Physics::CPhysicalWorld* pStore = m_game != nullptr ? m_game->m_blockStore : nullptr;
    bool stepAllowed = true;
    int iterations = 0;
    while (true) {
        if (Physics::LengthSquared(d) < kStill) {
            d = Math::kVecZero;
            break;
        }
        if (pStore == nullptr) {
            break;
        }
        FillCapsule(m_capsule, p, d, m_height, m_radius);
        Math::Vector4 contact;
        Math::Vector4 slide;
        Math::Vector4 normal;
        float earliest = FLT_MAX;
        uint8_t stairs = 0;
        if (!pStore->CollideCapsule(m_capsule, p, d, m_height, m_radius, SearchHalfSize(d, m_height), contact, slide,
                                    normal, earliest, stairs, m_submersion)) {
            break;
        }
        bool stepped = false;
        if (normal.y >= 0.5f && m_fallVelocity.y <= 0.0f) {
            m_jumpCounter |= 2;  // on the ground
        } else if (m_fallVelocity.y <= 0.0f && stepAllowed && (stairs & 1) != 0 && slide.y >= 0.0f &&
                   ProbeStep(contact, normal)) {
            slide.y += kStepClimbSpeed * dt;
            m_fallVelocity = Math::kVecZero;
            stepAllowed = false;
            stepped = true;
        } else if (normal.y < -0.5f && m_fallVelocity.y > 0.0f) {
            m_fallVelocity = m_fallVelocity * (1.0f + normal.y);  // a flat ceiling stops the rise
        }
        if (Physics::LengthSquared(m_fallVelocity) >= kStill && m_jumpCounter != 0 && m_fallVelocity.y < 0.0f) {
            m_fallVelocity = Math::kVecZero;  // landed
        }
        if (!stepped && Physics::Dot(slide, d) < 0.0f) {
            // The slide turned back against the motion: stay at the contact's start.
            d = Math::kVecZero;
            break;
        }
        p = contact;
        d = slide;
        if (stepped) {
            iterations = 0;
        } else if (++iterations >= kSlideIterations) {
            break;
        }
    }
    return p + d;
}

bool CPlayerPawn::ProbeStep(const Math::Vector4& contact, const Math::Vector4& normal)
{
    // A capsule as high as it is wide, lifted over the step's edge and moved a little into the step.
    const Math::Vector4 centre =
        contact - Math::Vector4{0.0f, m_height * 0.5f, 0.0f, 0.0f} + Math::Vector4{0.0f, m_radius + kStepProbeLift, 0.0f, 0.0f};
    const Math::Vector4 motion = normal * -kStepProbeReach;
    Physics::CSweptCapsule probe(this);
    FillCapsule(probe, centre, motion, 2.0f * m_radius, m_radius);
    Math::Vector4 outContact;
    Math::Vector4 outSlide;
    Math::Vector4 outNormal;
    float earliest = FLT_MAX;
    uint8_t stairs = 0;
    float depth = 0.0f;
    return !m_game->m_blockStore->CollideCapsule(probe, centre, motion, 2.0f * m_radius, m_radius,
                                                  kStepSearchHalfSize, outContact, outSlide, outNormal, earliest,
                                                  stairs, depth);
}

void CPlayerPawn::Jump()
{
    // Out of the water a jump is heard, a remote pawn's too.
    if (m_submersion == 0.0f) {
        m_motionSound->Raise();
    }
    if (m_local == 0) {
        return;
    }
    m_fallVelocity = Math::Vector4{0.0f, m_jumpSpeed * m_jumpFactor, 0.0f, 0.0f};
    if (m_submersion == 0.0f) {
        m_action.m_actions |= 1;
    }
    m_jumpCounter = 0;
}

void CPlayerPawn::SendMovement()
{
    const auto id = static_cast<int32_t>(GetId());
    if (IsClientLocked()) {
        RigidTransformPacket& body = m_movement.m_body;
        body.m_actorKind = kActorPlayerPawn;
        body.m_playerId = id;
        body.m_pitch = m_transform.m_worldEuler.x;
        body.m_yaw = m_transform.m_worldEuler.y;
        body.m_position = {m_transform.m_worldPosition.x, m_transform.m_worldPosition.y,
                           m_transform.m_worldPosition.z};
        SendLocked(Network::kMsgRigidMovement, &m_movement, Network::kSendAll, -1);
    } else if (IsHost()) {
        m_interpolator.SetTargetCurrent();
        m_transformRecord.m_actorKind = kActorPlayerPawn;
        m_transformRecord.m_playerId = id;
        m_transformRecord.m_pitch = m_transform.m_worldEuler.x;
        m_transformRecord.m_yaw = m_transform.m_worldEuler.y;
        m_transformRecord.m_position = {m_transform.m_worldPosition.x, m_transform.m_worldPosition.y,
                                        m_transform.m_worldPosition.z};
        SendLocked(Network::kMsgRigidTransform, &m_transformRecord, Network::kSendAll, -1);
    }
    m_movement.Reset();
}

}  // namespace Actors
