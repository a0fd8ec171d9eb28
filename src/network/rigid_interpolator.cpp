/*
 * Moves an object's position and rotation together toward a target, both driven by the base
 * class's m_t. Setting a target takes the drawn pose as the start and rewinds m_t, so nothing
 * jumps; each Step then blends and writes local and world transforms. The parent's world rotation
 * is read as it stands, so it must be current before Step or Apply.
 */
#include "network/rigid_interpolator.h"

#include <cmath>

#include "core/math_rotation.h"

namespace Network {

namespace {

float Dot(const Math::Quaternion& a, const Math::Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace

CRigidInterpolator::CRigidInterpolator(CGameObject* pObject) : CPositionInterpolator(pObject)
{
    m_startRotation = m_targetRotation = pObject->m_transform.m_localRotation;
}

void CRigidInterpolator::Reset()
{
    CPositionInterpolator::Reset();
    m_startRotation = m_targetRotation = m_object->m_transform.m_localRotation;
}

void CRigidInterpolator::SetTarget(const Math::Vector4& position)
{
    SetTargetRotation(position, m_object->m_transform.m_localRotation);
}

void CRigidInterpolator::SetTargetCurrent()
{
    SetTargetRotation(m_object->m_transform.m_localPosition, m_object->m_transform.m_localRotation);
}

void CRigidInterpolator::SetTargetRotation(const Math::Vector4& position, const Math::Quaternion& rotation)
{
    m_t = 0.0f;
    m_start = m_object->m_transform.m_localPosition;
    m_startRotation = m_object->m_transform.m_localRotation;
    m_target = position;
    m_targetRotation = rotation;
}

void CRigidInterpolator::Apply()
{
    CPositionInterpolator::Apply();
    RotateTo(m_targetRotation);
}

void CRigidInterpolator::Step()
{
    // The base step comes first because it advances m_t; blended before it, the rotation would lag
    // the position by a frame.
    CPositionInterpolator::Step();
    RotateTo(Blend(m_startRotation, m_targetRotation, m_t));
}

Math::Quaternion CRigidInterpolator::Blend(const Math::Quaternion& q0, Math::Quaternion q1, float t)
{
    float d = Dot(q0, q1);
    // q and -q are the same rotation, so negating q1 picks the shorter arc.
    if (d < 0.0f) {
        d = -d;
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    }
    Math::Quaternion q;
    if (d < kSlerpThreshold) {
        // d is between 0 and 0.95 here, so theta is at least about 0.32 and s stays well above
        // zero. Past the target b turns negative: at theta 90 degrees and t 1.5, a is 0.707 and b
        // is -0.707, 135 degrees along the arc.
        const float theta = std::acos(d);
        const float a = std::sin(theta * t);
        const float b = std::sin((1.0f - t) * theta);
        const float s = std::sin(theta);
        for (int i = 0; i < 4; ++i) {
            q[i] = (a * q1[i] + b * q0[i]) / s;
        }
        return q;
    }
    for (int i = 0; i < 4; ++i) {
        q[i] = t * q1[i] + (1.0f - t) * q0[i];
    }
    const float lengthSquared = Dot(q, q);
    if (lengthSquared > 0.00001f) {
        const float length = std::sqrt(lengthSquared);
        for (int i = 0; i < 4; ++i) {
            q[i] /= length;
        }
        return q;
    }
    // A NaN component fails every comparison above and ends here, so it does not reach the
    // transform.
    return Math::kQuatIdentity;
}

void CRigidInterpolator::RotateTo(const Math::Quaternion& rotation)
{
    Transform& transform = m_object->m_transform;
    transform.m_localRotation = rotation;
    Math::QuaternionToEuler(rotation, transform.m_localEuler);
    transform.m_worldRotation = transform.m_parent != nullptr
                                    ? Math::QuaternionMultiply(transform.m_parent->m_worldRotation, rotation)
                                    : rotation;
    Math::QuaternionToEuler(transform.m_worldRotation, transform.m_worldEuler);
}

}  // namespace Network
