/*
 * Checks how a world clock turns elapsed seconds into calendar time, and which side announces a
 * new day. The first test writes a start time, advances it and reads it back, with one case for
 * each calendar boundary. The second runs Update on a host and on a client endpoint, then looks at
 * what the host recorded. Update takes its delta from the shared frame context, so that test sets
 * the delta around the call.
 */
#include <gtest/gtest.h>

#include "core/frame_context.h"
#include "network/connection_records.h"
#include "world/world_fixture.h"
#include "world/world_clock.h"

namespace {

using Multiverse::CWorldClock;
using Multiverse::WorldTime;

TEST(WorldClock, AdvancesTheCalendar)
{
    // The fields run leap flag, minute, hour, weekday, year, fraction of a minute and day of the
    // year, which counts from 0. A delta of 0.4 on a fraction of 0.9 gives 1.3: one minute more,
    // with 0.3 left over.
    const struct {
        const char* name;
        WorldTime start;
        float delta;
        WorldTime expected;
        bool dayBegan;
    } cases[] = {
        {"a second is a minute", {0, 10, 5, 2, 0, 0.9f, 79}, 0.4f, {0, 11, 5, 2, 0, 0.3f, 79}, false},
        {"midnight", {0, 59, 23, 6, 0, 0.5f, 100}, 0.5f, {0, 0, 0, 0, 0, 0.0f, 101}, true},
        {"the last day of a year", {0, 59, 23, 3, 5, 0.0f, 364}, 1.0f, {0, 0, 0, 4, 6, 0.0f, 0}, true},
        {"into a leap year", {0, 59, 23, 0, 3, 0.0f, 364}, 1.0f, {1, 0, 0, 1, 4, 0.0f, 0}, true},
        {"a leap year runs to day 365", {1, 59, 23, 0, 4, 0.0f, 364}, 1.0f, {1, 0, 0, 1, 4, 0.0f, 365}, true},
        {"and ends after it", {1, 59, 23, 0, 4, 0.0f, 365}, 1.0f, {0, 0, 0, 1, 5, 0.0f, 0}, true},
        {"year 0 has 365 days", {0, 59, 23, 0, 0, 0.0f, 364}, 1.0f, {0, 0, 0, 1, 1, 0.0f, 0}, true},
        {"year 100 is not a leap year", {0, 59, 23, 0, 99, 0.0f, 364}, 1.0f, {0, 0, 0, 1, 100, 0.0f, 0}, true},
        {"year 400 is", {0, 59, 23, 0, 399, 0.0f, 364}, 1.0f, {1, 0, 0, 1, 400, 0.0f, 0}, true},
        {"a huge stored fraction wraps the minute", {0, 0, 0, 2, 0, 1.0e30f, 79}, 0.0f, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWorldClock clock;
        clock.Write(c.start);
        EXPECT_EQ(clock.Advance(c.delta), c.dayBegan);
        // For the huge fraction only the returned flag is checked, so its expected time is left
        // empty.
        if (c.start.m_fraction < 1.0e20f) {
            const WorldTime t = clock.Read();
            EXPECT_EQ(t.m_leapYear, c.expected.m_leapYear);
            EXPECT_EQ(t.m_minute, c.expected.m_minute);
            EXPECT_EQ(t.m_hour, c.expected.m_hour);
            EXPECT_EQ(t.m_weekday, c.expected.m_weekday);
            EXPECT_EQ(t.m_year, c.expected.m_year);
            EXPECT_NEAR(t.m_fraction, c.expected.m_fraction, 1e-6f);
            EXPECT_EQ(t.m_dayOfYear, c.expected.m_dayOfYear);
        }
    }
    CWorldClock fresh;
    EXPECT_EQ(fresh.Read(), WorldTime{});
    EXPECT_EQ(fresh.Read().m_dayOfYear, 79);
    EXPECT_EQ(fresh.Read().m_weekday, 2);
}

TEST(WorldClock, OnlyTheHostAnnouncesANewDay)
{
    WorldTest::CRecordingServer server;
    Network::CVoskClient client;
    for (Network::CVoskNetwork* endpoint : {static_cast<Network::CVoskNetwork*>(&server),
                                            static_cast<Network::CVoskNetwork*>(&client)}) {
        CWorldClock clock;
        clock.m_endpoint = endpoint;
        // One minute before midnight on day 10: a delta of 1 takes both clocks to day 11.
        clock.Write(WorldTime{0, 59, 23, 0, 0, 0.0f, 10});
        App::CFrameContext::Get().m_frameClock.m_delta = 1.0f;
        clock.Update();
        // The frame context outlives this test, so the delta is put back to 0 for whatever runs
        // next.
        App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
        EXPECT_EQ(clock.Read().m_dayOfYear, 11);
    }
    EXPECT_EQ(server.Sent(Network::kMsgWorldClock).size(), 1u);
    EXPECT_EQ(server.Sent(Network::kMsgWorldClock).at(0).mode, Network::kSendAll);
}

}  // namespace
