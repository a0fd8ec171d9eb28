/*
 * Checks which log calls reach the sink and how their text arrives there. The fixture installs a
 * sink that collects finished lines and removes it after each test, since it captures the fixture.
 * A test then logs and compares the collected UTF-16 lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/debug_log.h"

namespace {

class DebugLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetDebugLogSink([this](const std::u16string& line) { m_lines.push_back(line); });
    }
    void TearDown() override { SetDebugLogSink(nullptr); }

    std::vector<std::u16string> m_lines;
};

TEST_F(DebugLogTest, LevelsAndChannelsOutsideTheirRangesLogNothing)
{
    // Level 8, channel 0x800 and level -1 are each paired with an otherwise accepted value, so one
    // bad argument is enough to drop a line.
    DebugLog(8, 0, "level");
    DebugLog(1, 0x800, "channel");
    DebugLog(-1, 0, "negative");
    EXPECT_TRUE(m_lines.empty());
    DebugLog(kLogInfo, kLogChannelCreatures, "Connected: %u", 3u);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], u"Connected: 3");
}

TEST_F(DebugLogTest, TextsOf1024CharactersOrMoreAreLoggedEmpty)
{
    const std::string fits(1023, 'x');
    const std::string overflows(1024, 'x');
    DebugLog(kLogInfo, 0, "%s", fits.c_str());
    DebugLog(kLogInfo, 0, "%s", overflows.c_str());
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[0].size(), 1023u);
    EXPECT_TRUE(m_lines[1].empty());
}

TEST_F(DebugLogTest, HighBytesWidenWithSignExtension)
{
    // As a signed char, 0xE9 is -23, which widens to 0xFFE9 and not to 0x00E9.
    DebugLog(kLogInfo, 0, "caf\xE9");
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], std::u16string(u"caf\uFFE9"));
}

TEST_F(DebugLogTest, ConcurrentCallersNeverMixTheirLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                DebugLog(kLogInfo, 0, "thread %d line %d end", t, i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads with 200 lines each. The sink appends without a lock of its own, so the test
    // relies on DebugLog calling it from one thread at a time.
    ASSERT_EQ(m_lines.size(), 800u);
    for (const std::u16string& line : m_lines) {
        EXPECT_EQ(line.rfind(u"thread ", 0), 0u);
        EXPECT_EQ(line.substr(line.size() - 4), u" end");
    }
}

}  // namespace
