#pragma once
// Measures each pass of a loop and can hold it to a frame-rate cap. Ticked and read by one thread (the main loop's
// clock on the main thread, the network clock on the network thread); not locked.
//
// A delta that jumps by a third of a second or more from the last accepted one is a stall (a loading hitch, a
// debugger break) and is not taken as the game's time step. A new pace that persists for a few frames is accepted
// all the same: otherwise a machine whose frames all take a third of a second or more would never move game time.

#include <cstdint>

class CFrameClock {
public:
    // Consecutive frames at a steady new pace after which that pace is accepted.
    static constexpr uint32_t kSteadyFramesToAccept = 3;
    static constexpr uint32_t kHistorySize = 10;

    using CounterFn = int64_t (*)();
    using SleepFn = void (*)(double seconds);

    // Read the counter and its frequency, clear the rest.
    void Init();
    // Measure one frame; sleeps first to honour m_targetRate.
    void Tick();
    // Take one measured frame time (steps 3 onwards of a tick, without reading the counter).
    void Accept(float elapsed);
    // Replace the performance counter and the sleep (tests).
    void SetTimeSource(CounterFn counter, SleepFn sleep);
    // The time source read now, in seconds (not the last tick's reading). Any thread may call it: the source is a
    // plain function, replaced only while the program or a test sets itself up.
    double ReadSeconds() const;

    float m_secondsPerTick = 0.0f;
    float m_acceptWindow = 1.0f / 3.0f;
    float m_delta = 0.0f;
    float m_meanDelta = 0.0f;
    int64_t m_now = 0;
    int64_t m_previous = 0;
    int64_t m_frequency = 0;
    float m_history[kHistorySize] = {};
    uint32_t m_historyCount = 0;
    uint32_t m_framesPerSecond = 0;
    uint32_t m_frameCount = 0;
    float m_secondAccumulator = 0.0f;
    float m_time = 0.0f;
    float m_meanTime = 0.0f;
    float m_targetRate = 0.0f;

private:
    void Store(float elapsed);

    float m_rejectedDelta = 0.0f;   // the last frame time that was not accepted
    uint32_t m_rejectedStreak = 0;  // how many frames in a row kept close to it
    CounterFn m_counter = nullptr;
    SleepFn m_sleep = nullptr;
};
