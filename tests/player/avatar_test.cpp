/*
 * Checks how a coloured point cloud becomes a voxel mesh and how an avatar owns that mesh over its
 * life. The mesh tests write small PLY texts, parse them with CPointCloudLoader and hand the
 * points to CAvatarPart::BuildMesh, then compare vertices and indices with values worked out by
 * hand or counted separately. The last test follows CPlayerAvatar through Init, the wait for its
 * build job, Update and Release, watching the shared destroy queue for what is let go.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <tuple>

#include "core/destroy_queue.h"
#include "player/avatar_part.h"
#include "player/player_avatar.h"
#include "resources/point_cloud_loader.h"
#include "world/world_fixture.h"

namespace {

using namespace Actors;

const std::string kRobotPath = std::string(ORRIVANE_RESOURCES_DIR) + "/Models/Player/robot.ply";

// The span only views the loader's points, so the cloud has to stay alive until BuildMesh returns.
bool Build(CAvatarPart& part, const CPointCloudLoader& cloud)
{
    return part.BuildMesh(std::span<const CloudPoint>(cloud.m_points.get(), cloud.m_count), cloud.m_minimum,
                          cloud.m_maximum);
}

// The part's mesh from a point cloud of the lines given, with or without the alpha property.
bool Build(CAvatarPart& part, const std::string& points, bool alpha)
{
    // The PLY header must state the number of vertices, which is counted here by newlines, so each
    // point in the text has to end with one. Two points give "element vertex 2", an empty string
    // gives 0.
    size_t count = 0;
    for (char c : points) {
        count += c == '\n' ? 1 : 0;
    }
    const std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(count) +
                             "\nproperty int x\nproperty int y\nproperty int z\nproperty uchar red\n"
                             "property uchar green\nproperty uchar blue\n" +
                             (alpha ? "property uchar alpha\n" : "") + "end_header\n" + points;
    CPointCloudLoader cloud;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(cloud.Parse(text, nullptr)) << text;
    return Build(part, cloud);
}

const AvatarVertex& VertexAt(const CAvatarPart& part, uint32_t index)
{
    // The index isn't checked here; callers compare m_vertexCount first. The reference points into
    // the part's mesh and lasts no longer than that.
    return reinterpret_cast<const AvatarVertex*>(part.m_mesh.m_vertices)[index];
}

TEST(AvatarMesh, OnlyFacesBetweenASolidCellAndAnEmptyOneAreBuilt)
{
    struct Case {
        const char* what;
        const char* points;
        bool alpha;
        uint32_t faces;
    };
    // A lone cell has 6 faces and each touching pair hides 2. Two neighbours give 2 * 6 - 2 = 10,
    // and the cube of eight has 12 touching pairs, so 8 * 6 - 12 * 2 = 24. A point with alpha 0
    // hides nothing, and when it comes later in the same cell it clears that cell.
    const Case cases[] = {
        {"a single point", "0 0 0 255 0 0\n", false, 6},
        {"two neighbours", "0 0 0 255 0 0\n1 0 0 0 255 0\n", false, 10},
        {"two with a gap", "0 0 0 255 0 0\n2 0 0 0 255 0\n", false, 12},
        {"an empty point beside a solid one", "0 0 0 9 9 9 255\n0 0 1 9 9 9 0\n", true, 6},
        {"a later empty point in the same cell", "0 0 0 9 9 9 255\n0 0 0 9 9 9 0\n", true, 0},
        {"a cube of eight", "0 0 0 1 1 1\n1 0 0 1 1 1\n0 1 0 1 1 1\n1 1 0 1 1 1\n0 0 1 1 1 1\n1 0 1 1 1 1\n"
                            "0 1 1 1 1 1\n1 1 1 1 1 1\n", false, 24},
        {"no points", "", false, 0},
    };
    for (const Case& c : cases) {
        CAvatarPart part(CAvatarPart::kRootKey);
        ASSERT_TRUE(Build(part, c.points, c.alpha)) << c.what;
        // A face has its own 4 vertices, shared with no other face, and 6 indices for two
        // triangles: 10 faces make 40 vertices and 60 indices.
        EXPECT_EQ(part.m_mesh.m_vertexCount, 4 * c.faces) << c.what;
        EXPECT_EQ(part.m_mesh.m_indexCount, 6 * c.faces) << c.what;
        EXPECT_EQ(part.m_mesh.m_vertexStride, 48u);
    }
}

TEST(AvatarMesh, AVoxelsFacesLieHalfACellAroundItsCentreInTheFacesOrder)
{
    // The file's second value is the height's neighbour: (2, 1, 3) in the file is x 2, y 3, z 1.
    CAvatarPart part(CAvatarPart::kRootKey);
    ASSERT_TRUE(Build(part, "2 1 3 255 51 0\n", false));
    ASSERT_EQ(part.m_mesh.m_vertexCount, 24u);
    // -X first: corners (-,-,+), (-,-,-), (-,+,-), (-,+,+) around the centre (2.5, 3.5, 1.5).
    const float corners[4][3] = {{2.0f, 3.0f, 2.0f}, {2.0f, 3.0f, 1.0f}, {2.0f, 4.0f, 1.0f}, {2.0f, 4.0f, 2.0f}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t k = 0; k < 4; ++k) {
        const AvatarVertex& v = VertexAt(part, k);
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(v.position[a], corners[k][a]) << "corner " << k;
        }
        EXPECT_EQ(v.normal[0], -1.0f);
        EXPECT_FLOAT_EQ(v.colour[0], 1.0f);
        // Colour bytes are scaled to the range 0 to 1: 51 / 255 = 0.2.
        EXPECT_FLOAT_EQ(v.colour[1], 0.2f);
        EXPECT_FLOAT_EQ(v.colour[3], 1.0f);  // six properties: opaque
        EXPECT_EQ(v.uv[0], uvs[k][0]);
        EXPECT_EQ(v.uv[1], uvs[k][1]);
    }
    // +Z last: its first corner is (+, -, +).
    const AvatarVertex& last = VertexAt(part, 20);
    // Five faces of four vertices come before this one, so it starts at vertex 5 * 4 = 20.
    EXPECT_EQ(last.normal[2], 1.0f);
    EXPECT_FLOAT_EQ(last.position[0], 3.0f);
    EXPECT_FLOAT_EQ(last.position[1], 3.0f);
    EXPECT_FLOAT_EQ(last.position[2], 2.0f);
    const auto* indices = reinterpret_cast<const uint16_t*>(part.m_mesh.m_indices);
    // A quad is split along its 0-2 diagonal into (0, 1, 2) and (0, 2, 3). The second face repeats
    // the pattern with 4 added.
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(indices[i], expected[i]);
    }
}

TEST(AvatarMesh, TheBakedRobotShowsEveryFaceOfItsVoxelsThatNoNeighbourHides)
{
    CPointCloudLoader robot;
    robot.Load(kRobotPath.c_str());
    ASSERT_GT(robot.m_count, 0u);
    // Counts the exposed faces a second way, without the mesh code. The set follows file order, so
    // a later transparent point removes a cell and a later opaque one restores it, as in the mesh.
    // The swap of the file's axes doesn't matter, since swapping axes leaves the number of
    // touching pairs unchanged.
    std::set<std::tuple<int, int, int>> solid;
    for (uint64_t i = 0; i < robot.m_count; ++i) {
        const CloudPoint& p = robot.m_points[i];
        if (p.a != 0.0f) {
            solid.insert({p.x, p.y, p.z});
        } else {
            solid.erase({p.x, p.y, p.z});
        }
    }
    uint32_t exposed = 0;
    for (const auto& [x, y, z] : solid) {
        const std::tuple<int, int, int> neighbours[6] = {{x - 1, y, z}, {x + 1, y, z}, {x, y - 1, z},
                                                         {x, y + 1, z}, {x, y, z - 1}, {x, y, z + 1}};
        for (const auto& n : neighbours) {
            exposed += solid.count(n) == 0 ? 1 : 0;
        }
    }
    CAvatarPart part(CAvatarPart::kRootKey);
    ASSERT_TRUE(Build(part, robot));
    EXPECT_EQ(part.m_mesh.m_vertexCount, 4 * exposed);
    EXPECT_EQ(part.m_mesh.m_indexCount, 6 * exposed);
    EXPECT_LT(exposed, 6 * solid.size());  // the robot's voxels touch
}

TEST(AvatarMesh, ACloudSpreadFarBeyondAPlayerModelOrWithMoreFacesThanItsIndicesReachIsRefused)
{
    CAvatarPart part(CAvatarPart::kRootKey);
    // Both clouds hold just two points but span a huge box: the first covers 2001 * 2001 cells,
    // and the second is 2^32 cells wide, more than a 32-bit extent can hold. The text still
    // parses; it is BuildMesh that must refuse.
    EXPECT_FALSE(Build(part, "0 0 0 1 1 1\n2000 2000 0 1 1 1\n", false));
    EXPECT_FALSE(Build(part, "-2147483648 0 0 1 1 1\n2147483647 0 0 1 1 1\n", false));
    EXPECT_EQ(part.m_mesh.m_vertexCount, 0u);
    // Lone voxels a cell apart: 2730 of them fit 16-bit indices, 2731 do not.
    const auto lone = [](int count) {
        std::string points;
        for (int i = 0; i < count; ++i) {
            // Steps of 2 leave an empty cell between voxels, so all 6 faces of each one show, or
            // 24 vertices. 2730 * 24 = 65520 stays within the 65536 vertices a 16-bit index can
            // reach, while 2731 * 24 = 65544 doesn't.
            points += std::to_string(2 * i) + " 0 0 1 1 1\n";
        }
        return points;
    };
    CAvatarPart fits(CAvatarPart::kRootKey);
    EXPECT_TRUE(Build(fits, lone(2730), false));
    EXPECT_EQ(fits.m_mesh.m_vertexCount, 2730u * 24u);
    EXPECT_FALSE(Build(part, lone(2731), false));
}

TEST(PlayerAvatar, BuildsOnAJobAttachesOnItsNextUpdateAndLetsItsPartsGoThroughTheDestroyQueue)
{
    // Declared before the avatars, so it is destroyed after them.
    WorldTest::LoaderScope loader;
    // One leaves before its build has been seen: the release waits for the job, then lets what it built go.
    {
        CPlayerAvatar leaving;
        leaving.m_modelPath = kRobotPath;
        leaving.Init();
        // The queue is shared by the whole process, so the test compares with the count taken just
        // before Release and not with a fixed number.
        const uint64_t queued = CDestroyQueue::Get().Count();
        leaving.Release();
        EXPECT_EQ(CDestroyQueue::Get().Count(), queued + 2);  // the root part's renderer and the tag's
        EXPECT_FALSE(leaving.IsBuilt());
    }

    CPlayerAvatar avatar;
    avatar.m_modelPath = kRobotPath;
    avatar.SetName(u"Ada");
    avatar.Init();
    ASSERT_TRUE(avatar.m_buildJob.m_future.valid());
    // Waiting finishes the job but attaches nothing. That happens in Update, which is why IsBuilt
    // is checked after it.
    avatar.m_buildJob.m_future.wait();
    // Set before Update, so that one call must both attach the parts and carry this position down
    // to the root and the name tag.
    avatar.m_transform.m_worldPosition = {10.0f, 20.0f, 30.0f, 1.0f};
    avatar.Update();
    ASSERT_TRUE(avatar.IsBuilt());
    // The parts hold the address of the avatar's transform, so the avatar must stay in place while
    // they are attached.
    EXPECT_EQ(avatar.m_body.m_transform.m_parent, &avatar.m_transform);
    EXPECT_EQ(avatar.m_nameTag.m_transform.m_parent, &avatar.m_transform);
    EXPECT_EQ(avatar.m_nameTag.m_text.m_capacity, 3u);
    const CAvatarPart& root = *avatar.m_body.m_builder.m_root;
    EXPECT_EQ(root.m_nameKey, CAvatarPart::kRootKey);
    EXPECT_EQ(root.m_transform.m_worldPosition, avatar.m_transform.m_worldPosition);
    // Six voxels make one world unit.
    EXPECT_FLOAT_EQ(root.m_transform.m_worldScale.x, 1.0f / 6.0f);
    EXPECT_EQ(avatar.m_nameTag.m_transform.m_worldPosition, avatar.m_transform.m_worldPosition);
    EXPECT_EQ(avatar.m_body.m_builder.m_loader.m_points, nullptr);  // the cloud is let go once meshed

    const uint64_t queued = CDestroyQueue::Get().Count();
    avatar.Release();
    EXPECT_EQ(CDestroyQueue::Get().Count(), queued + 2);
    EXPECT_FALSE(avatar.IsBuilt());
    EXPECT_EQ(avatar.m_body.m_builder.m_root, nullptr);
    // Empties the shared queue while the loader still exists, so nothing from this test is left
    // for the next.
    CDestroyQueue::Get().DrainAll();
}

}  // namespace
