/*
 * Checks the random generators by setting their public state to small values and comparing one
 * step with a result worked out by hand. Further tests look at the shape of the seeds and at
 * whether threads get sequences of their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/random.h"

namespace {

TEST(Random, XorShiftStepsFollowTheirShifts)
{
    Math::CXorShift64 x64;
    x64.m_state = 1;
    // 1 ^ 1<<13 = 0x2001; ^ >>7 = 0x2001 ^ 0x40 = 0x2041; ^ <<17 = 0x2041 ^ 0x40820000
    EXPECT_EQ(x64.Next(), 0x40822041ull);

    Math::CXorShift32 x32;
    x32.m_state = 1;
    // 1 ^ 1<<13 = 0x2001; ^ >>17 = 0x2001; ^ <<5 = 0x2001 ^ 0x40020 = 0x42021
    EXPECT_EQ(x32.Next(), 0x42021u);

    Math::CXorShift1024Star star;
    for (uint64_t& word : star.m_state) {
        word = 0;
    }
    star.m_state[0] = 1;
    // s0 = 1, s1 = 0 -> s[1] = 0 ^ 1 ^ 0 ^ (1 >> 30) = 1
    EXPECT_EQ(star.Next(), Math::CXorShift1024Star::kMultiplier);
    EXPECT_EQ(star.m_index, 1);
}

TEST(Random, SeedsAreBuiltFromFifteenBitDraws)
{
    for (uint64_t seed = 0; seed < 64; ++seed) {
        Math::CSeedSource source(seed);
        Math::CXorShift64 generator;
        generator.Seed(source);
        // The mask covers the top bit of each 16-bit group, which stays clear when every group
        // comes from a 15-bit draw.
        EXPECT_EQ(generator.m_state & 0x8000800080008000ull, 0u);
        // Zero must not occur: shifts and XORs turn a zero state into zero again, so the generator
        // would be stuck.
        EXPECT_NE(generator.m_state, 0u);
    }
}

TEST(Random, ThreadsStartedTogetherDrawDifferentSequences)
{
    constexpr int kThreads = 8;
    uint64_t firsts[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own element, and the array is read after the joins, so no
        // lock is needed.
        threads.emplace_back([&firsts, t] { firsts[t] = Math::RandomU64() ^ Math::RandomU64Star(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::set<uint64_t>(std::begin(firsts), std::end(firsts)).size(), static_cast<size_t>(kThreads));
}

}  // namespace
