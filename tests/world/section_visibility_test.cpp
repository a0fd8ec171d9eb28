#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "blocks/block_tables.h"
#include "graphics/camera_data.h"
#include "world/chunk_fixture.h"
#include "world/physics_chunk.h"
#include "world/section_links.h"
#include "world/section_walk.h"

namespace {

using Multiverse::CSectionWalk;
using Multiverse::SectionLinks;

constexpr int kNegX = 0, kPosX = 1, kNegY = 2, kPosY = 3, kNegZ = 4, kPosZ = 5;

// A bordered snapshot whose own cells hold the block the function gives for chunk-local (x, y, z).
std::vector<uint32_t> Snapshot(const std::function<uint16_t(int, int, int)>& blockAt)
{
    std::vector<uint32_t> snapshot(Physics::kSnapshotEntries, Physics::kSnapshotAir);
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            for (int y = 0; y < 256; ++y) {
                snapshot[static_cast<size_t>(Physics::SnapshotIndex(x, y, z))] =
                    static_cast<uint32_t>(blockAt(x, y, z)) << 16 | 0x2000;
            }
        }
    }
    return snapshot;
}

TEST(SectionLinks, OpenCellsJoinTheFacesTheirRegionTouches)
{
    WorldTest::ItemListEnvironment::Get();
    const struct {
        const char* name;
        std::function<uint16_t(int, int, int)> blockAt;
        std::vector<std::pair<int, int>> joined;
        std::vector<std::pair<int, int>> apart;
    } cases[] = {
        {"air everywhere", [](int, int, int) { return uint16_t{0}; }, {{kNegX, kPosX}, {kNegY, kPosY}, {kNegZ, kPosY}}, {}},
        {"stone everywhere", [](int, int, int) { return uint16_t{Actors::Stone}; }, {}, {{kNegX, kPosX}, {kNegY, kPosY}}},
        {"a stone floor halfway up: above and below it the sides join, not the top and bottom",
         [](int, int y, int) { return y % 16 == 8 ? uint16_t{Actors::Stone} : uint16_t{0}; },
         {{kNegX, kPosX}, {kNegY, kNegZ}, {kPosY, kPosZ}},
         {{kNegY, kPosY}}},
        {"a tunnel along X through stone",
         [](int, int y, int z) { return y % 16 == 5 && z == 7 ? uint16_t{0} : uint16_t{Actors::Stone}; },
         {{kNegX, kPosX}},
         {{kNegX, kPosY}, {kNegZ, kPosZ}, {kNegY, kPosY}}},
        {"water and tall grass hide nothing",
         [](int, int y, int) { return y % 16 < 8 ? uint16_t{Actors::Water} : uint16_t{Actors::TallGrass}; },
         {{kNegY, kPosY}},
         {}},
        {"a wall of leaves parts the sides as stone does",
         [](int x, int, int) { return x == 9 ? uint16_t{Actors::Leaves} : uint16_t{0}; },
         {{kNegY, kPosY}},
         {{kNegX, kPosX}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> snapshot = Snapshot(c.blockAt);
        SectionLinks links;
        links.Compute(snapshot.data());
        for (int section : {0, 7, 15}) {
            for (const auto& [a, b] : c.joined) {
                EXPECT_TRUE(links.Joined(section, a, b)) << section << ": " << a << "-" << b;
                EXPECT_TRUE(links.Joined(section, b, a));
            }
            for (const auto& [a, b] : c.apart) {
                EXPECT_FALSE(links.Joined(section, a, b)) << section << ": " << a << "-" << b;
            }
        }
    }
}

// A camera at the eye looking at the target, with y up.
CCameraData LookAt(float ex, float ey, float ez, float tx, float ty, float tz)
{
    float f[3] = {tx - ex, ty - ey, tz - ez};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f) {
        v /= fl;
    }
    float r[3] = {f[2], 0.0f, -f[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    const float eye[3] = {ex, ey, ez};
    CCameraData camera;
    for (int row = 0; row < 3; ++row) {
        camera.m_world.m[row][0] = r[row];
        camera.m_world.m[row][1] = u[row];
        camera.m_world.m[row][2] = f[row];
        camera.m_world.m[row][3] = eye[row];
    }
    camera.SetProjection(16.0f / 9.0f);
    camera.UpdateView();
    return camera;
}

// Five by five columns from chunk key (-2, -2), ground up to y = 63 (sections 0 to 3 solid), the eye above the
// middle column looking down and north.
class SectionWalking : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorldTest::ItemListEnvironment::Get();
        m_ground = Snapshot([](int, int y, int) { return y < 64 ? uint16_t{Actors::Stone} : uint16_t{0}; });
        m_groundLinks.Compute(m_ground.data());
        m_walk.Reset(-2, -2, 5);
        for (int j = 0; j < 5; ++j) {
            for (int i = 0; i < 5; ++i) {
                m_walk.SetColumn(i, j, &m_groundLinks);
            }
        }
    }
    std::vector<uint32_t> m_ground;
    SectionLinks m_groundLinks;
    CSectionWalk m_walk;
};

TEST_F(SectionWalking, SolidGroundHidesTheSectionsBelowItsTopOne)
{
    // The eye 6 above the ground (section 4) looking north and a little down.
    m_walk.Walk(LookAt(8.0f, 70.0f, 8.0f, 8.0f, 60.0f, 60.0f));
    EXPECT_NE(m_walk.Visible(2, 2) & (1u << 4), 0u);
    // North of the eye the ground's top section and the air above it show, never the sections under them.
    for (int j = 3; j < 5; ++j) {
        const uint16_t visible = m_walk.Visible(2, j);
        EXPECT_NE(visible & (1u << 3), 0u) << j;
        EXPECT_NE(visible & (1u << 4), 0u) << j;
        EXPECT_EQ(visible & 0x0007u, 0u) << j;
    }
    // Behind the eye, out of view, nothing.
    EXPECT_EQ(m_walk.Visible(2, 0), 0u);
}

TEST_F(SectionWalking, AShaftThroughTheGroundShowsTheCaveAtItsFoot)
{
    // The middle column has a shaft down to a cave in section 0 that reaches the north column.
    const std::vector<uint32_t> shaft = Snapshot([](int x, int y, int z) {
        const bool inShaft = x >= 6 && x <= 9 && z >= 6 && z <= 9 && y >= 4;
        const bool inCave = y >= 4 && y <= 10 && z >= 6;
        return y < 64 && !inShaft && !inCave ? uint16_t{Actors::Stone} : uint16_t{0};
    });
    SectionLinks shaftLinks;
    shaftLinks.Compute(shaft.data());
    const std::vector<uint32_t> cave = Snapshot([](int, int y, int) {
        return y < 64 && !(y >= 4 && y <= 10) ? uint16_t{Actors::Stone} : uint16_t{0};
    });
    SectionLinks caveLinks;
    caveLinks.Compute(cave.data());
    m_walk.SetColumn(2, 2, &shaftLinks);
    m_walk.SetColumn(2, 3, &caveLinks);
    m_walk.Walk(LookAt(8.0f, 80.0f, 8.0f, 8.0f, 0.0f, 24.0f));
    EXPECT_NE(m_walk.Visible(2, 2) & 1u, 0u);
    EXPECT_NE(m_walk.Visible(2, 3) & 1u, 0u);
    // A column nothing is known of hides nothing behind it.
    CSectionWalk open;
    open.Reset(-2, -2, 5);
    open.Walk(LookAt(8.0f, 80.0f, 8.0f, 8.0f, 0.0f, 24.0f));
    EXPECT_NE(open.Visible(2, 3) & 1u, 0u);
}

TEST_F(SectionWalking, AnEyeAboveTheWorldLooksIntoTheTopSections)
{
    m_walk.Walk(LookAt(8.0f, 300.0f, 8.0f, 8.0f, 0.0f, 40.0f));
    EXPECT_NE(m_walk.Visible(2, 3) & (1u << 15), 0u);
    EXPECT_NE(m_walk.Visible(2, 3) & (1u << 3), 0u);
    EXPECT_EQ(m_walk.Visible(2, 3) & 0x0007u, 0u);
}

TEST_F(SectionWalking, AnEyeOnTheEdgeOfItsSectionSeesTheSectionsItLooksInto)
{
    // A new player stands at the corner of four columns (x = z = 0 is the middle column's corner): looking level
    // along -Z or -X or both, his own section lies wholly behind the near plane, and the walk must still start there
    // and go on into the sections in front of him.
    const struct {
        float tx;
        float tz;
        int i;
        int j;
    } views[] = {{0.0f, -50.0f, 1, 1}, {-50.0f, 0.0f, 1, 1}, {-50.0f, -50.0f, 1, 1}, {0.0f, -50.0f, 2, 0}};
    for (const auto& view : views) {
        SCOPED_TRACE(std::to_string(view.tx) + ", " + std::to_string(view.tz));
        m_walk.Walk(LookAt(0.0f, 70.0f, 0.0f, view.tx, 70.0f, view.tz));
        EXPECT_NE(m_walk.Visible(view.i, view.j) & (1u << 4), 0u);
        EXPECT_NE(m_walk.Visible(view.i, view.j) & (1u << 3), 0u);
    }
}

}  // namespace
