/*
 * Drives RandomTick with fixed draws, so that the cells it visits are known in advance. A test
 * places blocks, calls Live to mark the chunk loaded and copy its border snapshot, points m_random
 * at a function that answers from globals, and ticks. It then reads the cells and the notices the
 * chunk's owner recorded. The same draws serve grass, saplings and spawning, so a value chosen for
 * one of them must not disturb what the test expects of the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_fixture.h"
#include "core/debug_log.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Physics::kStateLive;

// Every draw of the tick answers the same value.
uint64_t g_draw = 0;
uint64_t SameDraw()
{
    return g_draw;
}

// Draws taken in turn from a list, then the list's last.
std::vector<uint64_t> g_draws;
// Has to go back to 0 when g_draws is set, or the new list is not read from its start.
size_t g_next = 0;
uint64_t ListedDraw()
{
    // Past the end the last value repeats: a list of two answers first, second, second and so on.
    // The list must not be empty, since size() - 1 would wrap around.
    return g_draws[std::min(g_next++, g_draws.size() - 1)];
}

struct FakeLost : Physics::IChunkActor {
    Physics::ActorBox GetCollisionBox() const override { return {}; }
    float InfluenceAt(const float*) const override { return 0.0f; }
};

class RandomTickTest : public ChunkTest {
protected:
    static void Live(TestChunk& t)
    {
        t.chunk->m_state = kStateLive;
        t.chunk->CopyBorderSnapshot();
    }
};

TEST_F(RandomTickTest, GrassSpreadsToLitDirtAndDiesUnderCover)
{
    struct Case {
        const char* name;
        uint16_t block;
        uint16_t above;
        std::vector<std::array<int, 3>> grass;  // grass cells around (5, 20, 5)
        uint16_t expected;
    };
    // Grass reaches dirt from a cell one step along x or z, on the same layer or one above or
    // below; (6, 20, 6) is off on both axes and does not count. Water above keeps grass alive, yet
    // stops dirt from turning into grass.
    const Case cases[] = {
        {"grass under stone dies", Grass, Stone, {}, Dirt},
        {"grass under water lives", Grass, Water, {}, Grass},
        {"grass under a sapling lives", Grass, Sapling, {}, Grass},
        {"lit dirt beside grass", Dirt, 0, {{4, 20, 5}}, Grass},
        {"dirt under a sapling beside grass", Dirt, Sapling, {{5, 20, 6}}, Grass},
        {"grass one layer below", Dirt, 0, {{6, 19, 5}}, Grass},
        {"grass one layer above", Dirt, 0, {{5, 21, 4}}, Grass},
        {"only diagonal grass", Dirt, 0, {{6, 20, 6}}, Dirt},
        {"dirt under water", Dirt, Water, {{4, 20, 5}}, Dirt},
        {"dirt under stone", Dirt, Stone, {{4, 20, 5}}, Dirt},
    };
    for (const Case& c : cases) {
        TestChunk t;
        t.Set(5, 20, 5, c.block);
        t.Set(5, 21, 5, c.above, c.above == Water ? 15 : 0x20, kSkyBit);
        for (const auto& g : c.grass) {
            t.Set(g[0], g[1], g[2], Grass);
        }
        Live(t);
        t.chunk->m_encodeNeeded = 0;
        g_draw = static_cast<uint64_t>(Physics::SnapshotIndex(5, 20, 5));
        t.chunk->m_random = SameDraw;
        t.chunk->RandomTick();
        EXPECT_EQ(t.At(5, 20, 5).m_blockId, c.expected) << c.name;
        const bool changed = c.expected != c.block;
        ASSERT_EQ(t.owner.m_blockPlaces.size(), changed ? 1u : 0u) << c.name;
        if (!changed) {
            continue;
        }
        const Physics::BlockPlaceNotice& notice = t.owner.m_blockPlaces[0];
        EXPECT_EQ(notice.m_flags, 2);
        EXPECT_EQ(notice.m_newId, c.expected);
        EXPECT_EQ(notice.m_oldId, c.block);
        EXPECT_EQ(notice.m_data, 0x20);
        EXPECT_FLOAT_EQ(notice.m_position[1], 20.5f);
        EXPECT_EQ(t.At(5, 20, 5).m_flags, kSkyBit) << "the sky bit of the cell above";
        EXPECT_EQ(t.owner.m_solidRequests, 1);
        EXPECT_EQ(t.chunk->m_encodeNeeded.load(), 1);
    }
}

TEST_F(RandomTickTest, OneTickChangesAtMostOneCell)
{
    TestChunk t({2, 0, 0});
    TestChunk negX({1, 0, 0});
    t.chunk->SetNeighbour(Physics::NeighbourNegX, negX.chunk.get());
    t.Set(0, 30, 3, Dirt);
    t.Set(0, 30, 5, Dirt);
    // One grass cell stands beside both dirt cells, so either could turn; the two draws name them
    // in turn.
    t.Set(0, 30, 4, Grass);
    Live(t);
    g_draws = {static_cast<uint64_t>(Physics::SnapshotIndex(0, 30, 3)),
               static_cast<uint64_t>(Physics::SnapshotIndex(0, 30, 5))};
    g_next = 0;
    t.chunk->m_random = ListedDraw;
    t.chunk->RandomTick();
    EXPECT_EQ(t.At(0, 30, 3).m_blockId, Grass);
    EXPECT_EQ(t.At(0, 30, 5).m_blockId, Dirt);
    EXPECT_EQ(negX.owner.m_solidRequests, 1) << "a change at lx 0 wakes the -X neighbour";
}

TEST_F(RandomTickTest, SaplingGrowsIntoATreeAfterItsCountdown)
{
    TestChunk t;
    TestChunk posX({1, 0, 0});
    t.chunk->SetNeighbour(Physics::NeighbourPosX, posX.chunk.get());
    // At x 15 the tree stands on the chunk's edge, so part of its crown falls into the neighbour.
    t.Set(15, 40, 8, Dirt);
    Live(t);
    posX.chunk->m_state = kStateLive;
    const uint16_t sapling = MakeCellIndex(15, 41, 8);
    t.chunk->SetBlock(sapling, Sapling, 0x20);
    g_draw = 2;  // even: every record counts down; small: a six-log trunk
    t.chunk->m_random = SameDraw;
    // The countdown takes four ticks with this draw: three leave the sapling standing and the
    // fourth grows the tree.
    for (int tick = 0; tick < 3; ++tick) {
        t.chunk->RandomTick();
        EXPECT_EQ(t.At(15, 41, 8).m_blockId, Sapling) << "tick " << tick;
    }
    t.chunk->RandomTick();
    EXPECT_FALSE(t.chunk->m_growth.Contains(sapling));
    ASSERT_EQ(t.owner.m_placeGroups.size(), 1u);
    const std::vector<Multiverse::BlockPlaceRecord>& placed = t.owner.m_placeGroups[0];
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0], (Multiverse::BlockPlaceRecord{Dirt, 15, 40, 8}));
    for (int y = 41; y <= 46; ++y) {
        EXPECT_EQ(t.At(15, y, 8).m_blockId, WoodLog) << "the logs stand at once, y " << y;
    }
    EXPECT_EQ(t.At(15, 47, 8).m_blockId, 0);

    // The leaves arrive through the queued group, some of them in the neighbour.
    t.chunk->RunBlockUpdates();
    posX.chunk->RunBlockUpdates();
    int leaves = 0;
    int neighbourLeaves = 0;
    for (const auto& record : placed) {
        if (record.m_blockId != Leaves) {
            continue;
        }
        const bool there = record.m_x >= 16;
        const TestChunk& holder = there ? posX : t;
        EXPECT_EQ(holder.At(record.m_x - (there ? 16 : 0), record.m_y, record.m_z).m_blockId, Leaves);
        ++(there ? neighbourLeaves : leaves);
    }
    // Both counts must be above 0, or the loop would have passed without checking a leaf on each
    // side of the edge.
    EXPECT_GT(leaves, 0);
    EXPECT_GT(neighbourLeaves, 0);
}

TEST_F(RandomTickTest, SaplingsThatCannotGrowStayDue)
{
    struct Case {
        const char* name;
        int layer;
        uint16_t ground;
        int blockAbove;  // layers above the sapling, 0 for none
    };
    // Each case fails for another reason: too close to the top, ground that does not carry a tree,
    // and a block at layer 60 + 7 = 67, which is in the way although six logs would end at 65.
    const Case cases[] = {
        {"at layer 248", 248, Dirt, 0},
        {"on sand", 60, Sand, 0},
        {"a block seven above", 60, Grass, 7},
    };
    for (const Case& c : cases) {
        TestChunk t;
        t.Set(3, c.layer - 1, 3, c.ground);
        if (c.blockAbove != 0) {
            t.Set(3, c.layer + c.blockAbove, 3, Stone);
        }
        Live(t);
        const uint16_t cell = MakeCellIndex(3, c.layer, 3);
        t.chunk->SetBlock(cell, Sapling, 0x20);
        g_draw = 2;
        t.chunk->m_random = SameDraw;
        // Six ticks outlast the four that growing takes, so the countdown is over in each case.
        for (int tick = 0; tick < 6; ++tick) {
            t.chunk->RandomTick();
        }
        EXPECT_EQ(t.At(3, c.layer, 3).m_blockId, Sapling) << c.name;
        EXPECT_TRUE(t.owner.m_placeGroups.empty()) << c.name;
        uint8_t steps = 0;
        EXPECT_TRUE(t.chunk->m_growth.Visit(cell, [&](Multiverse::BlockGrowthData& g) { steps = g.m_stepsLeft; }));
        // The count rests at 1 rather than 0, so the sapling stays due and can be tried again.
        EXPECT_EQ(steps, 1) << c.name;
    }
}

TEST_F(RandomTickTest, CreaturesSpawnOnlyNearTheGroundAndAwayFromSources)
{
    std::vector<std::u16string> lines;
    // The sink holds a reference to lines, so it has to be cleared before the test returns.
    SetDebugLogSink([&](const std::u16string& line) { lines.push_back(line); });
    FakeLost lost;
    struct Case {
        const char* name;
        bool spawning;  // the test aid that keeps creatures out leaves it on
        int groundBelow;  // the first block this many cells below the spawn cell (0: none)
        bool solidJustBelow;
        uint16_t source;
        int sourceX;  // in the +X neighbour when 16 or more
        bool occupied;
        bool tried;
        bool spawned;
    };
    // Ground is looked for up to three cells below, so 3 spawns and 4 is not even tried. Sources
    // are measured from x 5: a beacon at 13 is 8 away and stops the creature, at 14 it does not; a
    // terminal reaches to 12, so 17 stops it and 18 does not.
    const Case cases[] = {
        {"ground two below", true, 2, false, 0, 0, false, true, true},
        {"ground three below, solid just below", true, 3, true, 0, 0, false, true, true},
        {"ground four below", true, 4, false, 0, 0, false, false, false},
        {"a chunk with a creature", true, 2, false, 0, 0, true, false, false},
        {"beacon 8 away", true, 2, false, Beacon, 13, false, true, false},
        {"beacon 9 away", true, 2, false, Beacon, 14, false, true, true},
        {"terminal 12 away in the neighbour", true, 2, false, Terminal, 17, false, true, false},
        {"terminal 13 away in the neighbour", true, 2, false, Terminal, 18, false, true, true},
        {"spawning turned off", false, 2, false, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        lines.clear();
        TestChunk t;
        TestChunk posX({1, 0, 0});
        t.chunk->SetNeighbour(Physics::NeighbourPosX, posX.chunk.get());
        const int ly = 50;
        t.Set(5, ly - c.groundBelow, 5, Stone);
        if (c.solidJustBelow) {
            t.Set(5, ly - 1, 5, Stone);
        }
        if (c.source != 0) {
            TestChunk& holder = c.sourceX >= 16 ? posX : t;
            holder.chunk->SetBlock(MakeCellIndex(c.sourceX % 16, ly, 5), c.source, 0x20);
        }
        if (c.occupied) {
            t.chunk->m_losts.Insert(77, &lost);
        }
        Live(t);
        // The owner hands back this creature under id 12 when asked to spawn, so finding 12 in
        // m_losts means the spawn went through.
        t.owner.m_spawned = &lost;
        t.owner.m_spawnedId = 12;
        // Adding a multiple of 65536 leaves the low 16 bits, and with them the cell, as they were.
        g_draw = MakeCellIndex(5, ly, 5) + 65536ull * 7;  // also no grass or dirt anywhere to change
        t.chunk->m_random = SameDraw;
        Physics::kLostSpawning = c.spawning;
        t.chunk->RandomTick();
        // The flag is shared by the whole process, so it goes back to true right after the tick.
        Physics::kLostSpawning = true;
        // The owner is asked even when a source then stops the creature, so a vetoed spawn leaves
        // its point here too.
        EXPECT_EQ(t.owner.m_spawnPoints.size(), c.tried ? 1u : 0u) << c.name;
        EXPECT_EQ(t.chunk->m_losts.Contains(12), c.spawned) << c.name;
        if (c.tried) {
            EXPECT_FLOAT_EQ(t.owner.m_spawnPoints[0][1], 50.5f);
        }
        const bool vetoed = c.tried && !c.spawned;
        const bool logged = std::find(lines.begin(), lines.end(),
                                      u"Lost was prevented from spawning inside of a source's radius") != lines.end();
        EXPECT_EQ(logged, vetoed) << c.name;
    }
    SetDebugLogSink({});
}

}  // namespace
