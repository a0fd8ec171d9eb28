/*
 * Finds the nearest pawn on each update, tests the way to its eye in a task and sets the move
 * state: 0 to wander, 2 to chase. Sight once gained is not tested again; it lasts until no pawn is
 * within the radius.
 */
#include "creatures/lost_perception.h"

#include <cfloat>
#include <future>

#include "physics/vector_ops.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "world/physical_world.h"

namespace Actors {

uint32_t SweepSteps(float reach)
{
    uint32_t steps = 2;
    // A reach of 13.5, the detection radius plus 1, goes through 2, 4 and 8 to 16. The bound ends
    // the doubling at 2^30, before the count could overflow.
    while (static_cast<float>(steps) < reach && steps < (1u << 30)) {
        steps *= 2;
    }
    return steps;
}

bool CLostPerception::TestLineOfSight(Physics::CPhysicalWorld* pBlockStore, const Math::Vector4& from,
                                      const Math::Vector4& eye, float radius)
{
    // Without a block store nothing can hide the eye, so the sight counts as clear.
    if (pBlockStore == nullptr) {
        return true;
    }
    Math::Vector4 normal;
    float t = 1.0f;
    return !pBlockStore->CollideBox(from, Physics::operator-(eye, from), Math::kVecZero, SweepSteps(radius + 1.0f),
                                    normal, t);
}

Math::Vector4 CLostPerception::EyeOfTarget()
{
    // The last target point stands in when the visit reaches no pawn.
    Math::Vector4 eye = m_targetPoint;
    if (m_life != nullptr) {
        m_life->Visit(static_cast<uint32_t>(m_targetId), [&](CPlayerPawn& pawn) { eye = pawn.EyePosition(); });
    }
    return eye;
}

void CLostPerception::StartTest(const Math::Vector4& from)
{
    const Math::Vector4 eye = EyeOfTarget();
    m_test.Reset();
    // The task reads only the block store and the values it was given, so the creature may go before it ends.
    m_test.Assign(std::async(std::launch::async, [store = m_blockStore, from, eye] {
        return TestLineOfSight(store, from, eye, kDetectionRadius);
    }));
}

void CLostPerception::Update()
{
    const Math::Vector4 position = m_body->m_transform.m_worldPosition;
    float nearest = FLT_MAX;
    uint32_t nearestId = 0;
    if (m_life != nullptr) {
        m_life->ForEachPlayer([&](const Life::PawnPtr& pawn) {
            const float d = Physics::LengthSquared(Physics::operator-(pawn->Position(), position));
            if (d < nearest) {
                nearest = d;
                nearestId = pawn->GetId();
            }
        });
    }
    // Both sides are squared, so 12.5 becomes 156.25, and a pawn at exactly that distance is out.
    // With no pawn at all, nearest is still FLT_MAX and the target is cleared here too.
    if (!(m_squaredRadius > nearest)) {
        m_lineOfSight = 0;
        m_targetId = -1;
        m_targetPoint = Math::kVecZero;
        m_moveState = 0;
        return;
    }
    m_targetId = static_cast<int32_t>(nearestId);
    if (m_targetId == -1) {
        m_targetPoint = Math::kVecZero;
        m_moveState = 0;
        return;
    }
    if (m_lineOfSight != 0) {
        m_targetPoint = EyeOfTarget();
        m_moveState = 2;
        return;
    }
    const bool started = m_test.m_future.valid() || m_test.m_done.load() != 0;
    const int poll = started ? m_test.Poll() : CAsyncTask<bool>::kWasReady;
    if (poll == CAsyncTask<bool>::kWasReady) {
        // None started, or the last one was consumed: the creature wanders while the next one runs.
        m_moveState = 0;
        StartTest(position);
    } else if (poll == CAsyncTask<bool>::kJustReady) {
        // The result acts one update later: a clear sight then takes the branch above and starts
        // the chase.
        m_lineOfSight = m_test.Take() ? 1 : 0;
    }
}

}  // namespace Actors
