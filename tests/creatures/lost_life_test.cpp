/*
 * Steps a creature's life part through time without an actor, and checks the fade and the age it
 * reports. The fade runs from 1 down to 0 after Begin and back up to 1 after SetDead, while a 0
 * from Update tells that the lifetime is over. Each life is begun before any time passes.
 */
#include <gtest/gtest.h>

#include "creatures/lost_actor.h"
#include "creatures/lost_parts.h"

namespace {

using Actors::CLostLife;

// Whole frames of the life part; answers whether a frame said the lifetime was over.
bool Live(CLostLife& life, float seconds, float dt = 0.25f)
{
    bool over = false;
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
        // Update stands left of the ||, so frames after the first 0 still run.
        over = life.Update(dt) == 0 || over;
    }
    return over;
}

TEST(LostLife, FadesInOverThreeSecondsAndEndsWhenItsLifetimeRunsOut)
{
    CLostLife life(nullptr, 75.0f);
    life.Begin();
    EXPECT_FLOAT_EQ(life.GetFade(), 1.0f);
    Live(life, 1.5f);
    EXPECT_FLOAT_EQ(life.GetFade(), 0.5f);
    Live(life, 1.5f);
    EXPECT_FLOAT_EQ(life.GetFade(), 0.0f);
    Live(life, 10.0f);
    EXPECT_FLOAT_EQ(life.GetFade(), 0.0f);
    // The age is 13 here: 61.75 more seconds stop at 74.75, and the single frame after that
    // reaches 75.
    EXPECT_FALSE(Live(life, 75.0f - 13.0f - 0.25f));
    EXPECT_EQ(life.Update(0.25f), 0);
    EXPECT_TRUE(life.IsLiving());  // the creature kills itself; the life part only tells
}

TEST(LostLife, TheAgeStandsStillWhileHuntingAndRestartsWhenThePreyIsLost)
{
    CLostLife life(nullptr, 60.0f);
    life.Begin();
    Live(life, 50.0f);
    EXPECT_FLOAT_EQ(life.Age(), 50.0f);
    life.SetHasTarget(true);
    // Without the hunt, 50 + 30 seconds would have passed the lifetime of 60.
    EXPECT_FALSE(Live(life, 30.0f));
    EXPECT_FLOAT_EQ(life.Age(), 0.0f);
    life.SetHasTarget(false);
    EXPECT_FALSE(Live(life, 59.0f));
    EXPECT_TRUE(Live(life, 1.0f));

    // A client's creature never ends by time.
    CLostLife client(nullptr, 60.0f);
    client.ClearLifetime();
    client.Begin();
    EXPECT_FALSE(Live(client, 500.0f, 1.0f));
}

TEST(LostLife, DissolvesOverThreeSecondsAfterDeath)
{
    CLostLife life(nullptr, 60.0f);
    life.Begin();
    Live(life, 3.0f);
    life.SetDead(Actors::kLostCrashed);
    EXPECT_TRUE(life.IsDying());
    EXPECT_FALSE(life.IsDissolved());
    EXPECT_EQ(life.GetKillCause(), Actors::kLostCrashed);
    Live(life, 1.5f);
    EXPECT_FLOAT_EQ(life.GetFade(), 0.5f);
    Live(life, 1.5f);
    EXPECT_FALSE(life.IsDying());
    EXPECT_TRUE(life.IsDissolved());
    EXPECT_FLOAT_EQ(life.GetFade(), 1.0f);
}

}  // namespace
