#pragma once
// The velocity record of a moving object: previous position, velocity and acceleration. Its owner updates them.

#include "core/game_object.h"
#include "core/object.h"

namespace Logic {

class CObjVelocity : public CComponent {
public:
    explicit CObjVelocity(IObject* pOwner = nullptr) : CComponent(pOwner) {}
    ~CObjVelocity() override = default;

    void Reset() override
    {
        if (const auto* pOwner = dynamic_cast<const CGameObject*>(m_owner)) {
            m_previousPosition = pOwner->m_transform.m_worldPosition;
        }
        m_velocity = Math::kVecZero;
        m_acceleration = Math::kVecZero;
    }

    Math::Vector4 m_previousPosition = Math::kVecZero;
    Math::Vector4 m_velocity = Math::kVecZero;
    Math::Vector4 m_acceleration = Math::kVecZero;
};

}  // namespace Logic
