#include "network/position_interpolator.h"

#include <algorithm>

#include "core/frame_context.h"

namespace Network {

CPositionInterpolator::CPositionInterpolator(CGameObject* pObject) : m_object(pObject)
{
    m_start = m_target = pObject->m_transform.m_localPosition;
}

void CPositionInterpolator::Reset()
{
    m_t = 0.0f;
    m_start = m_target = m_object->m_transform.m_localPosition;
}

void CPositionInterpolator::SetTarget(const Math::Vector4& position)
{
    m_t = 0.0f;
    m_start = m_object->m_transform.m_localPosition;
    m_target = position;
}

void CPositionInterpolator::SetTargetCurrent() { SetTarget(m_object->m_transform.m_localPosition); }

void CPositionInterpolator::Apply() { PlaceAt(m_target); }

void CPositionInterpolator::PlaceAt(const Math::Vector4& position)
{
    Transform& transform = m_object->m_transform;
    transform.m_localPosition = position;
    if (transform.m_parent != nullptr) {
        const Math::Vector4& parent = transform.m_parent->m_worldPosition;
        transform.m_worldPosition = {parent.x + position.x, parent.y + position.y, parent.z + position.z, position.w};
    } else {
        transform.m_worldPosition = position;
    }
}

void CPositionInterpolator::Step()
{
    // Past the target the object goes on along the same line, but only so far: the next target starts from where
    // it is drawn, so with frames slower than a message interval an unbounded overshoot swings further out with
    // every message until the position is no longer a number.
    m_t = std::min(m_t + m_clock->m_frameClock.m_delta * m_rate, kMaxT);
    Math::Vector4 p;
    for (int i = 0; i < 4; ++i) {
        p[i] = m_start[i] + (m_target[i] - m_start[i]) * m_t;
    }
    PlaceAt(p);
}

}  // namespace Network
