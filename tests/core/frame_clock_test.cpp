/*
 * Checks how the frame clock turns counter readings into frame steps, a mean, a frame rate cap and
 * a frames per second count. The tests replace the time source with a counter they move
 * themselves; Frame advances it and calls Tick, so results do not depend on real time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_clock.h"

namespace {

// A counter that only moves when the test moves it, in nanoseconds.
int64_t g_counter = 0;
std::vector<double> g_sleeps;

int64_t FakeCounter()
{
    return g_counter;
}

void FakeSleep(double seconds)
{
    g_sleeps.push_back(seconds);
    // The sleep moves the counter as well, so the clock sees the slept time as part of the frame.
    g_counter += static_cast<int64_t>(seconds * 1e9);
}

class FrameClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_counter = 0;
        g_sleeps.clear();
        m_clock.SetTimeSource(FakeCounter, FakeSleep);
        m_clock.Init();
    }

    void Frame(double seconds)
    {
        g_counter += static_cast<int64_t>(seconds * 1e9);
        m_clock.Tick();
    }

    CFrameClock m_clock;
};

TEST_F(FrameClockTest, AStallIsNotAcceptedButCountsTowardFramesPerSecond)
{
    for (int i = 0; i < 5; ++i) {
        Frame(0.016);
    }
    const float time = m_clock.m_time;
    // The stall leaves step, time and history alone but still adds to the second: 5 * 0.016 + 0.5
    // = 0.58.
    Frame(0.5);
    EXPECT_NEAR(m_clock.m_delta, 0.016f, 1e-6f);
    EXPECT_FLOAT_EQ(m_clock.m_time, time);
    EXPECT_EQ(m_clock.m_historyCount, 5u);
    EXPECT_NEAR(m_clock.m_secondAccumulator, 0.58f, 1e-4f);
    Frame(0.016);
    EXPECT_EQ(m_clock.m_historyCount, 6u);
}

TEST_F(FrameClockTest, AcceptanceTable)
{
    struct Case {
        const char* what;
        std::vector<double> frames;
        float delta;
        uint32_t history;
    };
    // A jump is taken only once the slow pace has lasted: after 0.016, the frames 0.4 and 0.41 are
    // refused and the next 0.4 is accepted, giving a history of 2.
    const Case cases[] = {
        {"first frame close to zero is accepted", {0.016}, 0.016f, 1},
        {"slow start-up leaves the first frame's step at 0", {0.5, 0.016}, 0.016f, 1},
        {"one-off stall keeps the old step", {0.016, 0.016, 0.4, 0.016}, 0.016f, 3},
        {"two stalls in a row are still stalls", {0.016, 0.4, 0.41}, 0.016f, 1},
        {"a steady slow pace is taken on its third frame", {0.016, 0.4, 0.41, 0.4}, 0.4f, 2},
        {"a machine slower than a third of a second still moves time", {0.5, 0.5, 0.5, 0.5}, 0.5f, 2},
        {"changes below the window are taken at once", {0.016, 0.3}, 0.3f, 2},
    };
    for (const Case& c : cases) {
        // The cases share one clock, so it is set up afresh or the history of the previous case
        // would count.
        SetUp();
        for (double seconds : c.frames) {
            Frame(seconds);
        }
        EXPECT_NEAR(m_clock.m_delta, c.delta, 1e-5f) << c.what;
        EXPECT_EQ(m_clock.m_historyCount, c.history) << c.what;
    }
}

TEST_F(FrameClockTest, TheMeanUsesOnlyTheFilledHistory)
{
    Frame(0.010);
    Frame(0.020);
    Frame(0.030);
    EXPECT_NEAR(m_clock.m_meanDelta, 0.020f, 1e-6f);
    // Twenty more frames fill the history and push out the 0.020 and 0.030 steps, so the mean is
    // exactly the new pace.
    for (int i = 0; i < 20; ++i) {
        Frame(0.010);
    }
    EXPECT_EQ(m_clock.m_historyCount, CFrameClock::kHistorySize);
    EXPECT_NEAR(m_clock.m_meanDelta, 0.010f, 1e-6f);
}

TEST_F(FrameClockTest, TheCapSleepsTheRestOfTheFrameAndTheSleepCounts)
{
    m_clock.m_targetRate = 60.0f;
    Frame(0.010);
    ASSERT_EQ(g_sleeps.size(), 1u);
    EXPECT_NEAR(g_sleeps[0], 1.0 / 60.0 - 0.010, 1e-6);
    EXPECT_NEAR(m_clock.m_delta, 1.0f / 60.0f, 1e-5f);

    // A target rate of 0 turns the cap off, so no second sleep is recorded.
    m_clock.m_targetRate = 0.0f;
    Frame(0.010);
    EXPECT_EQ(g_sleeps.size(), 1u);
}

TEST_F(FrameClockTest, FramesPerSecondIsTheCountOfTheLastFullSecond)
{
    // 4 * 0.3 = 1.2 passes one second on the fourth frame, which publishes 4 and restarts the
    // count.
    for (int i = 0; i < 4; ++i) {
        Frame(0.3);
    }
    EXPECT_EQ(m_clock.m_framesPerSecond, 4u);
    EXPECT_EQ(m_clock.m_frameCount, 0u);
}

}  // namespace
