/*
 * Turns counter readings into a per-frame delta, a running game time, a ten-frame mean and a
 * frames-per-second figure. Tick reads the counter, sleeps if the frame beat the cap, and passes
 * the elapsed time to Accept, which decides whether Store may make it the new delta. Init has to
 * run before the first Tick, since it fills in the counter, the sleep and the tick length.
 */
#include "core/frame_clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

int64_t SteadyCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadySleep(double seconds)
{
    const auto micros = std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + micros);
}

constexpr int64_t kSteadyFrequency = 1'000'000'000;

}  // namespace

void CFrameClock::SetTimeSource(CounterFn counter, SleepFn sleep)
{
    m_counter = counter;
    m_sleep = sleep;
}

double CFrameClock::ReadSeconds() const
{
    const int64_t counter = m_counter != nullptr ? m_counter() : SteadyCounter();
    return static_cast<double>(counter) / static_cast<double>(kSteadyFrequency);
}

void CFrameClock::Init()
{
    // Kept across the reset below, which clears the other fields too, m_targetRate included, so a
    // cap must be set after Init.
    CounterFn counter = m_counter != nullptr ? m_counter : SteadyCounter;
    SleepFn sleep = m_sleep != nullptr ? m_sleep : SteadySleep;
    *this = CFrameClock();
    m_counter = counter;
    m_sleep = sleep;
    m_frequency = kSteadyFrequency;
    m_secondsPerTick = 1.0f / static_cast<float>(m_frequency);
    m_acceptWindow = 1.0f / 3.0f;
    m_previous = m_counter();
    m_now = m_previous;
}

void CFrameClock::Tick()
{
    m_now = m_counter();
    float elapsed = static_cast<float>(m_now - m_previous) * m_secondsPerTick;
    // At a cap of 60, a frame that took 0.010 s sleeps about 0.0067 s; the counter is then read
    // again so the delta includes the sleep.
    if (m_targetRate > 0.0f && 1.0f / m_targetRate > elapsed) {
        m_sleep(1.0 / m_targetRate - elapsed);
        m_now = m_counter();
        elapsed = static_cast<float>(m_now - m_previous) * m_secondsPerTick;
    }
    Accept(elapsed);
}

void CFrameClock::Store(float elapsed)
{
    for (uint32_t i = kHistorySize - 1; i > 0; --i) {
        m_history[i] = m_history[i - 1];
    }
    m_history[0] = elapsed;
    m_delta = elapsed;
    m_time += elapsed;
    if (m_historyCount < kHistorySize) {
        ++m_historyCount;
    }
}

void CFrameClock::Accept(float elapsed)
{
    // Moves on even when the frame is rejected, or the next delta would contain the stall again.
    m_previous = m_now;
    if (std::fabs(elapsed - m_delta) < m_acceptWindow) {
        Store(elapsed);
        m_rejectedStreak = 0;
    } else {
        // Each rejected frame is compared with the rejected one before it. With m_delta at 0.016,
        // frames of 0.5 s give streaks 1, 2 and 3, and the third is stored.
        const bool steady = m_rejectedStreak > 0 && std::fabs(elapsed - m_rejectedDelta) < m_acceptWindow;
        m_rejectedStreak = steady ? m_rejectedStreak + 1 : 1;
        m_rejectedDelta = elapsed;
        if (m_rejectedStreak >= kSteadyFramesToAccept) {
            Store(elapsed);
            m_rejectedStreak = 0;
        }
    }

    // Rejected frames count here as well, so the rate reflects real time.
    m_secondAccumulator += elapsed;
    ++m_frameCount;
    if (m_secondAccumulator > 1.0f) {
        m_framesPerSecond = m_frameCount;
        m_frameCount = 0;
        m_secondAccumulator = 0.0f;
    }

    float sum = 0.0f;
    for (uint32_t i = 0; i < m_historyCount; ++i) {
        sum += m_history[i];
    }
    m_meanDelta = m_historyCount == 0 ? 0.0f : sum / static_cast<float>(m_historyCount);
    m_meanTime += m_meanDelta;
}
