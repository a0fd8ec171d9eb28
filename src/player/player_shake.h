#pragma once
// The camera's shake near creatures: a fresh random offset sixty times a second, as large as the amplitude.
// Main thread only.

#include <cstdint>
#include <functional>

#include "core/math_types.h"

namespace Actors {

class CPlayerShake {
public:
    static constexpr float kPeriod = 1.0f / 60.0f;

    void Reset()
    {
        m_elapsed = 0.0f;
        m_amplitude = 0.0f;
        m_offset = Math::kVecZero;
    }
    // dt is the frame time; draw answers uniform 64-bit values.
    void Update(float dt, const std::function<uint64_t()>& draw);

    float m_elapsed = 0.0f;
    float m_amplitude = 0.0f;
    Math::Vector4 m_offset = Math::kVecZero;
};

}  // namespace Actors
