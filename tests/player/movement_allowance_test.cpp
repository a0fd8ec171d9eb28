#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/movement_allowance.h"

namespace {

using Actors::CMovementAllowance;

struct Record {
    double m_time = 0.0;
    Math::Vector3 m_step;
};

// Records of one step, one every interval from the start time on.
void Steady(std::vector<Record>& records, double start, double interval, int count, const Math::Vector3& step)
{
    for (int i = 0; i < count; ++i) {
        records.push_back({start + interval * i, step});
    }
}

struct Case {
    std::string m_what;
    std::vector<Record> m_records;
    Math::Vector3 m_expected;  // the sum the allowance lets through
};

std::vector<Case> Cases()
{
    constexpr float kRun = CMovementAllowance::kLevelSpeed * 0.1f;  // a running client's record every 0.1 s
    std::vector<Case> cases;
    Case running{"running for a minute passes whole", {}, {}};
    Steady(running.m_records, 0.0, 0.1, 600, {kRun, 0.0f, 0.0f});
    running.m_expected = {600 * kRun, 0.0f, 0.0f};
    cases.push_back(running);

    Case falling{"a long fall at top speed while running passes whole", {}, {}};
    Steady(falling.m_records, 0.0, 0.1, 600, {0.6f * kRun, -2.5f, 0.8f * kRun});
    falling.m_expected = {600 * 0.6f * kRun, -1500.0f, 600 * 0.8f * kRun};
    cases.push_back(falling);

    // Ten seconds of running, then a stall: the records of 1.5 s arrive together with the next one.
    Case stall{"a stall's records arriving together pass whole", {}, {}};
    Steady(stall.m_records, 0.0, 0.1, 100, {kRun, 0.0f, 0.0f});
    Steady(stall.m_records, 11.5, 0.0, 16, {kRun, 0.0f, 0.0f});
    Steady(stall.m_records, 11.6, 0.1, 50, {kRun, 0.0f, 0.0f});
    stall.m_expected = {166 * kRun, 0.0f, 0.0f};
    cases.push_back(stall);

    // 50 units a second in the air: the first two seconds' worth at once, then running speed.
    Case fast{"a steady 50 units a second is cut to running speed", {}, {}};
    Steady(fast.m_records, 0.0, 0.1, 100, {0.0f, 0.0f, 5.0f});
    fast.m_expected = {0.0f, 0.0f, CMovementAllowance::kLevelSpeed * (2.0f + 9.9f)};
    cases.push_back(fast);

    Case flood{"a hundred records at one instant pass two seconds' worth each way", {}, {}};
    Steady(flood.m_records, 5.0, 0.0, 100, {6.0f, 0.0f, 0.0f});
    Steady(flood.m_records, 5.0, 0.0, 100, {0.0f, 6.0f, 0.0f});
    Steady(flood.m_records, 5.0, 0.0, 100, {0.0f, -6.0f, 0.0f});
    const float rise = CMovementAllowance::kRiseSpeed * 2.0f;
    const float fall = CMovementAllowance::kFallSpeed * 2.0f;
    flood.m_expected = {CMovementAllowance::kLevelSpeed * 2.0f, rise - fall, 0.0f};
    cases.push_back(flood);
    return cases;
}

TEST(MovementAllowance, HonestMotionPassesWholeAndFasterMotionIsCutToTheRules)
{
    for (const Case& c : Cases()) {
        CMovementAllowance allowance;
        Math::Vector3 sum;
        for (const Record& record : c.m_records) {
            const Math::Vector3 passed = allowance.Take(record.m_step, record.m_time);
            sum = {sum.x + passed.x, sum.y + passed.y, sum.z + passed.z};
        }
        EXPECT_NEAR(sum.x, c.m_expected.x, 0.01f) << c.m_what;
        EXPECT_NEAR(sum.y, c.m_expected.y, 0.01f) << c.m_what;
        EXPECT_NEAR(sum.z, c.m_expected.z, 0.01f) << c.m_what;
    }
}

TEST(MovementAllowance, ALevelStepIsShortenedAlongItsOwnDirection)
{
    CMovementAllowance allowance;
    const Math::Vector3 passed = allowance.Take({30.0f, 0.0f, 40.0f}, 0.0);
    const float level = CMovementAllowance::kLevelSpeed * 2.0f;
    EXPECT_NEAR(passed.x, 0.6f * level, 1e-4f);
    EXPECT_NEAR(passed.z, 0.8f * level, 1e-4f);
    // Nothing is left for now; the next second gives a second's worth.
    EXPECT_FLOAT_EQ(allowance.Take({1.0f, 0.0f, 0.0f}, 0.0).x, 0.0f);
    EXPECT_NEAR(allowance.Take({10.0f, 0.0f, 0.0f}, 1.0).x, CMovementAllowance::kLevelSpeed, 1e-4f);
}

}  // namespace
