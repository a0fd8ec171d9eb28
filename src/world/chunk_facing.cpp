#include "world/chunk_facing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Multiverse {

namespace {

// The block models wind their triangles (p0, p1, p2) so that (p1 - p0) x (p2 - p0) points away from the side they
// show: the chunk pipeline culls the others as back faces.
constexpr float kFrontAlongCross = -1.0f;

struct Point {
    float v[3];
};

Point PositionAt(const Graphics::ChunkVertex& vertex)
{
    return Point{{Graphics::ChunkVertexPosition(vertex, 0), Graphics::ChunkVertexPosition(vertex, 1),
                  Graphics::ChunkVertexPosition(vertex, 2)}};
}

// The component along the axis of (b - a) x (c - a).
float CrossAlong(const Point& a, const Point& b, const Point& c, int axis)
{
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    return (b.v[u] - a.v[u]) * (c.v[w] - a.v[w]) - (b.v[w] - a.v[w]) * (c.v[u] - a.v[u]);
}

// The group of one quad, and the coordinate of its plane when it has one.
uint8_t GroupOf(const Point p[4], float& plane)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (p[1].v[axis] != p[0].v[axis] || p[2].v[axis] != p[0].v[axis] || p[3].v[axis] != p[0].v[axis]) {
            continue;
        }
        const float first = CrossAlong(p[0], p[1], p[2], axis) * kFrontAlongCross;
        const float second = CrossAlong(p[0], p[2], p[3], axis) * kFrontAlongCross;
        // Triangles facing opposite ways, or none with an area: drawn always.
        if ((first > 0.0f && second < 0.0f) || (first < 0.0f && second > 0.0f) || (first == 0.0f && second == 0.0f)) {
            return ChunkFacing::kGroups - 1;
        }
        plane = p[0].v[axis];
        return static_cast<uint8_t>(2 * axis + ((first > 0.0f || second > 0.0f) ? 0 : 1));
    }
    return ChunkFacing::kGroups - 1;
}

// The section of the cell a quad belongs to: a face showing up lies on top of its cell and one showing down under
// it, so half a block toward the cell from the quad's middle is always inside the cell.
uint8_t SectionOf(const Point p[4], uint8_t group)
{
    float y = (p[0].v[1] + p[1].v[1] + p[2].v[1] + p[3].v[1]) * 0.25f;
    if (group == 2) {
        y -= 0.5f;
    } else if (group == 3) {
        y += 0.5f;
    }
    const int section = static_cast<int>(std::floor(y / 16.0f));
    return static_cast<uint8_t>(std::clamp(section, 0, static_cast<int>(ChunkFacing::kSections) - 1));
}

}  // namespace

void ChunkFacing::Group(Graphics::ChunkVertex* pVertices, uint32_t quads, const Math::VectorInt3& origin)
{
    const std::vector<Graphics::ChunkVertex> source(pVertices, pVertices + 4 * static_cast<size_t>(quads));
    GroupInto(source.data(), pVertices, quads, origin);
}

static_assert(ChunkFacing::kRuns <= 256, "a quad's run is kept in a byte");

void ChunkFacing::GroupInto(const Graphics::ChunkVertex* pVertices, Graphics::ChunkVertex* pDestination,
                            uint32_t quads, const Math::VectorInt3& origin)
{
    std::vector<uint8_t> runs(quads);
    uint32_t counts[kRuns] = {};
    uint32_t planeCounts[6] = {};
    std::fill(std::begin(m_planeMin), std::end(m_planeMin), 0.0f);
    std::fill(std::begin(m_planeMax), std::end(m_planeMax), 0.0f);
    const float base[3] = {static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(origin.z)};
    for (uint32_t q = 0; q < quads; ++q) {
        const Graphics::ChunkVertex* quad = pVertices + 4 * static_cast<size_t>(q);
        const Point p[4] = {PositionAt(quad[0]), PositionAt(quad[1]), PositionAt(quad[2]), PositionAt(quad[3])};
        float plane = 0.0f;
        const uint8_t group = GroupOf(p, plane);
        if (group < 6) {
            plane += base[group / 2];
            m_planeMin[group] = planeCounts[group] == 0 ? plane : std::min(m_planeMin[group], plane);
            m_planeMax[group] = planeCounts[group] == 0 ? plane : std::max(m_planeMax[group], plane);
            ++planeCounts[group];
        }
        const uint32_t layer = (quad[0].m_flags & Graphics::kChunkCut) != 0 ? kCut : kOpaque;
        runs[q] = static_cast<uint8_t>(layer * kLayerRuns + group * kSections + SectionOf(p, group));
        ++counts[runs[q]];
    }
    m_firstQuad[0] = 0;
    for (uint32_t r = 0; r < kRuns; ++r) {
        m_firstQuad[r + 1] = m_firstQuad[r] + counts[r];
    }
    uint32_t next[kRuns];
    std::copy(m_firstQuad, m_firstQuad + kRuns, next);
    for (uint32_t q = 0; q < quads; ++q) {
        std::copy_n(pVertices + 4 * static_cast<size_t>(q), 4, pDestination + 4 * static_cast<size_t>(next[runs[q]]++));
    }
}

uint32_t ChunkFacing::RangesFacing(const float eye[3], uint16_t sections, Graphics::IndexRange out[kLayerRuns],
                                   uint32_t layer) const
{
    uint32_t count = 0;
    bool open = false;
    for (uint32_t g = 0; g < kGroups; ++g) {
        if (GroupEnd(g, layer) == GroupFirst(g, layer)) {
            continue;  // it holds no index that would part its neighbours' ranges
        }
        bool shown = true;
        if (g < 6) {
            const float at = eye[g / 2];
            shown = (g % 2 == 0) ? at >= m_planeMin[g] - kMargin : at <= m_planeMax[g] + kMargin;
        }
        for (uint32_t s = 0; s < kSections; ++s) {
            const uint32_t run = layer * kLayerRuns + g * kSections + s;
            const uint32_t quads = m_firstQuad[run + 1] - m_firstQuad[run];
            if (quads == 0) {
                continue;
            }
            if (!shown || (sections & (1u << s)) == 0) {
                open = false;
                continue;
            }
            if (open) {
                out[count - 1].m_count += 6 * quads;
            } else {
                out[count++] = Graphics::IndexRange{6 * m_firstQuad[run], 6 * quads};
                open = true;
            }
        }
    }
    return count;
}

}  // namespace Multiverse
