/*
 * Runs a creature's life timers, spin rate, crash sweep and move from one chunk column's list to
 * the next. The spin reads the life part to learn that a killed creature is dissolving. The column
 * part compares the key of the creature's position with the stored one and touches the lists only
 * when they differ. The life's methods take its lock themselves, so a caller must not hold it
 * already.
 */
#include "creatures/lost_parts.h"

#include <algorithm>
#include <future>
#include <mutex>

#include "creatures/lost_actor.h"
#include "creatures/lost_chunks.h"
#include "world/physical_world.h"

namespace Actors {

// CLostLife

CLostLife::CLostLife(IObject* pOwner, float lifetime)
    : CComponent(pOwner), m_hasLifetime(lifetime > 0.0f ? 1 : 0), m_lifetime(lifetime)
{
}

// Kill cause, target flag and age keep their values; only the living flag and the two timers start
// over.
void CLostLife::Begin()
{
    std::unique_lock lock(m_lock);
    m_living = 1;
    m_fadeInElapsed = 0.0f;
    m_dissolveElapsed = 0.0f;
}

uint8_t CLostLife::Update(float dt)
{
    std::unique_lock lock(m_lock);
    // A dead creature answers 1 even after its dissolve, so 0 can only mean that the lifetime ran
    // out. The fade-in stands still from here on.
    if (m_living == 0) {
        if (m_dissolveElapsed < m_dissolveDuration) {
            m_dissolveElapsed = std::min(m_dissolveElapsed + dt, m_dissolveDuration);
        }
        return 1;
    }
    if (m_fadeInElapsed < m_fadeInDuration) {
        m_fadeInElapsed = std::min(m_fadeInElapsed + dt, m_fadeInDuration);
    }
    // The age counts only while the creature hunts nobody, and only a creature bound by a lifetime ends by it.
    if (m_hasTarget != 0) {
        m_age = 0.0f;
        return 1;
    }
    if (m_hasLifetime == 0) {
        return 1;
    }
    m_age += dt;
    // With a lifetime of 10, an age of 9.99 and a dt of 0.02 the age becomes 10.01 and the answer
    // is 0.
    return m_lifetime <= m_age ? 0 : 1;
}

float CLostLife::GetFade() const
{
    std::shared_lock lock(m_lock);
    const float dissolve = std::clamp(m_dissolveElapsed / m_dissolveDuration, 0.0f, 1.0f);
    const float fadeIn = std::clamp(m_fadeInElapsed / m_fadeInDuration, 0.0f, 1.0f);
    // Taking the larger value avoids a jump when a creature is killed while fading in. Killed
    // after 1 of 3 seconds, it stays at 1 - 1/3 = 0.67 until the dissolve passes 2 seconds, then
    // fades on to 1.
    return std::max(dissolve, 1.0f - fadeIn);
}

bool CLostLife::IsDying() const
{
    std::shared_lock lock(m_lock);
    return IsDyingLocked();
}

bool CLostLife::IsDissolved() const
{
    std::shared_lock lock(m_lock);
    return m_living == 0 && m_dissolveElapsed >= m_dissolveDuration;
}

bool CLostLife::IsLiving() const
{
    std::shared_lock lock(m_lock);
    return m_living != 0;
}

uint8_t CLostLife::GetKillCause() const
{
    std::shared_lock lock(m_lock);
    return m_killCause;
}

// The dissolve timer is not touched: it is 0 after Begin and stands still while the creature
// lives. A second call while dying changes the cause but does not restart the dissolve.
void CLostLife::SetDead(uint8_t cause)
{
    std::unique_lock lock(m_lock);
    m_killCause = cause;
    m_living = 0;
}

void CLostLife::SetHasTarget(bool hasTarget)
{
    std::unique_lock lock(m_lock);
    m_hasTarget = hasTarget ? 1 : 0;
}

void CLostLife::ClearLifetime()
{
    std::unique_lock lock(m_lock);
    // The flag must go together with the lifetime: were it still set, any age from 0 up would
    // reach a lifetime of 0 and Update would answer 0.
    m_hasLifetime = 0;
    m_lifetime = 0.0f;
}

void CLostLife::SetAge(float age)
{
    std::unique_lock lock(m_lock);
    m_age = age;
}

float CLostLife::Age() const
{
    std::shared_lock lock(m_lock);
    return m_age;
}

float CLostLife::Lifetime() const
{
    std::shared_lock lock(m_lock);
    return m_lifetime;
}

// CLostSpin

void CLostSpin::Update(float dt)
{
    // A death with cause 0 keeps the target rate it had.
    if (m_life != nullptr && m_life->IsDying() && m_life->GetKillCause() != 0) {
        m_targetRate = m_dyingRate;
    }
    // Closes a share of the gap each frame: from 1 toward 10 with a dt of 0.02 the share is 0.02 *
    // 2.5 = 0.05, so the rate becomes 1.45.
    m_currentRate += (m_targetRate - m_currentRate) * dt * m_response;
}

// CLostCollider

void CLostCollider::StartSweep(Physics::CPhysicalWorld* pBlockStore, const Math::Vector4& start,
                               const Math::Vector4& displacement)
{
    m_task.Reset();
    // The task reads only the block store and the values it was given, so the creature may go before it ends.
    m_task.Assign(std::async(std::launch::async,
                             [pBlockStore, start, displacement] { return Sweep(pBlockStore, start, displacement); }));
}

bool CLostCollider::Sweep(Physics::CPhysicalWorld* pBlockStore, const Math::Vector4& start,
                          const Math::Vector4& displacement)
{
    if (pBlockStore == nullptr) {
        return false;
    }
    constexpr Math::Vector4 kHalf{kHalfExtent, kHalfExtent, kHalfExtent, 0.0f};
    Math::Vector4 normal;
    float t = 1.0f;
    // The normal and t are dropped, since only hit or no hit matters here.
    return pBlockStore->CollideBox(start, displacement, kHalf, 2, normal, t);
}

// CLostToChunk

void CLostToChunk::SetKeys(const Math::VectorInt3& key)
{
    // Equal keys make Update do nothing until the creature crosses into another column. No list is
    // entered here.
    m_current = key;
    m_previous = key;
}

Math::VectorInt3 CLostToChunk::Current() const
{
    std::shared_lock lock(m_actor->m_actorLock);
    return m_current;
}

void CLostToChunk::Update()
{
    if (!m_actor->IsRegistered()) {
        return;
    }
    Math::VectorInt3 key;
    Math::VectorInt3 current;
    {
        // Position and key are copied under one lock, which is released before the list calls
        // below.
        std::shared_lock lock(m_actor->m_actorLock);
        key = LostChunkKey(m_actor->m_transform.m_worldPosition);
        current = m_current;
    }
    if (key == current) {
        return;
    }
    if (m_blockStore == nullptr || !EnterLostList(*m_blockStore, key, *m_actor)) {
        // Into a column that is not loaded or not meshed: the creature leaves the world, without a drop.
        Leave();
        // Leave took the creature out of its old column, because m_current gets the new key only
        // after a successful entry.
        m_actor->Deregister();
        return;
    }
    {
        std::unique_lock lock(m_actor->m_actorLock);
        m_current = key;
    }
    // Out of the list it came from at once: the registry frees a creature only once no list holds it.
    LeaveLostList(*m_blockStore, m_previous, *m_actor);
    std::unique_lock lock(m_actor->m_actorLock);
    m_previous = m_current;
}

void CLostToChunk::Leave()
{
    Math::VectorInt3 left;
    {
        std::unique_lock lock(m_actor->m_actorLock);
        // The key is swapped for none under the lock, so a second call finds nothing to leave.
        left = m_current;
        m_current = kNoLostChunk;
    }
    if (left != kNoLostChunk && m_blockStore != nullptr) {
        LeaveLostList(*m_blockStore, left, *m_actor);
    }
}

}  // namespace Actors
