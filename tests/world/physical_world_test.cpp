/*
 * Checks how world coordinates turn into blocks, chunk keys and cells, then how CPhysicalWorld
 * edits, picks and collides over two neighbouring chunks. The fixture registers both chunks as
 * live and lays a stone floor, so a test adds just the blocks it is about. SetBlock answers
 * whether a change was accepted; the changed cells are read after the chunk has run its queued
 * updates or applied its pending changes. The ray, capsule and box queries hand back their results
 * through reference arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chunk_fixture.h"
#include "core/fatal_exit.h"
#include "physics/collider.h"
#include "physics/vector_ops.h"
#include "world/physical_world.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Physics::BlockRef;
using Physics::CPhysicalWorld;
using Physics::Vec;

struct CoordinateCase {
    float c;
    bool valid;
    int32_t block;
};

// Floor on every axis: the old rule put negative whole numbers one cell too low.
TEST(BlockCoordinate, IsTheFloor)
{
    // -2.5 goes down to -3 while -3.0 stays at -3. NaN, infinity and 3e9, which is beyond the
    // int32_t maximum of 2147483647, give no block.
    const CoordinateCase cases[] = {
        {0.0f, true, 0},       {0.99f, true, 0},        {-0.5f, true, -1},   {-3.0f, true, -3},
        {-2.5f, true, -3},     {-16.0f, true, -16},     {255.9f, true, 255}, {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::infinity(), false, 0}, {3e9f, false, 0},
    };
    for (const CoordinateCase& c : cases) {
        // No case expects 12345, so a coordinate that is accepted without out being written fails.
        int32_t out = 12345;
        EXPECT_EQ(Physics::BlockCoordinate(c.c, out), c.valid) << c.c;
        if (c.valid) {
            EXPECT_EQ(out, c.block) << c.c;
        }
    }
}

TEST(BlockCoordinate, ChunkKeysAndCells)
{
    struct Case {
        float x, y, z;
        bool valid;
        int32_t keyX;
        int32_t keyZ;
    };
    // A chunk is 16 blocks wide: x -16.0 is block -16 in chunk -1, but -16.5 is block -17 in chunk
    // -2. Layers run from 0 to 255, so y 255.9 is valid while 256.0 and -0.5 are not.
    const Case cases[] = {
        {-16.0f, 5.0f, 0.0f, true, -1, 0}, {-15.5f, 5.0f, 0.0f, true, -1, 0}, {-16.5f, 5.0f, 0.0f, true, -2, 0},
        {15.9f, 255.9f, -0.1f, true, 0, -1}, {0.0f, 256.0f, 0.0f, false, 0, 0}, {0.0f, -0.5f, 0.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        const Physics::BlockPosition p = Physics::ToBlockPosition(c.x, c.y, c.z);
        EXPECT_EQ(p.valid, c.valid) << c.x << "," << c.y;
        if (c.valid) {
            EXPECT_EQ(p.key.x, c.keyX);
            EXPECT_EQ(p.key.z, c.keyZ);
        }
    }
    const Physics::BlockPosition top = Physics::ToBlockPosition(-1.0f, 255.9f, 3.0f);
    // Block -1 lies in chunk -1, whose first block is -16, so its cell x is -1 + 16 = 15.
    EXPECT_EQ(top.cell, MakeCellIndex(15, 255, 3));
}

class PhysicalWorldTest : public ChunkTest {
protected:
    void SetUp() override
    {
        ChunkTest::SetUp();
        for (TestChunk* t : {&m_here, &m_west}) {
            t->chunk->m_state = Physics::kStateLive;
            m_world.Register(t->chunk->m_key, t->chunk.get());
        }
        // A stone floor at y = 10 across both chunks.
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                m_here.Set(x, 10, z, Stone);
                m_west.Set(x, 10, z, Stone);
            }
        }
    }
    static BlockRef Record(uint16_t id, float x, float y, float z, uint8_t data = 0x20)
    {
        BlockRef r;
        r.m_blockId = id;
        r.m_data = data;
        r.m_position[0] = x;
        r.m_position[1] = y;
        r.m_position[2] = z;
        return r;
    }

    CPhysicalWorld m_world;
    TestChunk m_here{{0, 0, 0}};
    // Key -1 holds blocks x -16 to -1, so the two chunks meet at x = 0.
    TestChunk m_west{{-1, 0, 0}};
};

TEST_F(PhysicalWorldTest, CheckedPlacementRules)
{
    m_here.Set(3, 11, 3, Water, 15);
    m_here.Set(4, 11, 3, Bedrock);
    m_here.owner.m_pawns.push_back({{6.5f, 11.9f, 6.5f}, {0.3f, 0.9f, 0.3f}});
    struct Case {
        const char* name;
        BlockRef record;
        bool check;
        bool accepted;
    };
    // The cases share one world and run in order: bedrock must survive the checked break for the
    // unchecked one to mean anything. The check covers occupied cells, pawns and bedrock; the
    // height limit and the need for a registered chunk hold without it.
    const Case cases[] = {
        {"stone into air", Record(Stone, 2.5f, 11.5f, 2.5f), true, true},
        {"stone into water", Record(Stone, 3.5f, 11.5f, 3.5f), true, true},
        {"stone into stone", Record(Stone, 2.5f, 10.5f, 2.5f), true, false},
        {"stone into a pawn", Record(Stone, 6.5f, 11.5f, 6.5f), true, false},
        {"water into a pawn", Record(Water, 6.5f, 11.5f, 6.5f), true, true},
        {"breaking bedrock, checked", Record(0, 4.5f, 11.5f, 3.5f), true, false},
        {"breaking bedrock, unchecked", Record(0, 4.5f, 11.5f, 3.5f), false, true},
        {"negative whole coordinate", Record(Stone, -3.0f, 11.0f, 0.0f), true, true},
        {"above the world", Record(Stone, 1.0f, 256.0f, 1.0f), false, false},
        {"chunk not registered", Record(Stone, 40.0f, 11.0f, 1.0f), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_world.SetBlock(1, c.record, c.check), c.accepted) << c.name;
    }
    // -3.0 is block -3: cell 13 of the western chunk.
    m_west.chunk->RunBlockUpdates();
    EXPECT_EQ(m_west.At(13, 11, 0).m_blockId, Stone);
    // Cell 12 is block -4, where a floor that is one too low would have put the stone.
    EXPECT_EQ(m_west.At(12, 11, 0).m_blockId, 0);
}

TEST_F(PhysicalWorldTest, ChangesForAnUnloadedChunkWaitOnAClient)
{
    m_here.chunk->m_state = Physics::kStateNotLoaded;
    // Both calls return false, yet they differ: the checked Sand is dropped, while the unchecked
    // Dirt is kept until ApplyPendingChanges writes it.
    EXPECT_FALSE(m_world.SetBlock(1, Record(Sand, 1.5f, 20.5f, 1.5f), true));
    EXPECT_FALSE(m_world.SetBlock(1, Record(Dirt, 1.5f, 20.5f, 1.5f), false));
    EXPECT_EQ(m_here.chunk->m_blockUpdates.Count(), 0u);
    m_here.chunk->ApplyPendingChanges();
    EXPECT_EQ(m_here.At(1, 20, 1).m_blockId, Dirt);
}

TEST_F(PhysicalWorldTest, GroupBreakStartsForLogsAndLeavesOnTheHost)
{
    m_here.Set(5, 11, 5, WoodLog);
    m_here.Set(5, 12, 5, Leaves);
    EXPECT_TRUE(m_world.SetBlock(1, Record(0, 5.5f, 11.5f, 5.5f), true));
    EXPECT_EQ(m_here.owner.m_breakGroups.size(), 1u);
    // Off the host the break is still accepted, but it starts no second group, so the count stays
    // at 1.
    m_here.owner.m_host = false;
    EXPECT_TRUE(m_world.SetBlock(1, Record(0, 5.5f, 11.5f, 5.5f), false));
    EXPECT_EQ(m_here.owner.m_breakGroups.size(), 1u);
}

TEST_F(PhysicalWorldTest, GetBlock)
{
    m_here.Set(2, 11, 2, StepsStone, 0x31);
    BlockRef out;
    const float position[3] = {2.5f, 11.2f, 2.9f};
    ASSERT_TRUE(m_world.GetBlock(position, out, true));
    EXPECT_EQ(out.m_blockId, StepsStone);
    EXPECT_EQ(out.m_data, 0x31);
    // The position handed back is the one asked for, 11.2, not the block's centre at 11.5.
    EXPECT_FLOAT_EQ(out.m_position[1], 11.2f);
    m_here.Set(2, 11, 2, Bedrock);
    EXPECT_FALSE(m_world.GetBlock(position, out, true));
    EXPECT_TRUE(m_world.GetBlock(position, out, false));
    const float above[3] = {2.5f, 256.0f, 2.5f};
    EXPECT_FALSE(m_world.GetBlock(above, out, false));
}

TEST_F(PhysicalWorldTest, RayCastPicksTheNearestBlockAcrossAChunkEdge)
{
    m_west.Set(15, 11, 0, Stone);  // block (-1, 11, 0)
    BlockRef out;
    Math::Vector4 faceCentre{};
    Math::Vector4 faceSize{};
    // From the east, looking west along y = 11.5: the block at x = -1 is met first.
    ASSERT_TRUE(m_world.RayCast(Vec(2.5f, 11.5f, 0.5f), Vec(-1, 0, 0), 6.0f, out, faceCentre, faceSize));
    // The ray enters block -1 through its east side after 2.5 blocks: the result holds the block's
    // centre, -0.5, and faceCentre lies on the side that was hit, x = 0.
    EXPECT_EQ(out.m_blockId, Stone);
    EXPECT_FLOAT_EQ(out.m_position[0], -0.5f);
    EXPECT_FLOAT_EQ(faceCentre.x, 0.0f);
    // Straight down onto the floor of the western chunk.
    ASSERT_TRUE(m_world.RayCast(Vec(-3.5f, 14.0f, 0.5f), Vec(0, -1, 0), 6.0f, out, faceCentre, faceSize));
    EXPECT_FLOAT_EQ(out.m_position[0], -3.5f);
    EXPECT_FLOAT_EQ(out.m_position[1], 10.5f);
    // Out of reach, and a ray starting inside a block never picks that block.
    EXPECT_FALSE(m_world.RayCast(Vec(-3.5f, 18.0f, 0.5f), Vec(0, -1, 0), 6.0f, out, faceCentre, faceSize));
    EXPECT_FALSE(m_world.RayCast(Vec(-3.5f, 10.5f, 0.5f), Vec(0, 1, 0), 6.0f, out, faceCentre, faceSize));
}

TEST_F(PhysicalWorldTest, CapsuleLandsOnStepsAndSetsTheStepFlagOnlyWhenUpright)
{
    for (uint8_t data : {uint8_t{0x20}, uint8_t{0x30}}) {
        m_here.Set(5, 11, 5, StepsStone, data);
        Physics::CSweptCapsule capsule;
        Math::Vector4 contact{};
        Math::Vector4 slide{};
        Math::Vector4 normal{};
        float earliest = 1.0f;
        uint8_t step = 0;
        float depth = 0.0f;
        const bool hit = m_world.CollideCapsule(capsule, Vec(5.5f, 13.0f, 5.5f), Vec(0, -1.0f, 0), 1.8f, 0.3f, 4,
                                                contact, slide, normal, earliest, step, depth);
        EXPECT_TRUE(hit);
        // The capsule hits the steps with either data value, but only 0x20 is upright and sets the
        // flag.
        EXPECT_EQ(step, data == 0x20 ? 1 : 0) << std::hex << int(data);
    }
}

TEST_F(PhysicalWorldTest, CapsuleWiderThanItsHalfHeightEndsTheProcess)
{
    Physics::CSweptCapsule capsule;
    Math::Vector4 a{};
    Math::Vector4 b{};
    Math::Vector4 c{};
    float earliest = 1.0f;
    uint8_t step = 0;
    float depth = 0.0f;
    // EXPECT_EXIT runs the call in a child process, so the test goes on afterwards. A radius of
    // 0.6 is more than half the height of 1.0; the next call shows that exactly half, 0.5, is
    // allowed.
    EXPECT_EXIT(m_world.CollideCapsule(capsule, Vec(1, 20, 1), Vec(0, -1, 0), 1.0f, 0.6f, 4, a, b, c, earliest, step,
                                       depth),
                testing::ExitedWithCode(App::FatalExitStatus(App::kFatalInternal)), "fatal error");
    EXPECT_FALSE(m_world.CollideCapsule(capsule, Vec(1, 20, 1), Vec(0, -1, 0), 1.0f, 0.5f, 4, a, b, c, earliest,
                                        step, depth));
}

// Water is measured where the box stands: a box whose volume reaches into the water reports a hit.
TEST_F(PhysicalWorldTest, BoxInWaterHits)
{
    m_here.Set(8, 11, 8, Water, 15);
    Math::Vector4 normal{};
    float t = 1.0f;
    EXPECT_TRUE(m_world.CollideBox(Vec(8.5f, 12.1f, 8.5f), Vec(0, -0.1f, 0), Vec(0.2f, 0.2f, 0.2f), 4, normal, t));
    // t is passed by reference and the first call may have changed it, so it goes back to 1, the
    // full motion.
    t = 1.0f;
    EXPECT_FALSE(m_world.CollideBox(Vec(8.5f, 14.6f, 8.5f), Vec(0, 0.5f, 0), Vec(0.2f, 0.2f, 0.2f), 4, normal, t));
}

TEST_F(PhysicalWorldTest, ZeroMotionInsideABlockGathersItAtTimeZero)
{
    std::vector<BlockRef> entries;
    m_world.GatherBlocks({3, 11, 3}, 2, Vec(3.5f, 10.5f, 3.5f), Vec(0, 0, 0), Vec(0.1f, 0.1f, 0.1f), true, true,
                         false, 1.0f, entries);
    // The list may hold other blocks too; without the flag, a list that lacks this one would pass
    // unnoticed.
    bool found = false;
    for (const BlockRef& e : entries) {
        if (e.m_position[0] == 3.5f && e.m_position[1] == 10.5f && e.m_position[2] == 3.5f) {
            found = true;
            EXPECT_EQ(e.m_time, 0.0f);
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
