/*
 * Alternates a creature between rest and flight through the machine, while each state sets the
 * spin's target rate and the flight state starts and stops the motion. The pointers between
 * states, machine and parts must be set before the first Enter or Update, as none is checked for
 * null.
 */
#include "creatures/lost_states.h"

#include "creatures/lost_motion_fly.h"
#include "creatures/lost_parts.h"
#include "creatures/lost_perception.h"
#include "physics/vector_ops.h"

namespace Actors {

void CLostSM::SwitchTo(CLostState* pState)
{
    if (pState == m_active) {
        return;
    }
    m_active->Exit();
    pState->Enter(0);
    // Stored last, so during Exit and Enter m_active still names the old state.
    m_active = pState;
}

void CLostSM::EnterInitial()
{
    if (m_active != m_initial) {
        m_active->Exit();
        m_active = m_initial;
    }
    // Enter runs even if the initial state was already active, where SwitchTo would do nothing.
    m_active->Enter(0);
}

void CLostStateIdle::Enter(int /*argument*/) { m_spin->m_targetRate = m_spin->m_idleRate; }

void CLostStateIdle::Exit() { m_elapsed = 0.0f; }

void CLostStateIdle::Update(float dt)
{
    m_elapsed += dt;
    if (m_elapsed >= kRestSeconds) {
        m_machine->SwitchTo(m_motion);
        return;
    }
    m_spin->Update(dt);
}

void CLostStateMotion::Enter(int /*argument*/)
{
    m_spin->m_targetRate = m_spin->m_movingRate;
    m_motion->PickTarget();
}

void CLostStateMotion::Exit() { m_motion->Stop(); }

void CLostStateMotion::Update(float dt)
{
    const float distance =
        Physics::Length(Physics::operator-(m_motion->m_target, m_body->m_transform.m_worldPosition));
    // With m_arrive at 0 the flight does not end by reaching its target.
    if (m_motion->m_arrive != 0 && distance < m_motion->m_arrivalRadius) {
        m_machine->SwitchTo(m_idle);
        return;
    }
    m_motion->Update(dt);
    const uint8_t state = m_perception->m_moveState;
    m_spin->m_targetRate = state >= 1 && state <= 3 ? m_spin->m_chasingRate : m_spin->m_movingRate;
    m_spin->Update(dt);
}

}  // namespace Actors
