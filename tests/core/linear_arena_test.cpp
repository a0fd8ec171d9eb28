/*
 * Exercises an arena that serves memory from both ends of one block: m_rise climbs from m_start
 * while m_fall drops from m_end. The tests read these pointers directly to check alignment, the
 * giving back of scratch memory, and the fatal exit when the two ends would cross.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/fatal_exit.h"
#include "core/linear_arena.h"

namespace {

TEST(LinearArena, RisingAllocationsAlignUpAndAlignedPointersStay)
{
    CLinearArena arena;
    arena.Create(4096);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(arena.m_rise) % 16, 0u);
    arena.Allocate(1, 1);  // rise is now one past a multiple of 4
    // The rise stands at m_start + 1 and alignment 4 lifts it to m_start + 4, skipping three
    // bytes; the next 8-byte block then needs no padding.
    auto* aligned = static_cast<unsigned char*>(arena.Allocate(8, 4));
    EXPECT_EQ(aligned, arena.m_start + 4);
    auto* next = static_cast<unsigned char*>(arena.Allocate(8, 4));
    EXPECT_EQ(next, aligned + 8);
    auto* material = static_cast<unsigned char*>(arena.Allocate(32, 16));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(material) % 16, 0u);
}

TEST(LinearArena, FallingScratchIsGivenBackWhenTheScopeEnds)
{
    CLinearArena arena;
    arena.Create(4096);
    unsigned char* const top = arena.m_fall;
    {
        CArenaScratch scratch(arena);
        auto* wide = static_cast<unsigned char*>(scratch.Allocate(256, 2));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 2, 0u);
        EXPECT_LE(wide + 256, top + 1);
    }
    EXPECT_EQ(arena.m_fall, top);
    arena.AllocateTop(100, 1);
    arena.ResetTop();
    EXPECT_EQ(arena.m_fall, arena.m_end);
    arena.Allocate(10, 4);
    arena.Reset();
    EXPECT_EQ(arena.m_rise, arena.m_start);
}

TEST(LinearArenaDeathTest, WhenTheEndsMeetTheProcessEndsThroughTheFatalPath)
{
    const auto exhaust = [] {
        CLinearArena arena;
        arena.Create(1024);
        arena.AllocateTop(600, 1);
        // 600 bytes from the top and 600 from the bottom make 1200, more than the 1024 created, so
        // this second call has to end the process.
        arena.Allocate(600, 4);
    };
    EXPECT_EXIT(exhaust(), testing::ExitedWithCode(App::FatalExitStatus(App::kFatalInternal)),
                "fatal error 0xFFFFFFFF");
}

}  // namespace
