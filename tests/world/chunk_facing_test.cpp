#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "world/chunk_facing.h"

namespace {

using Multiverse::ChunkFacing;

// A packed chunk vertex at the position, tagged (in its first atlas coordinate) with the quad it came from.
using Corner = Graphics::ChunkVertex;

std::vector<Corner> Quad(uint16_t tag, std::initializer_list<std::initializer_list<float>> corners)
{
    std::vector<Corner> quad;
    for (const auto& c : corners) {
        const float position[3] = {c.begin()[0], c.begin()[1], c.begin()[2]};
        const float normal[3] = {0, 1, 0};
        const float uv[2] = {static_cast<float>(tag) / Graphics::kChunkUvUnits, 0};
        const uint32_t palette[2] = {0, 0};
        quad.push_back(Graphics::MakeChunkVertex(position, normal, uv, palette, Graphics::kChunkSkyLight));
    }
    return quad;
}

uint16_t Tag(const Corner& corner) { return corner.m_uv[0]; }

// Groups the quads in place, as a mesher groups its scratch array into the mesh's buffer.
void Group(ChunkFacing& facing, std::vector<Corner>& corners, const Math::VectorInt3& origin = {0, 0, 0})
{
    const std::vector<Corner> source = corners;
    facing.GroupInto(source.data(), corners.data(), static_cast<uint32_t>(corners.size() / 4), origin);
}

// The quads' corners one after another, as a mesh holds them.
std::vector<Corner> Corners(const std::vector<std::vector<Corner>>& quads)
{
    std::vector<Corner> corners;
    for (const auto& q : quads) {
        corners.insert(corners.end(), q.begin(), q.end());
    }
    return corners;
}

TEST(ChunkFacing, QuadsAreGroupedByTheSideTheyShowAndByPlaneKeepingTheirOrderWithinAPlane)
{
    // The same corners wound both ways face opposite sides; a slanted quad and a bow tie (its triangles facing
    // opposite ways) are drawn always. Quads 0, 3 and 8 face -X (the block models' winding), 0 and 8 in one plane.
    const std::vector<std::vector<Corner>> quads = {
        Quad(0, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}),
        Quad(1, {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}),
        Quad(2, {{3, 0, 0}, {3, 0, 1}, {3, 1, 1}, {3, 1, 0}}),
        Quad(3, {{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}),
        Quad(4, {{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}}),
        Quad(5, {{0, 0, 7}, {1, 0, 7}, {1, 1, 7}, {0, 1, 7}}),
        Quad(6, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}),
        Quad(7, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}),
        Quad(8, {{1, 0, 1}, {1, 1, 1}, {1, 1, 2}, {1, 0, 2}}),
    };
    std::vector<Corner> corners = Corners(quads);
    ChunkFacing facing;
    // The vertices are relative to the mesh's origin; the planes are the world's.
    Group(facing, corners, Math::VectorInt3{16, 0, -32});

    std::vector<std::vector<uint16_t>> tags(ChunkFacing::kGroups);
    for (uint32_t g = 0; g < ChunkFacing::kGroups; ++g) {
        for (uint32_t q = facing.GroupFirst(g); q < facing.GroupEnd(g); ++q) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(Tag(corners[4 * q + k]), Tag(corners[4 * q]));
            }
            tags[g].push_back(Tag(corners[4 * q]));
        }
    }
    EXPECT_EQ(facing.m_firstQuad[ChunkFacing::kRuns], quads.size());
    // Groups +X, -X, +Y, -Y, +Z, -Z, the rest; -X's planes smallest first (the nearest to an eye that sees them).
    const std::vector<std::vector<uint16_t>> expected = {{2}, {0, 8, 3}, {4}, {}, {}, {5}, {1, 6, 7}};
    EXPECT_EQ(tags, expected);
    // Each plane of a group is a cluster of its own, its box relative to the mesh's origin.
    const uint32_t minusX = 1 * ChunkFacing::kSections;
    ASSERT_EQ(facing.m_firstCluster[minusX + 1] - facing.m_firstCluster[minusX], 2u);
    const ChunkFacing::Cluster& first = facing.m_clusters[facing.m_firstCluster[minusX]];
    EXPECT_EQ(first.m_low[0], 16);
    EXPECT_EQ(first.m_high[2], 32);
    EXPECT_EQ(facing.m_clusters[facing.m_firstCluster[minusX] + 1].m_high[0], 32);
    EXPECT_EQ(facing.m_origin[0], 16.0f);
}

// The face of the unit cube at the corner given, wound to show its side (the block models' winding: the cross
// product of the first two edges points away from it).
std::vector<Corner> CubeFace(uint16_t tag, const float at[3], int face)
{
    const int axis = face / 2;
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    const float steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float corners[4][3];
    for (int k = 0; k < 4; ++k) {
        corners[k][axis] = at[axis] + static_cast<float>(face % 2);
        corners[k][u] = at[u] + steps[k][0];
        corners[k][w] = at[w] + steps[k][1];
    }
    // (p1 - p0) x (p2 - p0) along the axis is +1 here; a face showing its positive side needs it negative.
    if (face % 2 == 1) {
        std::swap(corners[1], corners[3]);
    }
    return Quad(tag, {{corners[0][0], corners[0][1], corners[0][2]},
                      {corners[1][0], corners[1][1], corners[1][2]},
                      {corners[2][0], corners[2][1], corners[2][2]},
                      {corners[3][0], corners[3][1], corners[3][2]}});
}

std::vector<std::pair<uint32_t, uint32_t>> Ranges(const ChunkFacing& facing, const float eye[3],
                                                  const Math::Vector4* pPlanes = nullptr,
                                                  uint16_t sections = ChunkFacing::kAllSections)
{
    std::vector<Graphics::IndexRange> out;
    facing.RangesFacing(eye, sections, pPlanes, ChunkFacing::kOpaque, out);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const Graphics::IndexRange& range : out) {
        got.emplace_back(range.m_first, range.m_count);
    }
    return got;
}

TEST(ChunkFacing, OnlyPlanesTheEyeCanSeeAreDrawnAdjacentOnesMerged)
{
    // The six faces of the unit cube at (8, 100, 8) in section 6, one a group, and a slanted quad drawn always.
    const float at[3] = {8, 100, 8};
    std::vector<Corner> corners = Quad(6, {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}});
    for (const int face : {1, 0, 3, 2, 5, 4}) {  // +X, -X, +Y, -Y, +Z, -Z (faces 0-5 are -X to +Z): groups 0-5
        const std::vector<Corner> quad = CubeFace(static_cast<uint16_t>(face), at, face);
        corners.insert(corners.end(), quad.begin(), quad.end());
    }
    ChunkFacing facing;
    Group(facing, corners);
    for (uint32_t g = 0; g < ChunkFacing::kGroups; ++g) {
        EXPECT_EQ(facing.GroupEnd(g) - facing.GroupFirst(g), 1u) << "group " << g;
    }
    const struct {
        const char* name;
        float eye[3];
        std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count
    } cases[] = {
        {"inside the cube: only the other quad", {8.5f, 100.5f, 8.5f}, {{36, 6}}},
        {"beyond +X", {20, 100.5f, 8.5f}, {{0, 6}, {36, 6}}},
        {"beyond -X, above and beyond -Z: -X with +Y, then -Z with the rest", {0, 110, 0}, {{6, 12}, {30, 12}}},
        {"on the -X plane itself, within the margin", {8, 100.5f, 8.5f}, {{6, 6}, {36, 6}}},
        {"beyond +Y and +Z: +Y, then +Z", {8.5f, 120, 30}, {{12, 6}, {24, 6}, {36, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ranges(facing, c.eye), c.ranges);
    }
}

TEST(ChunkFacing, PlanesBehindTheEyeAndBoxesOutsideTheViewAreLeftOutTheNearestDrawnFirst)
{
    // Three tops (wound as the block models wind a +Y face) in section 0: two side by side at y = 4, one at 12.
    const std::vector<std::vector<Corner>> quads = {
        Quad(0, {{0, 4, 0}, {1, 4, 0}, {1, 4, 1}, {0, 4, 1}}),
        Quad(1, {{0, 12, 0}, {1, 12, 0}, {1, 12, 1}, {0, 12, 1}}),
        Quad(2, {{5, 4, 0}, {6, 4, 0}, {6, 4, 1}, {5, 4, 1}}),
    };
    std::vector<Corner> corners = Corners(quads);
    ChunkFacing facing;
    Group(facing, corners);
    ASSERT_EQ(facing.GroupEnd(2) - facing.GroupFirst(2), 3u);
    // Two clusters, the higher plane (the nearer to an eye above) first.
    ASSERT_EQ(facing.m_firstCluster[2 * ChunkFacing::kSections + 1] - facing.m_firstCluster[2 * ChunkFacing::kSections],
              2u);
    EXPECT_EQ(Tag(corners[0]), 1);
    const float above[3] = {0.5f, 20, 0.5f};
    const float between[3] = {0.5f, 8, 0.5f};
    const float below[3] = {0.5f, 0, 0.5f};
    using Ranges_ = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(Ranges(facing, above), (Ranges_{{0, 18}}));
    EXPECT_EQ(Ranges(facing, between), (Ranges_{{6, 12}}));
    EXPECT_TRUE(Ranges(facing, below).empty());
    // A view keeping x <= 3 still has part of the lower plane's box (x 0 to 6); one keeping x >= 7 has neither.
    Math::Vector4 planes[6];
    for (Math::Vector4& plane : planes) {
        plane = {0, 0, 0, 1};
    }
    planes[0] = {-1, 0, 0, 3};
    EXPECT_EQ(Ranges(facing, above, planes), (Ranges_{{0, 18}}));
    planes[0] = {1, 0, 0, -7};
    EXPECT_TRUE(Ranges(facing, above, planes).empty());
}

}  // namespace

namespace {

// Quads at the heights given, each facing one way across Y (tops at y, bottoms at y, sides from y to y + 1).
TEST(ChunkFacing, QuadsAreOrderedByTheSectionOfTheirCellAndOnlyTheMaskedSectionsAreDrawn)
{
    const std::vector<std::vector<Corner>> quads = {
        // The top of the cell at y = 15 lies at 16, in section 0; a bottom at 16 is the cell at 16, section 1.
        Quad(0, {{0, 16, 0}, {1, 16, 0}, {1, 16, 1}, {0, 16, 1}}),
        Quad(1, {{0, 16, 0}, {0, 16, 1}, {1, 16, 1}, {1, 16, 0}}),
        Quad(2, {{0, 40, 0}, {1, 40, 0}, {1, 40, 1}, {0, 40, 1}}),
        Quad(3, {{0, 3, 0}, {1, 3, 0}, {1, 3, 1}, {0, 3, 1}}),
        // A side of the cell at y = 31, and one of the cell at 32.
        Quad(4, {{1, 31, 0}, {1, 32, 0}, {1, 32, 1}, {1, 31, 1}}),
        Quad(5, {{1, 32, 0}, {1, 33, 0}, {1, 33, 1}, {1, 32, 1}}),
    };
    std::vector<Corner> corners = Corners(quads);
    ChunkFacing facing;
    Group(facing, corners);
    const auto tagsOfRun = [&](uint32_t group, uint32_t section) {
        std::vector<uint16_t> tags;
        const uint32_t run = group * ChunkFacing::kSections + section;
        for (uint32_t q = facing.m_firstQuad[run]; q < facing.m_firstQuad[run + 1]; ++q) {
            tags.push_back(Tag(corners[4 * q]));
        }
        return tags;
    };
    // Quads 0, 2 and 3 are tops (wound as the block models wind a +Y face) in sections 0, 0 and 2, within a section
    // the highest first (the nearest to an eye above); quad 1 is a bottom, quads 4 and 5 sides facing -X.
    EXPECT_EQ(tagsOfRun(2, 0), (std::vector<uint16_t>{0, 3}));
    EXPECT_EQ(tagsOfRun(2, 2), (std::vector<uint16_t>{2}));
    EXPECT_EQ(tagsOfRun(3, 1), (std::vector<uint16_t>{1}));
    EXPECT_EQ(tagsOfRun(1, 1), (std::vector<uint16_t>{4}));
    EXPECT_EQ(tagsOfRun(1, 2), (std::vector<uint16_t>{5}));

    // From high above and in front of the sides, the mask keeping sections 0 and 2: the side in section 2, then
    // the tops from the highest section down, the nearest first; the bottom (in section 1 and facing away) and the
    // side in section 1 are left out.
    const float eye[3] = {0.5f, 500.0f, 0.5f};
    std::vector<Graphics::IndexRange> out;
    facing.RangesFacing(eye, 0x0005, nullptr, ChunkFacing::kOpaque, out);
    std::vector<uint16_t> order;
    for (const Graphics::IndexRange& range : out) {
        for (uint32_t i = range.m_first; i < range.m_first + range.m_count; i += 6) {
            order.push_back(Tag(corners[4 * (i / 6)]));
        }
    }
    EXPECT_EQ(order, (std::vector<uint16_t>{5, 2, 0, 3}));
}

// Quads whose texels the shader cuts come after all the others, grouped the same way, and are drawn apart.
TEST(ChunkFacing, QuadsWithCutTexelsFormALayerOfTheirOwn)
{
    std::vector<Corner> corners = Quad(0, {{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}});
    const std::vector<Corner> cut = Quad(1, {{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}});
    corners.insert(corners.begin(), cut.begin(), cut.end());
    for (int k = 0; k < 4; ++k) {
        corners[k].m_flags |= Graphics::kChunkCut;
    }
    ChunkFacing facing;
    Group(facing, corners);
    const float eye[3] = {0.5f, 20.0f, 0.5f};
    for (uint32_t layer : {ChunkFacing::kOpaque, ChunkFacing::kCut}) {
        SCOPED_TRACE(layer);
        std::vector<Graphics::IndexRange> out;
        facing.RangesFacing(eye, ChunkFacing::kAllSections, nullptr, layer, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].m_first, 6 * layer);
        EXPECT_EQ(out[0].m_count, 6u);
        EXPECT_EQ(Tag(corners[4 * layer]), layer == ChunkFacing::kCut ? 1 : 0);
    }
}

// A run's shape tells whether it may leave another depth: of an opaque run only its corners count, of a cut one also
// its atlas coordinates (which texels are cut); any change of one run leaves the others' shapes alone.
TEST(ChunkFacing, ARunsShapeChangesWithTheDepthItCanLeaveOnly)
{
    constexpr uint32_t kOpaqueSide = 1 * ChunkFacing::kSections;                         // -X, section 0
    constexpr uint32_t kCutTop = ChunkFacing::kLayerRuns + 2 * ChunkFacing::kSections;  // +Y, section 0, cut
    const auto mesh = [](uint16_t sideTag, float sideX, uint16_t topTag, bool extraSide) {
        std::vector<Corner> corners = Quad(sideTag, {{sideX, 0, 0}, {sideX, 1, 0}, {sideX, 1, 1}, {sideX, 0, 1}});
        std::vector<Corner> top = Quad(topTag, {{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}});
        for (Corner& corner : top) {
            corner.m_flags |= Graphics::kChunkCut;
        }
        corners.insert(corners.end(), top.begin(), top.end());
        if (extraSide) {
            const std::vector<Corner> side = Quad(sideTag, {{1, 0, 2}, {1, 1, 2}, {1, 1, 3}, {1, 0, 3}});
            corners.insert(corners.end(), side.begin(), side.end());
        }
        return corners;
    };
    std::vector<Corner> base = mesh(0, 1, 0, false);
    ChunkFacing before;
    Group(before, base, Math::VectorInt3{16, 0, -32});
    float low[3];
    float high[3];
    ASSERT_TRUE(before.RunBox(kOpaqueSide, low, high));
    EXPECT_NEAR(low[0], 17.0f - ChunkFacing::kMargin, 1e-6f);
    EXPECT_NEAR(high[1], 1.0f + ChunkFacing::kMargin, 1e-6f);
    EXPECT_NEAR(low[2], -32.0f - ChunkFacing::kMargin, 1e-6f);
    EXPECT_FALSE(before.RunBox(kOpaqueSide + 1, low, high));

    const struct {
        const char* name;
        std::vector<Corner> corners;
        bool sideChanges;
        bool topChanges;
    } cases[] = {
        {"the side's texture", mesh(7, 1, 0, false), false, false},
        {"the side moved", mesh(0, 2, 0, false), true, false},
        {"a side added", mesh(0, 1, 0, true), true, false},
        {"the cut top's texture", mesh(0, 1, 7, false), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Corner> corners = c.corners;
        ChunkFacing after;
        Group(after, corners, Math::VectorInt3{16, 0, -32});
        for (uint32_t run = 0; run < ChunkFacing::kRuns; ++run) {
            const bool changes = (run == kOpaqueSide && c.sideChanges) || (run == kCutTop && c.topChanges);
            EXPECT_EQ(after.m_shapes[run] != before.m_shapes[run], changes) << run;
        }
    }
    before.Clear();
    EXPECT_FALSE(before.RunBox(kOpaqueSide, low, high));
}

// Planes wholly among the frame's unseen surfaces are left out, and a mesh all of whose planes are, at once; a sky
// object behind a far plane keeps it.
TEST(ChunkFacing, PlanesAmongTheUnseenSurfacesAreLeftOut)
{
    const float near[3] = {0, 0, 0};
    const float far[3] = {14, 1, 0};  // a plane of its own
    std::vector<Corner> corners = CubeFace(0, near, 3);
    const std::vector<Corner> farTop = CubeFace(1, far, 3);
    corners.insert(corners.end(), farTop.begin(), farTop.end());
    ChunkFacing facing;
    Group(facing, corners);
    const float eye[3] = {-8.0f, 4.0f, 0.5f};
    App::SkyPatches behindFar;
    const float towardFar[3] = {14.5f - eye[0], 2.0f - eye[1], 0.0f};
    behindFar.AddDisc(towardFar, 0.01f);
    struct Case {
        float beyond;
        const App::SkyPatches* pSky;
        std::vector<uint16_t> drawn;  // tags
    };
    const Case cases[] = {
        {30.0f, nullptr, {0, 1}},
        {12.0f, nullptr, {0}},
        {5.0f, nullptr, {}},
        {12.0f, &behindFar, {0, 1}},
        {5.0f, &behindFar, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond);
        std::vector<Graphics::IndexRange> out;
        facing.RangesFacing(eye, ChunkFacing::kAllSections, nullptr, ChunkFacing::kOpaque, out,
                            App::UnseenSurfaces{c.beyond, c.pSky});
        std::vector<uint16_t> drawn;
        for (const Graphics::IndexRange& range : out) {
            for (uint32_t q = range.m_first / 6; q < (range.m_first + range.m_count) / 6; ++q) {
                drawn.push_back(Tag(corners[4 * q]));
            }
        }
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.drawn);
    }
}

}  // namespace
