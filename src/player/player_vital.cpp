/*
 * Decides when a vital falls ill and heals, and turns that state into effects. RollOnset acts on a
 * healthy vital and RollRecovery on an afflicted one, while SetFromMask sets the state directly
 * from given flags. The derived classes read the same m_afflicted to work out grain, reverb,
 * speeds or a signal factor. The motor and link keep their results, which change only when their
 * own Update or Reset runs.
 */
#include "player/player_vital.h"

#include <mutex>

namespace Actors {

namespace {

// Uniform in [0, 1).
double Uniform(const RandomDraw& random) { return static_cast<double>(random()) * 0x1p-64; }

}  // namespace

void CPlayerVital::Reset()
{
    std::unique_lock lock(m_lock);
    m_afflicted = 0;
    m_rollTime = 0.0f;
    m_recovery = 0.0f;
}

void CPlayerVital::SetThreshold(float threshold)
{
    std::unique_lock lock(m_lock);
    m_threshold = threshold;
}

bool CPlayerVital::IsAfflicted() const
{
    std::shared_lock lock(m_lock);
    return m_afflicted != 0;
}

void CPlayerVital::SetFromMask(uint64_t mask)
{
    std::unique_lock lock(m_lock);
    // Other vitals' bits are dropped, so one mask can be given to all four.
    m_afflicted = mask & m_bit;
}

uint64_t CPlayerVital::RollOnset(float level, float dt, const RandomDraw& random)
{
    {
        std::shared_lock lock(m_lock);
        if (m_afflicted != 0) {
            return m_afflicted;
        }
    }
    std::unique_lock lock(m_lock);
    if (level < m_threshold) {
        m_rollTime = 0.0f;
        return m_afflicted;
    }
    m_rollTime += dt;
    if (m_rollTime >= m_period) {
        // The chance grows with the square of the excess: at level 0.8 and threshold 0.6, over is
        // 0.5 and p is 0.025 * 0.25 = 0.00625 for each roll. The threshold must stay below 1, or
        // this divides by zero.
        const float over = (level - m_threshold) / (1.0f - m_threshold);
        const double p = static_cast<double>(m_rate * over * over);
        if (p > Uniform(random)) {
            // Makes the next recovery draw a new debt; the old one, already paid up to 0, would
            // heal the vital at once.
            m_recoveryStarted = 0;
            SetAfflicted();
        }
        // Keeps the remainder, so uneven frame times do not stretch the period.
        m_rollTime -= m_period;
    }
    return m_afflicted;
}

uint64_t CPlayerVital::RollRecovery(float level, float dt, const RandomDraw& random)
{
    {
        std::shared_lock lock(m_lock);
        if (m_afflicted == 0) {
            return 0;
        }
    }
    std::unique_lock lock(m_lock);
    if (level < m_threshold) {
        if (m_recoveryStarted == 0) {
            // A debt between -30 and -5, paid back towards 0.
            m_recovery = -static_cast<float>(25.0 * Uniform(random) + 5.0);
            m_recoveryStarted = 1;
        }
        if (m_recovery < 0.0f) {
            // At level 0 the debt shrinks by 1 a second; at 0.3 with threshold 0.6, below is 0.5
            // and the rate 0.25, so a debt of 10 takes 40 seconds.
            const float below = (m_threshold - level) / m_threshold;
            m_recovery += below * below * dt;
        }
        if (m_recovery >= 0.0f) {
            ClearAfflicted();
        }
    } else {
        // Back at the threshold all progress is lost.
        m_recoveryStarted = 0;
        m_recovery = 0.0f;
    }
    return m_afflicted == 0 ? m_bit : 0;
}

void CPlayerVision::Grain(float level, float signal, float out[3]) const
{
    // No signal at all counts extra: the healthy term z + 1 - signal is 2 at signal 0, but just
    // under 1 for a very faint one.
    const float z = signal == 0.0f ? 1.0f : 0.0f;
    if (IsAfflicted()) {
        out[0] = (0.325f * level + 0.325f * (1.0f + z)) / 2.0f;
        out[1] = (0.0125f * level + 0.0125f * (1.0f + z)) / 2.0f;
        out[2] = (1.5f * level + 1.5f * (1.0f + z)) / 2.0f;
        return;
    }
    out[0] = (0.1f * level) / 2.0f;
    out[1] = (0.0075f * level + 0.0025f * (z + 1.0f - signal)) / 2.0f;
    out[2] = (0.75f * level + 0.125f * (z + 1.0f - signal)) / 2.0f;
}

bool CPlayerAuditory::TakeReverbChange(bool& on)
{
    std::unique_lock lock(m_lock);
    const uint8_t wanted = m_afflicted != 0 ? 1 : 0;
    if (wanted == m_reverbOn) {
        return false;
    }
    m_reverbOn = wanted;
    on = wanted != 0;
    return true;
}

void CPlayerMotor::Reset()
{
    // Has to run before the lock below, because it takes the same non-recursive m_lock itself.
    CPlayerVital::Reset();
    std::unique_lock lock(m_lock);
    m_rerollTime = 0.0f;
    m_speeds = MotorSpeeds{};
}

void CPlayerMotor::Update(float dt, const RandomDraw& random)
{
    std::unique_lock lock(m_lock);
    if (m_afflicted == 0) {
        // The re-roll time stays: the first re-roll of a later affliction comes sooner.
        m_speeds = MotorSpeeds{};
        return;
    }
    m_rerollTime += dt;
    if (m_rerollTime >= kRerollPeriod) {
        m_rerollTime -= kRerollPeriod;
        const uint64_t bits = random();
        const MotorSpeeds healthy;
        m_speeds.m_walk = healthy.m_walk * ((bits & 1) != 0 ? 0.5f : 1.0f);
        // Follows the walk just rolled, so a halved walk halves the run too.
        m_speeds.m_run = m_speeds.m_walk * 1.5f;
        m_speeds.m_jump = (bits & 2) != 0 ? 0.0f : healthy.m_jump;
    }
}

MotorSpeeds CPlayerMotor::Speeds() const
{
    std::shared_lock lock(m_lock);
    return m_speeds;
}

void CPlayerLink::Reset()
{
    CPlayerVital::Reset();
    std::unique_lock lock(m_lock);
    m_factor = 1.0f;
    m_input = LinkInput{};
}

void CPlayerLink::Update()
{
    std::unique_lock lock(m_lock);
    m_factor = m_afflicted != 0 ? kAfflictedFactor : 1.0f;
}

float CPlayerLink::Factor() const
{
    std::shared_lock lock(m_lock);
    return m_factor;
}

LinkInput CPlayerLink::Pass(const LinkInput& input)
{
    std::unique_lock lock(m_lock);
    m_input = input;
    return m_input;
}

void CPlayerLink::ClearInput()
{
    std::unique_lock lock(m_lock);
    m_input = LinkInput{};
}

}  // namespace Actors
