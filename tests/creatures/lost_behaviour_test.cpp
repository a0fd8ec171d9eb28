#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "creature_fixture.h"
#include "creatures/lost_motion_fly.h"
#include "creatures/lost_perception.h"
#include "physics/vector_ops.h"

namespace {

using namespace CreatureTest;
using Actors::CLostLife;
using Actors::CLostMotionFly;
using Actors::CLostPerception;

float Distance(const Math::Vector4& a, const Math::Vector4& b) { return Physics::Length(Physics::operator-(a, b)); }

class LostBehaviour : public CreatureTestBase {};

TEST_F(LostBehaviour, AWanderTargetLiesTenUnitsAwayMostlyLevel)
{
    struct Case {
        double r1, r2, r3;
        Math::Vector4 direction;  // before normalisation: (2 r3 - 1, (2 r2 - 1) / 4, 2 r1 - 1)
    };
    const Case cases[] = {
        {0.75, 0.5, 0.25, {-0.5f, 0.0f, 0.5f, 0.0f}},
        {0.5, 0.75, 1.0 - 1.0 / 1024, {1.0f - 1.0f / 512, 0.125f, 0.0f, 0.0f}},
        {0.0, 0.0, 0.5, {0.0f, -0.25f, -1.0f, 0.0f}},
    };
    CGameObject body;
    body.m_transform.m_worldPosition = {3.0f, 40.0f, -2.0f, 1.0f};
    CLostLife life(nullptr, 60.0f);
    CLostPerception perception(nullptr, &body);
    CLostMotionFly motion(nullptr, &body, &life, &perception);
    motion.m_random = &NextDraw;
    for (const Case& c : cases) {
        SetDraws({c.r1, c.r2, c.r3});
        motion.PickTarget();
        const float length = Physics::Length(c.direction);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(motion.m_target[a], body.m_transform.m_worldPosition[a] + 10.0f * c.direction[a] / length,
                        1e-4f)
                << "axis " << a << " of " << c.r1 << "," << c.r2 << "," << c.r3;
        }
        EXPECT_NEAR(Distance(motion.m_target, body.m_transform.m_worldPosition), 10.0f, 1e-4f);
    }
}

TEST_F(LostBehaviour, SteeringEasesTheVelocityTowardTheTargetAtTheSpeedTheStateAsks)
{
    CGameObject body;
    body.m_transform.m_worldPosition = {0.0f, 40.0f, 0.0f, 1.0f};
    CLostLife life(nullptr, 60.0f);
    life.Begin();
    CLostPerception perception(nullptr, &body);
    perception.m_targetPoint = {0.0f, 40.0f, 4.0f, 1.0f};
    CLostMotionFly motion(nullptr, &body, &life, &perception);

    // Wandering toward a point along +x: walk speed 1, half of it after half a second at response 1.
    motion.m_target = {6.0f, 40.0f, 0.0f, 1.0f};
    motion.Update(0.5f);
    EXPECT_FLOAT_EQ(motion.m_speed, 1.0f);
    EXPECT_FLOAT_EQ(motion.m_desiredVelocity.x, 1.0f);
    EXPECT_FLOAT_EQ(motion.m_velocity.x, 0.5f);
    motion.Update(0.5f);
    EXPECT_FLOAT_EQ(motion.m_velocity.x, 0.75f);

    // Chasing: the prey's eye at chase speed 3, the velocity turning toward it.
    perception.m_moveState = Actors::kLostMoveChase;
    motion.Update(0.5f);
    EXPECT_FLOAT_EQ(motion.m_speed, 3.0f);
    EXPECT_EQ(motion.m_target, perception.m_targetPoint);
    EXPECT_FLOAT_EQ(motion.m_desiredVelocity.z, 3.0f);
    EXPECT_FLOAT_EQ(motion.m_velocity.x, 0.375f);
    EXPECT_FLOAT_EQ(motion.m_velocity.z, 1.5f);

    // A frame far longer than the response time (a stalled host) reaches the desired velocity, not beyond it.
    for (int frame = 0; frame < 8; ++frame) {
        motion.Update(frame % 2 == 0 ? 40.0f : 3.0f);
        ASSERT_LE(Physics::Length(motion.m_velocity), 3.0f + 1e-4f) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(motion.m_velocity.z, 3.0f);

    // A crashed creature flies at 10 toward the point high above the world's origin while it dissolves.
    life.SetDead(Actors::kLostCrashed);
    motion.Update(0.0f);
    EXPECT_FLOAT_EQ(motion.m_speed, 10.0f);
    EXPECT_EQ(motion.m_target, CLostMotionFly::kCrashTarget);

    // At the target itself it does not head anywhere.
    life.Begin();
    perception.m_moveState = Actors::kLostMoveNone;
    motion.m_target = body.m_transform.m_worldPosition;
    motion.Update(0.5f);
    EXPECT_TRUE(std::isfinite(motion.m_velocity.x));
    EXPECT_EQ(motion.m_desiredVelocity, Math::kVecZero);
}

TEST_F(LostBehaviour, AWandererRestsFiveSecondsFliesToItsTargetAndRestsAgain)
{
    // Wander targets toward -x, +z: they stay over the loaded columns.
    Actors::CCorruptSource& creature = *Make({0.5f, 40.5f, 0.5f, 1.0f});
    SetDraws({0.75, 0.5, 0.25});
    const Math::Vector4 start = creature.Position();
    Frames(39, 0.125f);
    EXPECT_EQ(creature.m_states.m_active, &creature.m_idle);
    EXPECT_EQ(creature.Position(), start);
    Frames(1, 0.125f);
    ASSERT_EQ(creature.m_states.m_active, &creature.m_moving);
    const Math::Vector4 target = creature.m_motion.m_target;
    EXPECT_NEAR(Distance(target, start), 10.0f, 1e-4f);
    int frames = 0;
    while (creature.m_states.m_active == &creature.m_moving && frames < 400) {
        Frames(1, 0.125f);
        ++frames;
    }
    EXPECT_EQ(creature.m_states.m_active, &creature.m_idle);
    EXPECT_LT(Distance(creature.Position(), target), 1.0f);
    EXPECT_GT(frames, 64);  // nine units or more at a walk of one unit a second
    // It flew over into the next column and is listed there alone.
    EXPECT_TRUE(Lists(-1, 0, creature));
    EXPECT_FALSE(Lists(0, 0, creature));
    EXPECT_TRUE(creature.IsRegistered());
}

class LostPerception : public CreatureTestBase {
protected:
    // Updates until no sight test is in flight, so each case ends with the test's answer taken.
    void Perceive(CLostPerception& perception, int updates)
    {
        for (int i = 0; i < updates; ++i) {
            perception.Update();
            if (perception.m_test.m_future.valid() && perception.m_test.m_done.load() == 0) {
                perception.m_test.m_future.wait();
            }
        }
    }
    void Wall(uint16_t id)
    {
        for (int y = 26; y <= 34; ++y) {
            for (int z = 0; z <= 8; ++z) {
                m_blocks.Set(0, y, z, id);
            }
        }
    }
};

TEST_F(LostPerception, APlayerWithinReachAndInSightIsChased)
{
    struct Case {
        float distance;
        bool wall;
        uint8_t state;
        int32_t target;
    };
    const Case cases[] = {
        {12.4f, false, Actors::kLostMoveChase, 3},
        {12.5f, false, Actors::kLostMoveNone, -1},
        {12.4f, true, Actors::kLostMoveNone, 3},
    };
    for (const Case& c : cases) {
        CGameObject body;
        body.m_transform.m_worldPosition = {-6.0f, 30.0f, 4.5f, 1.0f};
        CLostPerception perception(nullptr, &body);
        perception.m_life = &m_life;
        perception.m_blockStore = &m_blocks.m_store;
        Wall(c.wall ? Actors::Stone : Actors::Air);
        Life::PawnPtr near = AddPawn(3, {-6.0f + c.distance, 30.0f, 4.5f, 1.0f});
        Life::PawnPtr far = AddPawn(4, {-6.0f, 30.0f, 24.5f, 1.0f});
        Perceive(perception, 4);
        EXPECT_EQ(perception.m_moveState, c.state) << c.distance << (c.wall ? " behind a wall" : "");
        EXPECT_EQ(perception.m_targetId, c.target) << c.distance;
        if (c.state == Actors::kLostMoveChase) {
            EXPECT_EQ(perception.m_targetPoint, near->EyePosition());
        }
        m_life.UnregisterPlayer(3);
        m_life.UnregisterPlayer(4);
        m_life.ProcessDeregistrations();
    }
    Wall(Actors::Air);
}

TEST_F(LostPerception, AWallThatGoesIsSeenThroughOnlyAfterThePendingTestIsTaken)
{
    CGameObject body;
    body.m_transform.m_worldPosition = {-6.0f, 30.0f, 4.5f, 1.0f};
    CLostPerception perception(nullptr, &body);
    perception.m_life = &m_life;
    perception.m_blockStore = &m_blocks.m_store;
    Wall(Actors::Stone);
    AddPawn(3, {4.0f, 30.0f, 4.5f, 1.0f});
    perception.Update();  // a test starts
    perception.m_test.m_future.wait();
    Wall(Actors::Air);
    perception.Update();  // its answer (hidden) is taken
    EXPECT_EQ(perception.m_lineOfSight, 0);
    EXPECT_EQ(perception.m_moveState, Actors::kLostMoveNone);
    perception.Update();  // the next test starts
    perception.m_test.m_future.wait();
    perception.Update();
    EXPECT_EQ(perception.m_lineOfSight, 1);
    perception.Update();
    EXPECT_EQ(perception.m_moveState, Actors::kLostMoveChase);

    // Once seen, the sight holds while anybody stays within reach, even behind the wall.
    Wall(Actors::Stone);
    Perceive(perception, 3);
    EXPECT_EQ(perception.m_moveState, Actors::kLostMoveChase);
    Wall(Actors::Air);
}

}  // namespace
