/*
 * Tests the sky patches, a coarse record of the directions covered by discs in the sky, and the
 * rule for leaving out distant surfaces that uses them. The patches may report a meeting where
 * there is none, but must not miss a real one. A randomized test therefore compares Meets with
 * sampled points of a box and treats only a miss as an error, while a separate count keeps the
 * answer useful. The final test takes one box through the cases of Hides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "core/sky_patches.h"
#include "core/unseen_surfaces.h"

namespace {

using App::SkyPatches;

constexpr float kPi = std::numbers::pi_v<float>;

TEST(SkyPatches, TurnsOrderDirectionsAsTheirAnglesDo)
{
    EXPECT_EQ(SkyPatches::Turn(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(SkyPatches::Turn(0.0f, 2.0f), 1.0f);
    EXPECT_EQ(SkyPatches::Turn(-3.0f, 0.0f), 2.0f);
    EXPECT_EQ(SkyPatches::Turn(0.0f, -0.5f), 3.0f);
    // Starting below zero lets the first turn, exactly 0, pass the strict comparison.
    float previous = -1.0f;
    for (int tenth = 0; tenth < 3600; ++tenth) {
        const float angle = static_cast<float>(tenth) * kPi / 1800.0f;
        // A turn runs from 0 up to but not including 4, one unit per quarter circle. The length 7
        // shows that the direction need not be normalized.
        const float turn = SkyPatches::Turn(7.0f * std::cos(angle), 7.0f * std::sin(angle));
        EXPECT_GT(turn, previous) << tenth;
        EXPECT_LT(turn, 4.0f) << tenth;
        previous = turn;
    }
}

// Random discs (some over the poles, some across the turn's zero) and random boxes around an eye, some right above
// or below it: wherever a point of a box lies within a disc, the box meets the patches. A box meets none far more
// often than not, or leaving surfaces out would gain nothing.
TEST(SkyPatches, ABoxMeetsThePatchesWheneverOneOfItsPointsLiesInADisc)
{
    // The constant seed makes every run repeat the same trials, so a reported trial number can be
    // reproduced.
    std::mt19937 random(20261216u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float eye[3] = {0.3f, 70.2f, -0.7f};
    int missed = 0;
    int apart = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        SkyPatches sky;
        float centres[3][3];
        float radii[3];
        const int discs = 1 + trial % 3;
        for (int d = 0; d < discs; ++d) {
            // The elevation lies between 1.5 and 1.57 radians, just short of the pole at about
            // 1.5708, so discs with a larger radius reach over it.
            const float pole = (unit(random) < 0.5f ? -1.0f : 1.0f) * (1.5f + 0.07f * unit(random));
            const float elevation = trial % 7 == 0 ? pole : (unit(random) - 0.5f) * 3.0f;
            // Every fifth trial keeps the azimuth within 0.1 of zero, where a disc can cover turns
            // just above 0 and just below 4 at once.
            const float azimuth = trial % 5 == 0 ? (unit(random) - 0.5f) * 0.2f : unit(random) * 2.0f * kPi;
            centres[d][0] = std::cos(elevation) * std::cos(azimuth);
            centres[d][1] = std::sin(elevation);
            centres[d][2] = std::cos(elevation) * std::sin(azimuth);
            radii[d] = 0.002f + 0.15f * unit(random) * unit(random);
            sky.AddDisc(centres[d], radii[d]);
        }
        float low[3];
        float high[3];
        const bool overEye = trial % 11 == 0;
        const float distance = 5.0f + 150.0f * unit(random);
        const float heading = unit(random) * 2.0f * kPi;
        const float place[3] = {overEye ? eye[0] : eye[0] + distance * std::cos(heading),
                                eye[1] + (unit(random) - 0.5f) * 80.0f,
                                overEye ? eye[2] : eye[2] + distance * std::sin(heading)};
        for (int a = 0; a < 3; ++a) {
            const float size = 0.05f + 16.0f * unit(random) * unit(random) * unit(random);
            // The box starts at most one size below the place, so it contains the place. When the
            // place shares x and z with the eye, the box is straight above, below or around it.
            low[a] = place[a] - size * unit(random);
            high[a] = low[a] + size;
        }
        bool inDisc = false;
        constexpr int kSteps = 12;
        // The 13 * 13 * 13 grid includes the corners and faces. A sample in a disc proves that the
        // box must meet the patches; finding none proves nothing, as a small disc can pass between
        // samples.
        for (int i = 0; i <= kSteps && !inDisc; ++i) {
            for (int j = 0; j <= kSteps && !inDisc; ++j) {
                for (int k = 0; k <= kSteps && !inDisc; ++k) {
                    const float point[3] = {low[0] + (high[0] - low[0]) * static_cast<float>(i) / kSteps - eye[0],
                                            low[1] + (high[1] - low[1]) * static_cast<float>(j) / kSteps - eye[1],
                                            low[2] + (high[2] - low[2]) * static_cast<float>(k) / kSteps - eye[2]};
                    const float length = std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
                    for (int d = 0; d < discs; ++d) {
                        const float cosine =
                            (point[0] * centres[d][0] + point[1] * centres[d][1] + point[2] * centres[d][2]) / length;
                        // Cosine falls as the angle grows, so a cosine at or above that of the
                        // radius means an angle within the radius.
                        inDisc = inDisc || cosine >= std::cos(radii[d]);
                    }
                }
            }
        }
        const bool meets = sky.Meets(eye, low, high);
        missed += inDisc && !meets ? 1 : 0;
        apart += meets ? 0 : 1;
        EXPECT_TRUE(meets || !inDisc) << "trial " << trial;
    }
    EXPECT_EQ(missed, 0);
    // More than half of the 6000 boxes must be found apart; an implementation that answered true
    // every time would pass the check for misses but fail here.
    EXPECT_GT(apart, 3000);
}

// A surface is unseen beyond the distance given, unless it lies in front of a sky object; infinitely far, never.
TEST(UnseenSurfaces, ABoxIsHiddenBeyondTheDistanceAndClearOfTheSkyObjects)
{
    // The nearest point of the box is straight along +x at (90, 64, 0), because the eye's y and z
    // lie within the box's ranges. The distance is thus exactly 90: a limit of 90 still hides the
    // box and 90.5 does not.
    const float eye[3] = {0.0f, 64.0f, 0.0f};
    const float low[3] = {90.0f, 60.0f, -4.0f};
    const float high[3] = {100.0f, 70.0f, 4.0f};
    App::SkyPatches behind;
    const float east[3] = {1.0f, 0.0f, 0.0f};
    behind.AddDisc(east, 0.01f);
    App::SkyPatches elsewhere;
    // This direction is mostly +z, about a right angle away from the box, so its disc must not
    // keep the box visible.
    const float north[3] = {0.0f, 0.1f, 1.0f};
    elsewhere.AddDisc(north, 0.2f);
    struct Case {
        float beyond;
        const App::SkyPatches* pSky;
        bool hidden;
    };
    const Case cases[] = {
        {80.0f, nullptr, true},
        {90.0f, nullptr, true},
        {90.5f, nullptr, false},
        {80.0f, &elsewhere, true},
        {80.0f, &behind, false},
        {std::numeric_limits<float>::infinity(), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond);
        EXPECT_EQ((App::UnseenSurfaces{c.beyond, c.pSky}.Hides(eye, low, high)), c.hidden);
    }
}

}  // namespace
