#include <gtest/gtest.h>

#include <vector>

#include "graphics/camera_data.h"
#include "world/chunk_hidden_runs.h"

namespace {

using Multiverse::CChunkHiddenRuns;
using Multiverse::ChunkFacing;
using Box = CChunkHiddenRuns::Box;
using Footprint = CChunkHiddenRuns::Footprint;

constexpr uint32_t kMinusX = 1 * ChunkFacing::kSections;  // -X, section 0
constexpr uint32_t kHighTop = 2 * ChunkFacing::kSections + 3;  // +Y, section 3

// A mesh of two quads: one facing -X at x in section 0, one facing up at y = 60 (section 3).
ChunkFacing Mesh(float x, const Math::VectorInt3& origin)
{
    const float corners[2][4][3] = {
        {{x, 0, 0}, {x, 1, 0}, {x, 1, 1}, {x, 0, 1}},
        {{0, 60, 0}, {1, 60, 0}, {1, 60, 1}, {0, 60, 1}},
    };
    std::vector<Graphics::ChunkVertex> vertices;
    for (const auto& quad : corners) {
        for (const auto& position : quad) {
            const float normal[3] = {0, 1, 0};
            const float uv[2] = {0, 0};
            const uint32_t palette[2] = {0, 0};
            vertices.push_back(Graphics::MakeChunkVertex(position, normal, uv, palette, 0));
        }
    }
    std::vector<Graphics::ChunkVertex> grouped(vertices.size());
    ChunkFacing facing;
    facing.GroupInto(vertices.data(), grouped.data(), 2, origin);
    return facing;
}

Box RunBox(const ChunkFacing& facing, uint32_t run)
{
    Box box;
    EXPECT_TRUE(facing.RunBox(run, box.m_low, box.m_high));
    return box;
}

bool Same(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        if (a.m_low[k] != b.m_low[k] || a.m_high[k] != b.m_high[k]) {
            return false;
        }
    }
    return true;
}

// What a chunk draws is followed frame to frame: only the runs whose drawing changed give their boxes, before and
// after, and a chunk that missed a frame starts afresh.
TEST(ChunkHiddenRuns, FollowingGivesTheBoxesOfTheRunsWhoseDrawingChanged)
{
    const Math::VectorInt3 origin{32, 0, 48};
    const ChunkFacing first = Mesh(1, origin);
    const ChunkFacing moved = Mesh(2, origin);
    const ChunkFacing reshaded = Mesh(1, origin);  // the same corners in a mesh built again
    const Box side = RunBox(first, kMinusX);
    const Box top = RunBox(first, kHighTop);
    const Box movedSide = RunBox(moved, kMinusX);
    const struct {
        const char* name;
        uint64_t frame;
        const ChunkFacing* pFacing;
        uint32_t swaps;
        uint16_t sections;
        std::vector<Box> changed;
    } steps[] = {
        {"first seen", 1, &first, 1, ChunkFacing::kAllSections, {}},
        {"as before", 2, &first, 1, ChunkFacing::kAllSections, {}},
        {"the same shapes swapped in", 3, &reshaded, 2, ChunkFacing::kAllSections, {}},
        {"section 3 out of the walk", 4, &reshaded, 2, 0x0001, {top}},
        {"the side moved", 5, &moved, 3, 0x0001, {side, movedSide}},
        {"nothing drawn", 6, nullptr, 3, 0x0001, {movedSide}},
        {"drawn again", 7, &moved, 3, ChunkFacing::kAllSections, {movedSide, top}},
        {"after a missed frame", 9, &first, 4, ChunkFacing::kAllSections, {}},
    };
    CChunkHiddenRuns runs;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<Box> changed;
        runs.Follow(step.frame, step.pFacing, step.swaps, step.sections, changed);
        ASSERT_EQ(changed.size(), step.changed.size());
        for (size_t k = 0; k < changed.size(); ++k) {
            EXPECT_TRUE(Same(changed[k], step.changed[k])) << k;
        }
    }
}

// A camera at the eye looking along +Z.
CCameraData CameraAt(float x, float y, float z)
{
    CCameraData camera;
    camera.m_world = Math::kMatIdentity;
    camera.m_world.m[0][3] = x;
    camera.m_world.m[1][3] = y;
    camera.m_world.m[2][3] = z;
    camera.SetProjection(16.0f / 9.0f);
    camera.UpdateView();
    return camera;
}

Footprint Of(const CCameraData& camera, const Box& box) { return Footprint::Of(camera, box.m_low, box.m_high); }

// Footprints are taken from the eye wherever it stands in the world: boxes apart on the screen do not meet, boxes
// that overlap there do, and a box reaching behind the eye meets everything.
TEST(ChunkHiddenRuns, FootprintsMeetWhereTheBoxesMayCoverTheSamePixels)
{
    const CCameraData camera = CameraAt(1000.5f, 70.0f, -2000.5f);
    const Box ahead{{999.0f, 69.0f, -1990.0f}, {1002.0f, 71.0f, -1989.0f}};
    const Box beside{{1001.5f, 70.5f, -1990.0f}, {1004.0f, 72.0f, -1989.0f}};
    const Box right{{1004.0f, 69.0f, -1990.0f}, {1006.0f, 71.0f, -1989.0f}};
    const Box offScreen{{1020.0f, 69.0f, -1990.0f}, {1022.0f, 71.0f, -1989.0f}};
    const Box behind{{1010.0f, 69.0f, -2010.0f}, {1011.0f, 71.0f, -2001.0f}};
    const Footprint centre = Of(camera, ahead);
    EXPECT_LT(centre.m_low[0], 0.0f);
    EXPECT_GT(centre.m_high[0], 0.0f);
    EXPECT_LT(centre.m_low[1], 0.0f);
    EXPECT_GT(centre.m_high[1], 0.0f);
    EXPECT_GT(centre.m_low[0], -1.0f);
    EXPECT_TRUE(centre.Meets(Of(camera, beside)));
    EXPECT_FALSE(centre.Meets(Of(camera, right)));
    EXPECT_FALSE(centre.Meets(Of(camera, offScreen)));
    EXPECT_TRUE(Of(camera, behind).Meets(Of(camera, offScreen)));
    EXPECT_TRUE(centre.MeetsAny({Of(camera, right), Of(camera, beside)}));
    EXPECT_FALSE(centre.MeetsAny({Of(camera, right), Of(camera, offScreen)}));
}

}  // namespace
