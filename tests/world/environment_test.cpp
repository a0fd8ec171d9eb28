/*
 * Drives an environment through chosen clock times and compares the records, volume, transforms
 * and meshes it leaves with numbers worked out by hand. The fixture initialises and loads it; a
 * test then changes the settings if it needs to, calls Advance and reads the public fields. The
 * hour reaches fog, light, sound, sun and moon as a day factor between 0 and 1, while proximity,
 * the second input, scales how far the light follows it. The dust's emitter and the records for
 * the lighting pass are available only between Start and Stop. The day curve and the block outline
 * are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gameinfo/game_settings.h"
#include "graphics/post_inputs.h"
#include "support/fake_platform.h"
#include "support/temp_folder.h"
#include "world/environment.h"
#include "world/world_block_selector.h"

namespace {

using Multiverse::CEnvironment;
using Multiverse::WorldTime;

constexpr float kPi = std::numbers::pi_v<float>;

// The fraction is the part of the minute already gone, so At(5, 59, 0.5f) is half a minute before
// six.
WorldTime At(uint8_t hour, uint8_t minute, float fraction = 0.0f)
{
    WorldTime time;
    time.m_hour = hour;
    time.m_minute = minute;
    time.m_fraction = fraction;
    return time;
}

void ExpectColour(const Math::Vector4& colour, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(colour.x, r);
    EXPECT_FLOAT_EQ(colour.y, g);
    EXPECT_FLOAT_EQ(colour.z, b);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);
}

class EnvironmentTest : public ::testing::Test {
protected:
    // Leaves the environment loaded but not started, so a test that needs it running calls Start
    // itself. The view distance of 8 is what the first fog record in the fog test is worked out
    // from.
    void SetUp() override
    {
        TestSupport::EnsureArena();
        m_settings.m_viewDistance = 8;
        m_environment.Init();
        m_environment.Load();
    }
    // Runs after each test of this fixture, including those that never started the environment or
    // have already stopped, reset or released it, so Stop has to accept all of these states.
    void TearDown() override { m_environment.Stop(); }

    // By default no frame time passes and the proximity is 1, which gives the light its full daily
    // course. The environment takes delta before proximity, the other way round from this helper.
    // The settings go in anew with each call, so a test can change them between two calls.
    void Advance(const WorldTime& time, float proximity = 1.0f, float delta = 0.0f)
    {
        m_environment.Advance(time, delta, proximity, m_settings);
    }

    // Must stay above m_settings, whose initialiser asks it for a path: members are built in the
    // order they are declared and destroyed in reverse, so the folder also outlives the settings.
    TestSupport::CTempFolder m_folder;
    App::CGameSettings m_settings{m_folder.Wide("settings")};
    CEnvironment m_environment;
};

// The factor climbs from 0 at 5:00 to 1 at 7:00 and falls back between 17:00 and 19:00, so 6:30 is
// 1.5 hours into a 2 hour ramp and gives 0.75. The last case shows that parts of a minute count:
// 59.5 of 120 minutes give about 0.496, where whole minutes would give 0.492.
TEST(EnvironmentClock, TheDayFactorRampsOverDawnAndDusk)
{
    struct Case {
        WorldTime time;
        float factor;
    };
    const Case cases[] = {
        {At(0, 0), 0.0f},   {At(4, 59), 0.0f},  {At(6, 0), 0.5f},  {At(6, 30), 0.75f},  {At(7, 0), 1.0f},
        {At(12, 0), 1.0f},  {At(17, 0), 1.0f},  {At(18, 0), 0.5f}, {At(19, 0), 0.0f},   {At(23, 59), 0.0f},
        {At(5, 59, 0.5f), (59.5f / 60.0f) / 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Multiverse::DayFactor(Multiverse::TimeOfDay(c.time)), c.factor, 1e-5f)
            << int(c.time.m_hour) << ":" << int(c.time.m_minute);
    }
}

// With chunks 16 wide, a view distance of 8 ends the fog at (8 - 2) * 16 = 96 and starts it at
// half of that, 48; a distance of 12 gives 160 and 80. The sky record holds the day factor, then
// the proximity.
TEST_F(EnvironmentTest, FogEndsTwoChunksShortOfTheViewDistanceAndCarriesItsSwitch)
{
    Advance(At(12, 0), 0.25f);
    EXPECT_EQ(m_environment.m_fog.m_fogRecord, (Math::Vector4{48.0f, 96.0f, 1.0f, 1.0f}));
    EXPECT_EQ(m_environment.m_fog.m_skyRecord, (Math::Vector4{1.0f, 0.25f, 0.0f, 0.0f}));

    // The change is only pending until CommitVideo, so both calls come before the Advance that is
    // to show 0 in the record's third component.
    m_settings.SetVideoQuality(13, 0);
    m_settings.CommitVideo();
    m_settings.m_viewDistance = 12;
    Advance(At(0, 0));
    EXPECT_EQ(m_environment.m_fog.m_fogRecord, (Math::Vector4{80.0f, 160.0f, 0.0f, 1.0f}));
}

// Two blends follow one another: the day factor mixes the night and noon colours, then the
// proximity mixes the result with a fixed grey. At proximity 0 only the grey is left, which is why
// the three hours in the loop expect the same values.
TEST_F(EnvironmentTest, LightFollowsTheDayNearASourceAndIsGreyFarFromAll)
{
    Advance(At(12, 0), 1.0f);
    ExpectColour(m_environment.m_lighting.m_colour1, 0.8f, 0.8f, 0.8f);
    ExpectColour(m_environment.m_lighting.m_colour2, 1.1f, 1.1f, 1.1f);
    Advance(At(0, 0), 1.0f);
    ExpectColour(m_environment.m_lighting.m_colour1, 0.3625f, 0.4f, 0.4375f);
    ExpectColour(m_environment.m_lighting.m_colour2, 0.45f, 0.5f, 0.55f);
    for (const WorldTime& time : {At(0, 0), At(6, 0), At(12, 0)}) {
        Advance(time, 0.0f);
        ExpectColour(m_environment.m_lighting.m_colour1, 0.35f, 0.35f, 0.35f);
        ExpectColour(m_environment.m_lighting.m_colour2, 0.45f, 0.45f, 0.45f);
    }
    // Both blends stand at one half here. For red, dusk is 0.3625 + 0.4375 * 0.5 = 0.58125, and
    // half the way to it from the grey 0.35 is 0.465625.
    Advance(At(18, 0), 0.5f);
    const float dusk = 0.3625f + (0.8f - 0.3625f) * 0.5f;
    ExpectColour(m_environment.m_lighting.m_colour1, 0.35f + (dusk - 0.35f) * 0.5f,
                 0.35f + (0.6f - 0.35f) * 0.5f, 0.35f + ((0.4375f + 0.8f) / 2.0f - 0.35f) * 0.5f);
}

// The volume grows with the night, which is 1 less the day factor: 0.025 at 22:00, half of that at
// 18:00 when the factor is 0.5, and exactly 0 at noon.
TEST_F(EnvironmentTest, TheNightAmbienceIsSilentByDayAndWhileMutedAndRisesOverDusk)
{
    Advance(At(12, 0));
    EXPECT_EQ(m_environment.m_audio.m_volume, 0.0f);
    Advance(At(18, 0));
    EXPECT_FLOAT_EQ(m_environment.m_audio.m_volume, 0.5f * 0.5f * 1.0f * 0.05f);
    Advance(At(22, 0));
    EXPECT_FLOAT_EQ(m_environment.m_audio.m_volume, 0.5f * 0.05f);
    // The hour stays at 22:00, which has just given 0.025, so the silence can come only from the
    // audio setting.
    m_settings.SetAudio(0, 1.0f);
    Advance(At(22, 0));
    EXPECT_EQ(m_environment.m_audio.m_volume, 0.0f);
}

// The pitch goes through a full turn in 24 hours and is 0 at 6:00, so it equals (hour - 6) / 12 *
// pi; noon gives pi / 2. The moon stays half a turn ahead. Brightness is the day factor for the
// sun and the rest up to 1 for the moon, so both show 0.5 at 6:00 and 18:00.
TEST_F(EnvironmentTest, SunAndMoonTurnWithTheClockOppositeEachOtherAndTilted)
{
    struct Case {
        WorldTime time;
        float sunPitch;
        float sunBrightness;
        float moonBrightness;
    };
    const Case cases[] = {
        {At(0, 0), -kPi / 2.0f, 0.0f, 1.0f},
        {At(6, 0), 0.0f, 0.5f, 0.5f},
        {At(12, 0), kPi / 2.0f, 1.0f, 0.0f},
        {At(18, 0), kPi, 0.5f, 0.5f},
    };
    Multiverse::CEnvSun& sun = m_environment.m_sunMoon.m_sun;
    Multiverse::CEnvMoon& moon = m_environment.m_sunMoon.m_moon;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.m_hour);
        Advance(c.time);
        m_environment.Render();
        EXPECT_NEAR(sun.m_transform.m_worldEuler.x, c.sunPitch, 1e-6f);
        EXPECT_NEAR(moon.m_transform.m_worldEuler.x, c.sunPitch + kPi, 1e-6f);
        // Both bodies stay at the origin and only turn; what sets them apart from the eye is the
        // depth of 2.5 built into their quads.
        for (const auto* body : {static_cast<const CGameObject*>(&sun), static_cast<const CGameObject*>(&moon)}) {
            EXPECT_EQ(body->m_transform.m_worldEuler.y, 0.0f);
            EXPECT_FLOAT_EQ(body->m_transform.m_worldEuler.z, kPi / 8.0f);
            EXPECT_EQ(body->m_transform.m_worldPosition.x, 0.0f);
            EXPECT_EQ(body->m_transform.m_worldPosition.y, 0.0f);
            EXPECT_EQ(body->m_transform.m_worldPosition.z, 0.0f);
        }
        EXPECT_FLOAT_EQ(sun.m_brightness, c.sunBrightness);
        EXPECT_FLOAT_EQ(moon.m_brightness, c.moonBrightness);
    }

    // The last case left the sun turned by pi with a brightness of 0.5, so these checks fail if
    // Reset leaves the transform or the brightness as it was.
    m_environment.Reset();
    EXPECT_EQ(sun.m_transform.m_worldEuler, Math::kVecZero);
    EXPECT_EQ(sun.m_transform.m_worldMatrix, Math::kMatIdentity);
    EXPECT_EQ(sun.m_brightness, 0.0f);
}

// The meshes are read as plain floats, five to a vertex: x, y, z, u, v. A change of the vertex
// layout has to be followed here.
TEST_F(EnvironmentTest, TheQuadsOfSunAndMoonFaceTheirObjectsZAxis)
{
    const auto* sun = reinterpret_cast<const float*>(m_environment.m_sunMoon.m_sun.m_mesh.m_vertices);
    const auto* moon = reinterpret_cast<const float*>(m_environment.m_sunMoon.m_moon.m_mesh.m_vertices);
    const float sunQuad[20] = {-0.25f, -0.25f, 2.5f, 0, 0, 0.25f, -0.25f, 2.5f, 1, 0,
                               0.25f,  0.25f,  2.5f, 1, 1, -0.25f, 0.25f, 2.5f, 0, 1};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(sun[i], sunQuad[i]) << i;
        // The remainder by 5 picks out x and y, so the moon's half width is 0.25 * 0.8 = 0.2 while
        // its depth and texture coordinates equal the sun's.
        EXPECT_FLOAT_EQ(moon[i], sunQuad[i] * (i % 5 < 2 ? 0.8f : 1.0f)) << i;
    }
    const auto* indices = reinterpret_cast<const uint16_t*>(m_environment.m_sunMoon.m_sun.m_mesh.m_indices);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // Releasing twice must do no harm, and TearDown still calls Stop on the released environment
    // afterwards.
    m_environment.Release();
    m_environment.Release();
}

TEST_F(EnvironmentTest, StarsLieInAShellAndTurnByTheFrameTimeAlone)
{
    Multiverse::CEnvStars stars;
    // A xorshift generator with a fixed seed builds the same field in each run. The seed must not
    // be 0, since shifts and exclusive ors would then give 0 for ever.
    uint64_t state = 88172645463325252ull;
    stars.BuildField([&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    });
    const auto* vertex = stars.Vertices();
    for (uint32_t i = 0; i < Multiverse::CEnvStars::kStarCount; ++i, vertex += 4) {
        float centre[3];
        for (int axis = 0; axis < 3; ++axis) {
            // Vertices 0 and 2 are opposite corners of a star's quad, so their midpoint is its
            // centre. Indexing from x relies on x, y and z lying next to each other in the vertex.
            centre[axis] = ((&vertex[0].x)[axis] + (&vertex[2].x)[axis]) / 2.0f;
        }
        const float distance = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
        // The bounds are 2.5 less and plus 0.433, which makes the field a shell around the eye
        // instead of a filled ball.
        EXPECT_GE(distance, 2.067f);
        EXPECT_LE(distance, 2.933f);
        EXPECT_EQ(vertex[0].cutoff, vertex[3].cutoff);
        EXPECT_GE(vertex[0].cutoff, 0.01f);
        EXPECT_LT(vertex[0].cutoff, 0.99f);
        EXPECT_EQ(vertex[2].u, 1.0f);
        EXPECT_EQ(vertex[2].v, 1.0f);
    }
    const auto* indices = reinterpret_cast<const uint16_t*>(stars.m_mesh.m_indices);
    // Star 999 starts at vertex 4 * 999 = 3996, and its six indices form two triangles over its
    // four corners.
    EXPECT_EQ(std::vector<uint16_t>(indices + 6 * 999, indices + 6000),
              (std::vector<uint16_t>{3996, 3997, 3998, 3996, 3998, 3999}));

    // Two turns of 0.5 must end where one of 1.0 does, or the speed of the sky would depend on the
    // frame rate. This second object has no field built, as turning needs only the transform.
    Multiverse::CEnvStars other;
    other.Turn(0.5f);
    other.Turn(0.5f);
    stars.Turn(1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR((&other.m_transform.m_worldRotation.x)[i], (&stars.m_transform.m_worldRotation.x)[i], 1e-6f);
    }
    EXPECT_NEAR(stars.m_transform.m_worldEuler.x, 0.001f, 1e-6f);
    EXPECT_NEAR(stars.m_transform.m_worldEuler.y, 0.002f, 1e-6f);
    stars.Reset();
    EXPECT_EQ(stars.m_params[1], 1.0f);
    EXPECT_EQ(stars.m_transform.m_worldRotation, Math::kQuatIdentity);
}

TEST_F(EnvironmentTest, DustTakesTheSoftMaterialWhileTheCommittedSettingIsOnAndRunsOnlyWithTheGame)
{
    Multiverse::CEnvDust& dust = m_environment.m_particles.m_dust;
    EXPECT_EQ(dust.m_emitter.m_particleCount, 64u);
    EXPECT_EQ(dust.m_emitter.m_looping, 1);
    // Two distinct addresses serve as materials, as the checks compare the pointers alone.
    int soft = 0;
    int plain = 0;
    dust.m_soft = reinterpret_cast<Graphics::CMaterial*>(&soft);
    dust.m_plain = reinterpret_cast<Graphics::CMaterial*>(&plain);
    Advance(At(12, 0));
    EXPECT_EQ(dust.m_emitter.m_material, dust.m_soft);
    m_settings.SetVideoQuality(12, 0);  // pending only: the dust keeps the committed choice
    Advance(At(12, 0));
    EXPECT_EQ(dust.m_emitter.m_material, dust.m_soft);
    m_settings.CommitVideo();
    Advance(At(12, 0));
    EXPECT_EQ(dust.m_emitter.m_material, dust.m_plain);

    Graphics::CParticleSystem& particles = Graphics::CParticleSystem::Get();
    // The particle system is shared by the whole process, so its count is compared with the value
    // from before Start and not with a fixed number.
    const uint32_t before = particles.Count();
    const uint64_t id = dust.m_emitter.m_id;
    m_environment.Start();
    EXPECT_EQ(particles.Count(), before + 1);
    m_environment.Stop();
    EXPECT_EQ(particles.Count(), before);
    EXPECT_EQ(dust.m_emitter.m_active, 0);
    m_environment.Start();
    EXPECT_EQ(particles.Count(), before + 1);
    // The emitter keeps its id through Stop and Start, so a restart brings back the same emitter
    // and does not add a second one.
    EXPECT_EQ(dust.m_emitter.m_id, id);
    EXPECT_EQ(dust.m_emitter.m_active, 1);
    // Called while the dust runs: Reset too has to take the emitter out of the system.
    m_environment.Reset();
    EXPECT_EQ(particles.Count(), before);
}

TEST_F(EnvironmentTest, TheLightingPassReadsTheRecordsOnlyWhileTheGameRuns)
{
    Graphics::EnvironmentRecords records;
    EXPECT_FALSE(Graphics::ReadEnvironment(records));
    m_environment.Start();
    // 18:30 is half an hour before the end of dusk, so the day factor is 0.5 / 2 = 0.25, the value
    // expected in sky[0]. The proximity follows in sky[1].
    Advance(At(18, 30), 0.5f);
    ASSERT_TRUE(Graphics::ReadEnvironment(records));
    EXPECT_EQ(records.hour, 18);
    EXPECT_EQ(records.fog[1], m_environment.m_fog.m_fogRecord.y);
    EXPECT_EQ(records.sky[0], 0.25f);
    EXPECT_EQ(records.sky[1], 0.5f);
    EXPECT_EQ(records.colour1[0], m_environment.m_lighting.m_colour1.x);
    EXPECT_EQ(records.colour2[2], m_environment.m_lighting.m_colour2.z);
    m_environment.Stop();
    EXPECT_FALSE(Graphics::ReadEnvironment(records));
}

// Every point of a sun, moon or star that may show lies in the sky's patches, and nothing else does: the sun by day,
// the moon by night, the stars whose cut-off the night exceeds; at dawn all three.
TEST_F(EnvironmentTest, TheSkyPatchesHoldEverySkyObjectThatMayShow)
{
    // Whether the direction of the point lies in the patches: a small box around it far from the eye.
    const auto inPatches = [this](const Math::Matrix4& m, const float local[3]) {
        // Rows of the matrix are multiplied with the point as a column, and the fourth column is
        // the translation. The factor of 40 moves the point away along its direction from the eye
        // at the origin, so the box of 0.02 covers a very small angle.
        float point[3];
        for (int row = 0; row < 3; ++row) {
            point[row] = 40.0f * (m.m[row][0] * local[0] + m.m[row][1] * local[1] + m.m[row][2] * local[2] +
                                  m.m[row][3]);
        }
        const float low[3] = {point[0] - 0.01f, point[1] - 0.01f, point[2] - 0.01f};
        const float high[3] = {point[0] + 0.01f, point[1] + 0.01f, point[2] + 0.01f};
        const float eye[3] = {0.0f, 0.0f, 0.0f};
        return m_environment.m_skyPatches.Meets(eye, low, high);
    };
    // The positions of the mesh's vertices from first on.
    const auto corners = [](const Multiverse::CDrawnObject& object, uint32_t first, uint32_t count) {
        // The vertices are walked by the mesh's own stride because the stars' vertices carry a
        // cut-off and the others do not. The position must come first in each layout.
        const auto* vertices = static_cast<const uint8_t*>(object.m_mesh.m_vertices);
        std::vector<std::array<float, 3>> points(count);
        for (uint32_t v = 0; v < count; ++v) {
            std::memcpy(points[v].data(), vertices + (first + v) * object.m_mesh.m_vertexStride, sizeof(points[v]));
        }
        return points;
    };
    const Multiverse::CEnvSun& sun = m_environment.m_sunMoon.m_sun;
    const Multiverse::CEnvMoon& moon = m_environment.m_sunMoon.m_moon;
    const Multiverse::CEnvStars& stars = m_environment.m_stars;
    struct Case {
        WorldTime time;
        bool sun;
        bool moon;
    };
    // The day factors are 0, 0.5 and 1. The 9:30 case has to stay last, as the check after the
    // loop relies on the daytime patches it leaves.
    for (const Case& c : {Case{At(0, 0), false, true}, Case{At(6, 0), true, true}, Case{At(9, 30), true, false}}) {
        SCOPED_TRACE(c.time.m_hour);
        Advance(c.time, 1.0f, 3.0f);
        for (const auto& corner : corners(sun, 0, 4)) {
            // Where the sun is not due to show, nothing is asked of its corners.
            EXPECT_TRUE(!c.sun || inPatches(sun.m_transform.m_worldMatrix, corner.data()));
        }
        for (const auto& corner : corners(moon, 0, 4)) {
            EXPECT_TRUE(!c.moon || inPatches(moon.m_transform.m_worldMatrix, corner.data()));
        }
        const float night = 1.0f - m_environment.m_dayNight.m_dayFactor;
        uint32_t showing = 0;
        uint32_t found = 0;
        for (uint32_t i = 0; i < Multiverse::CEnvStars::kStarCount; ++i) {
            const Multiverse::CEnvStars::StarVertex& first = stars.Vertices()[4 * i];
            // A star shows only when the night is strictly above its cut-off. At 6:00 the night is
            // 0.5, so a cut-off of 0.3 shows and one of 0.5 does not.
            if (night <= first.cutoff) {
                continue;
            }
            ++showing;
            bool all = true;
            for (const auto& corner : corners(stars, 4 * i, 4)) {
                all = all && inPatches(stars.m_transform.m_worldMatrix, corner.data());
            }
            found += all ? 1 : 0;
        }
        EXPECT_EQ(found, showing);
        // By day both counts are 0 and agree without proving anything; this line makes sure that
        // the cases before 7:00 did test some stars.
        EXPECT_EQ(showing > 0, c.time.m_hour < 7);
    }
    // By day only the sun's directions are held: straight down, nothing.
    const float down[3] = {0.0f, -1.0f, 0.0f};
    EXPECT_FALSE(inPatches(Math::kMatIdentity, down));
}

// The outline is a list of separate lines without indices, so each pair of vertices is one edge
// and each corner appears twice: four edges make eight vertices.
TEST(WorldBlockSelector, TheOutlineIsAUnitSquareAroundTheOriginInTheXYPlane)
{
    Multiverse::CWorldBlockSelector selector;
    selector.Init();
    EXPECT_EQ(selector.m_mesh.m_topology, Graphics::kTopologyLines);
    EXPECT_EQ(selector.m_mesh.m_indexCount, 0u);
    const auto* v = selector.Vertices();
    const float expected[8][2] = {{0.5f, -0.5f},  {0.5f, 0.5f},   {0.5f, 0.5f},   {-0.5f, 0.5f},
                                  {-0.5f, 0.5f},  {-0.5f, -0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, 0.0f);
    }
    selector.Release();
    selector.Release();
    EXPECT_EQ(selector.m_mesh.m_vertices, nullptr);
}

}  // namespace
