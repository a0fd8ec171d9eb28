#pragma once
// A position interpolator that also blends the rotation: spherical interpolation on the shorter arc, a normalised
// linear blend for nearly equal rotations.

#include "network/position_interpolator.h"

namespace Network {

class CRigidInterpolator : public CPositionInterpolator {
public:
    // Below this dot product the rotations are far enough apart for a spherical blend.
    static constexpr float kSlerpThreshold = 0.95f;

    explicit CRigidInterpolator(CGameObject* pObject);

    void Reset() override;
    void SetTarget(const Math::Vector4& position) override;
    void SetTargetCurrent() override;
    void Apply() override;
    void Step() override;
    void SetTargetRotation(const Math::Vector4& position, const Math::Quaternion& rotation);

    // The blend of q0 toward q1 at t (exposed for tests).
    static Math::Quaternion Blend(const Math::Quaternion& q0, Math::Quaternion q1, float t);

private:
    void RotateTo(const Math::Quaternion& rotation);

    Math::Quaternion m_startRotation;
    Math::Quaternion m_targetRotation;
};

}  // namespace Network
