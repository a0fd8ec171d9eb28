#pragma once
// A creature's two states: it rests (idle) for five seconds, then flies (motion) toward a target until it is
// within its arrival radius, and rests again. The creature forces the motion state while it chases and while a
// crashed creature dissolves.
//
// Threads: main thread, inside the creature's update.

#include "core/game_object.h"
#include "core/object.h"

namespace Actors {

class CLostMotionFly;
class CLostPerception;
class CLostSpin;
class CLostSM;

class CLostState {
public:
    virtual ~CLostState() = default;
    virtual void Enter(int argument) = 0;
    virtual void Exit() = 0;
    virtual void Update(float dt) = 0;

    CLostSM* m_machine = nullptr;
};

class CLostSM : public CComponent {
public:
    CLostSM(IObject* pOwner, CLostState* pInitial) : CComponent(pOwner), m_initial(pInitial), m_active(pInitial) {}

    // Nothing when the state is active already; else the active state exits and the new one enters with 0.
    void SwitchTo(CLostState* pState);
    // Back to the initial state (when another is active), which then enters.
    void EnterInitial();

    CLostState* m_initial;
    CLostState* m_active;
};

class CLostStateIdle final : public CLostState {
public:
    static constexpr float kRestSeconds = 5.0f;

    void Enter(int argument) override;
    void Exit() override;
    void Update(float dt) override;

    float m_elapsed = 0.0f;
    CLostSpin* m_spin = nullptr;
    CLostState* m_motion = nullptr;
};

class CLostStateMotion final : public CLostState {
public:
    void Enter(int argument) override;
    void Exit() override;
    void Update(float dt) override;

    CLostSpin* m_spin = nullptr;
    CLostMotionFly* m_motion = nullptr;
    CLostPerception* m_perception = nullptr;
    CLostState* m_idle = nullptr;
    const CGameObject* m_body = nullptr;
};

}  // namespace Actors
