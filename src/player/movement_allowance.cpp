/*
 * Cuts movement steps to three budgets, level, rise and fall, which refill with time and are spent
 * by what passes; Take refills by itself, and its first call starts them full.
 */
#include "player/movement_allowance.h"

#include <algorithm>
#include <cmath>

namespace Actors {

void CMovementAllowance::Fill(double now)
{
    m_started = true;
    m_time = now;
    m_level = static_cast<float>(kLevelSpeed * kWindow);
    m_rise = static_cast<float>(kRiseSpeed * kWindow);
    m_fall = static_cast<float>(kFallSpeed * kWindow);
}

void CMovementAllowance::Refill(double now)
{
    if (!m_started) {
        Fill(now);
        return;
    }
    // A clock that went back gives nothing (and takes nothing).
    const double elapsed = std::max(now - m_time, 0.0);
    m_time = std::max(now, m_time);
    const auto fill = [elapsed](float& allowance, float speed) {
        allowance = static_cast<float>(std::min(allowance + speed * elapsed, speed * kWindow));
    };
    fill(m_level, kLevelSpeed);
    fill(m_rise, kRiseSpeed);
    fill(m_fall, kFallSpeed);
}

Math::Vector3 CMovementAllowance::Take(const Math::Vector3& step, double now)
{
    Refill(now);
    Math::Vector3 passed = step;
    const float level = std::sqrt(step.x * step.x + step.z * step.z);
    if (level > m_level) {
        // With 3 left and a step of x 6, z 8, level is 10 and the scale 0.3, so x 1.8 and z 2.4
        // pass.
        const float scale = m_level / level;
        passed.x = step.x * scale;
        passed.z = step.z * scale;
    }
    m_level -= std::min(level, m_level);
    if (step.y > 0.0f) {
        passed.y = std::min(step.y, m_rise);
        m_rise -= passed.y;
    } else {
        passed.y = std::max(step.y, -m_fall);
        // passed.y is not positive here, so adding it spends: 5 left and -8 asked lets -5 through
        // and leaves 0.
        m_fall += passed.y;
    }
    return passed;
}

}  // namespace Actors
