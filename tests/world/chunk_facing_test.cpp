#include <gtest/gtest.h>

#include <cstring>
#include <set>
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
        quad.push_back(Graphics::MakeChunkVertex(position, normal, uv, palette, true));
    }
    return quad;
}

uint16_t Tag(const Corner& corner) { return corner.m_uv[0]; }

TEST(ChunkFacing, QuadsAreGroupedByTheSideTheyShowAndKeepTheirOrderWithinAGroup)
{
    // The same corners wound both ways face opposite sides; a slanted quad and a bow tie (its triangles facing
    // opposite ways) are drawn always.
    std::vector<Corner> corners;
    const std::vector<std::vector<Corner>> quads = {
        Quad(0, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}),
        Quad(1, {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}),
        Quad(2, {{3, 0, 0}, {3, 0, 1}, {3, 1, 1}, {3, 1, 0}}),
        Quad(3, {{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}),
        Quad(4, {{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}}),
        Quad(5, {{0, 0, 7}, {1, 0, 7}, {1, 1, 7}, {0, 1, 7}}),
        Quad(6, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}),
        Quad(7, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}),
    };
    for (const auto& q : quads) {
        corners.insert(corners.end(), q.begin(), q.end());
    }
    ChunkFacing facing;
    // The vertices are relative to the mesh's origin; the planes are the world's.
    facing.Group(corners.data(), static_cast<uint32_t>(quads.size()), Math::VectorInt3{16, 0, -32});

    // Quads 0 and 3 wind one way across X, quad 2 the other: one pair of groups holds {0, 3}, the other {2}.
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
    const bool plusFirst = tags[0].size() == 2;
    EXPECT_EQ(tags[plusFirst ? 0 : 1], (std::vector<uint16_t>{0, 3}));
    EXPECT_EQ(tags[plusFirst ? 1 : 0], (std::vector<uint16_t>{2}));
    EXPECT_EQ(facing.m_planeMin[plusFirst ? 0 : 1], 17.0f);
    EXPECT_EQ(facing.m_planeMax[plusFirst ? 0 : 1], 18.0f);
    EXPECT_EQ(tags[2].size() + tags[3].size(), 1u);
    EXPECT_EQ(tags[4].size() + tags[5].size(), 1u);
    EXPECT_EQ(tags[6], (std::vector<uint16_t>{1, 6, 7}));
}

TEST(ChunkFacing, OnlyGroupsWhosePlanesTheEyeCanSeeAreDrawnAdjacentOnesMerged)
{
    // One quad a group, on the faces of the unit cube at (8, 100, 8) in section 6, and one quad drawn always.
    ChunkFacing facing;
    for (uint32_t r = 0; r <= ChunkFacing::kRuns; ++r) {
        facing.m_firstQuad[r] = (r + ChunkFacing::kSections - 1 - 6) / ChunkFacing::kSections;
    }
    const float low[3] = {8, 100, 8};
    for (int g = 0; g < 6; ++g) {
        facing.m_planeMin[g] = facing.m_planeMax[g] = low[g / 2] + (g % 2 == 0 ? 1.0f : 0.0f);
    }
    const struct {
        const char* name;
        float eye[3];
        std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count
    } cases[] = {
        {"inside the cube: only the other quads", {8.5f, 100.5f, 8.5f}, {{36, 6}}},
        {"beyond +X", {20, 100.5f, 8.5f}, {{0, 6}, {36, 6}}},
        {"beyond -X, above and beyond -Z: -X with +Y, then -Z with the rest", {0, 110, 0}, {{6, 12}, {30, 12}}},
        {"on the -X plane itself, within the margin", {8, 100.5f, 8.5f}, {{6, 6}, {36, 6}}},
        {"beyond +Y and +Z: +Y, then +Z", {8.5f, 120, 30}, {{12, 6}, {24, 6}, {36, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::IndexRange out[ChunkFacing::kRuns];
        const uint32_t count = facing.RangesFacing(c.eye, ChunkFacing::kAllSections, out);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint32_t r = 0; r < count; ++r) {
            got.emplace_back(out[r].m_first, out[r].m_count);
        }
        EXPECT_EQ(got, c.ranges);
    }
    // Empty groups between two drawn ones do not part them.
    ChunkFacing sparse;
    const uint32_t firsts[ChunkFacing::kGroups + 1] = {0, 2, 2, 2, 2, 2, 2, 3};
    for (uint32_t r = 0; r <= ChunkFacing::kRuns; ++r) {
        sparse.m_firstQuad[r] = firsts[(r + ChunkFacing::kSections - 1) / ChunkFacing::kSections];
    }
    const float eye[3] = {50, 0, 0};
    Graphics::IndexRange out[ChunkFacing::kRuns];
    ASSERT_EQ(sparse.RangesFacing(eye, ChunkFacing::kAllSections, out), 1u);
    EXPECT_EQ(out[0].m_first, 0u);
    EXPECT_EQ(out[0].m_count, 18u);
}

}  // namespace

namespace {

// Quads at the heights given, each facing one way across Y (tops at y, bottoms at y, sides from y to y + 1).
TEST(ChunkFacing, QuadsAreOrderedByTheSectionOfTheirCellAndOnlyTheMaskedSectionsAreDrawn)
{
    std::vector<Corner> corners;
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
    for (const auto& q : quads) {
        corners.insert(corners.end(), q.begin(), q.end());
    }
    ChunkFacing facing;
    facing.Group(corners.data(), static_cast<uint32_t>(quads.size()), Math::VectorInt3{0, 0, 0});
    const auto tagsOfRun = [&](uint32_t group, uint32_t section) {
        std::vector<uint16_t> tags;
        const uint32_t run = group * ChunkFacing::kSections + section;
        for (uint32_t q = facing.m_firstQuad[run]; q < facing.m_firstQuad[run + 1]; ++q) {
            tags.push_back(Tag(corners[4 * q]));
        }
        return tags;
    };
    // Quads 0, 2 and 3 wind one way, quad 1 the other: whichever group holds the tops, its sections are 0, 0, 2.
    const uint32_t tops = tagsOfRun(2, 0).empty() ? 3 : 2;
    EXPECT_EQ(tagsOfRun(tops, 0), (std::vector<uint16_t>{0, 3}));
    EXPECT_EQ(tagsOfRun(tops, 2), (std::vector<uint16_t>{2}));
    EXPECT_EQ(tagsOfRun(5 - tops, 1), (std::vector<uint16_t>{1}));
    const uint32_t sides = tagsOfRun(0, 1).empty() ? 1 : 0;
    EXPECT_EQ(tagsOfRun(sides, 1), (std::vector<uint16_t>{4}));
    EXPECT_EQ(tagsOfRun(sides, 2), (std::vector<uint16_t>{5}));

    // From high above, the mask keeping sections 0 and 2: the tops there are drawn, the bottom (in section 1 and
    // facing away) and the side in section 1 are not.
    const float eye[3] = {0.5f, 500.0f, 0.5f};
    Graphics::IndexRange out[ChunkFacing::kRuns];
    const uint32_t count = facing.RangesFacing(eye, 0x0005, out);
    std::set<uint16_t> drawn;
    for (uint32_t r = 0; r < count; ++r) {
        for (uint32_t i = out[r].m_first; i < out[r].m_first + out[r].m_count; i += 6) {
            drawn.insert(Tag(corners[4 * (i / 6)]));
        }
    }
    EXPECT_TRUE(drawn.count(0) == 1 && drawn.count(2) == 1 && drawn.count(3) == 1);
    EXPECT_TRUE(drawn.count(1) == 0 && drawn.count(4) == 0);
}

}  // namespace

namespace {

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
    facing.Group(corners.data(), 2, Math::VectorInt3{0, 0, 0});
    const float eye[3] = {0.5f, 20.0f, 0.5f};
    for (uint32_t layer : {ChunkFacing::kOpaque, ChunkFacing::kCut}) {
        SCOPED_TRACE(layer);
        Graphics::IndexRange out[ChunkFacing::kLayerRuns];
        ASSERT_EQ(facing.RangesFacing(eye, ChunkFacing::kAllSections, out, layer), 1u);
        EXPECT_EQ(out[0].m_first, 6 * layer);
        EXPECT_EQ(out[0].m_count, 6u);
        EXPECT_EQ(Tag(corners[4 * layer]), layer == ChunkFacing::kCut ? 1 : 0);
    }
}

}  // namespace
