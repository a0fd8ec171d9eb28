#include "world/chunk_facing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "world/view_box.h"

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
    m_origin[0] = static_cast<float>(origin.x);
    m_origin[1] = static_cast<float>(origin.y);
    m_origin[2] = static_cast<float>(origin.z);
    std::vector<uint8_t> runs(quads);
    std::vector<int16_t> planes(quads);
    uint32_t counts[kRuns] = {};
    for (uint32_t q = 0; q < quads; ++q) {
        const Graphics::ChunkVertex* quad = pVertices + 4 * static_cast<size_t>(q);
        const Point p[4] = {PositionAt(quad[0]), PositionAt(quad[1]), PositionAt(quad[2]), PositionAt(quad[3])};
        float plane = 0.0f;
        const uint8_t group = GroupOf(p, plane);
        const uint32_t layer = (quad[0].m_flags & Graphics::kChunkCut) != 0 ? kCut : kOpaque;
        runs[q] = static_cast<uint8_t>(layer * kLayerRuns + group * kSections + SectionOf(p, group));
        planes[q] = group < 6 ? quad[0].m_position[group / 2] : int16_t{0};
        ++counts[runs[q]];
    }
    m_firstQuad[0] = 0;
    for (uint32_t r = 0; r < kRuns; ++r) {
        m_firstQuad[r + 1] = m_firstQuad[r] + counts[r];
    }
    // By run, then by plane within the run.
    std::vector<uint32_t> order(quads);
    uint32_t next[kRuns] = {};
    std::copy(m_firstQuad, m_firstQuad + kRuns, next);
    for (uint32_t q = 0; q < quads; ++q) {
        order[next[runs[q]]++] = q;
    }
    m_clusters.clear();
    for (uint32_t r = 0; r < kRuns; ++r) {
        const auto begin = order.begin() + m_firstQuad[r];
        const auto end = order.begin() + m_firstQuad[r + 1];
        // Nearest first: a face shows only to an eye on its side of its plane, so of the planes that show, the one
        // farthest along the face's normal is the nearest (largest first for +X, +Y and +Z, smallest for the rest);
        // a face drawn behind one drawn before it fails the depth test before it is shaded.
        const bool positive = (r % kLayerRuns) / kSections % 2 == 0;
        std::stable_sort(begin, end, [&planes, positive](uint32_t a, uint32_t b) {
            return positive ? planes[a] > planes[b] : planes[a] < planes[b];
        });
        m_firstCluster[r] = static_cast<uint32_t>(m_clusters.size());
        for (uint32_t i = m_firstQuad[r]; i < m_firstQuad[r + 1]; ++i) {
            const uint32_t q = order[i];
            const Graphics::ChunkVertex* quad = pVertices + 4 * static_cast<size_t>(q);
            std::copy_n(quad, 4, pDestination + 4 * static_cast<size_t>(i));
            if (i == m_firstQuad[r] || planes[q] != planes[order[i - 1]]) {
                Cluster cluster;
                cluster.m_first = i;
                std::copy_n(quad[0].m_position, 3, cluster.m_low);
                std::copy_n(quad[0].m_position, 3, cluster.m_high);
                m_clusters.push_back(cluster);
            }
            Cluster& cluster = m_clusters.back();
            for (int k = 0; k < 4; ++k) {
                for (int a = 0; a < 3; ++a) {
                    cluster.m_low[a] = std::min(cluster.m_low[a], quad[k].m_position[a]);
                    cluster.m_high[a] = std::max(cluster.m_high[a], quad[k].m_position[a]);
                }
            }
        }
    }
    m_firstCluster[kRuns] = static_cast<uint32_t>(m_clusters.size());
}

void ChunkFacing::RangesFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes,
                               uint32_t layer, std::vector<Graphics::IndexRange>& out) const
{
    out.clear();
    constexpr float kUnit = 1.0f / Graphics::kChunkPositionUnits;
    for (uint32_t g = 0; g < kGroups; ++g) {
        for (uint32_t k = 0; k < kSections; ++k) {
            // Tops show to an eye above them, the nearest in the highest section; bottoms the other way round.
            const uint32_t s = g == 2 ? kSections - 1 - k : k;
            const uint32_t run = layer * kLayerRuns + g * kSections + s;
            if ((sections & (1u << s)) == 0) {
                continue;
            }
            for (uint32_t c = m_firstCluster[run]; c < m_firstCluster[run + 1]; ++c) {
                const Cluster& cluster = m_clusters[c];
                float low[3];
                float high[3];
                for (int a = 0; a < 3; ++a) {
                    low[a] = m_origin[a] + static_cast<float>(cluster.m_low[a]) * kUnit - kMargin;
                    high[a] = m_origin[a] + static_cast<float>(cluster.m_high[a]) * kUnit + kMargin;
                }
                // A face shows its front only to an eye on that side of its plane (the box is widened by the margin).
                if (g < 6 && ((g % 2 == 0) ? eye[g / 2] < low[g / 2] : eye[g / 2] > high[g / 2])) {
                    continue;
                }
                if (pViewPlanes != nullptr && !BoxInView(pViewPlanes, low, high)) {
                    continue;
                }
                const uint32_t end = c + 1 < m_clusters.size() ? m_clusters[c + 1].m_first : m_firstQuad[kRuns];
                const uint32_t first = 6 * cluster.m_first;
                const uint32_t count = 6 * (end - cluster.m_first);
                if (!out.empty() && out.back().m_first + out.back().m_count == first) {
                    out.back().m_count += count;
                } else {
                    out.push_back(Graphics::IndexRange{first, count});
                }
            }
        }
    }
}

void ChunkFacing::Clear()
{
    std::fill(std::begin(m_firstQuad), std::end(m_firstQuad), 0u);
    std::fill(std::begin(m_firstCluster), std::end(m_firstCluster), 0u);
    m_clusters.clear();
    m_clusters.shrink_to_fit();
}

}  // namespace Multiverse
