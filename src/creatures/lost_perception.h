#pragma once
// How a creature finds its prey: the nearest registered pawn within the detection radius, chased once a line of
// sight to that pawn's eye has been seen. The sight test is a box sweep of zero size through the block store, run
// as a task; at most one is in flight, and while it runs the creature keeps wandering.
//
// Threads: Update runs on the main thread inside the creature's update; the test's task reads only the block store.

#include <cstdint>

#include "core/async_task.h"
#include "core/game_object.h"
#include "core/math_types.h"
#include "core/object.h"

namespace Life {
class CLife;
}

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {

class CLostPerception : public CComponent {
public:
    static constexpr float kDetectionRadius = 12.5f;

    CLostPerception(IObject* pOwner, const CGameObject* pBody) : CComponent(pOwner), m_body(pBody) {}

    // After the creature's movement: the nearest pawn, the sight of it and the move state.
    void Update() override;
    // True when nothing blocks the way from the point to the eye (any thread).
    static bool TestLineOfSight(Physics::CPhysicalWorld* pBlockStore, const Math::Vector4& from,
                                const Math::Vector4& eye, float radius);

    uint8_t m_lineOfSight = 0;
    uint8_t m_moveState = 0;
    int32_t m_targetId = 0;
    Math::Vector4 m_targetPoint;
    float m_squaredRadius = kDetectionRadius * kDetectionRadius;
    CAsyncTask<bool> m_test;
    // The pawns hunted and the blocks that hide them; set when the creature registers.
    Life::CLife* m_life = nullptr;
    Physics::CPhysicalWorld* m_blockStore = nullptr;

private:
    void StartTest(const Math::Vector4& from);
    Math::Vector4 EyeOfTarget();

    const CGameObject* m_body;
};

// The smallest power of two, from 2 up, that is at least the value: the search size of a creature's sweeps.
uint32_t SweepSteps(float reach);

}  // namespace Actors
