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
constexpr int32_t kFrontAlongCross = -1;

// The component along the axis of (b - a) x (c - a), in the vertices' own units (exact).
int32_t CrossAlong(const Graphics::ChunkVertex& a, const Graphics::ChunkVertex& b, const Graphics::ChunkVertex& c,
                   int axis)
{
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    return (b.m_position[u] - a.m_position[u]) * (c.m_position[w] - a.m_position[w]) -
           (b.m_position[w] - a.m_position[w]) * (c.m_position[u] - a.m_position[u]);
}

// The group of one quad, and the coordinate of its plane when it has one.
uint8_t GroupOf(const Graphics::ChunkVertex p[4], int16_t& plane)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (p[1].m_position[axis] != p[0].m_position[axis] || p[2].m_position[axis] != p[0].m_position[axis] ||
            p[3].m_position[axis] != p[0].m_position[axis]) {
            continue;
        }
        const int32_t first = CrossAlong(p[0], p[1], p[2], axis) * kFrontAlongCross;
        const int32_t second = CrossAlong(p[0], p[2], p[3], axis) * kFrontAlongCross;
        // Triangles facing opposite ways, or none with an area: drawn always.
        if ((first > 0 && second < 0) || (first < 0 && second > 0) || (first == 0 && second == 0)) {
            return ChunkFacing::kGroups - 1;
        }
        plane = p[0].m_position[axis];
        return static_cast<uint8_t>(2 * axis + ((first > 0 || second > 0) ? 0 : 1));
    }
    return ChunkFacing::kGroups - 1;
}

// The section of the cell a quad belongs to: a face showing up lies on top of its cell and one showing down under
// it, so half a block toward the cell from the quad's middle is always inside the cell.
uint8_t SectionOf(const Graphics::ChunkVertex p[4], uint8_t group)
{
    constexpr int32_t kUnits = static_cast<int32_t>(Graphics::kChunkPositionUnits);
    // Four times the middle's height, in sixteenths of a block.
    int32_t y = p[0].m_position[1] + p[1].m_position[1] + p[2].m_position[1] + p[3].m_position[1];
    if (group == 2) {
        y -= 2 * kUnits;
    } else if (group == 3) {
        y += 2 * kUnits;
    }
    const int32_t span = 4 * kUnits * static_cast<int32_t>(ChunkFacing::kSections);
    const int32_t section = (y >= 0 ? y : y - span + 1) / span;
    return static_cast<uint8_t>(std::clamp(section, 0, static_cast<int32_t>(ChunkFacing::kSections) - 1));
}

// Within a run the planes go nearest first to an eye that sees them (see GroupInto): their order as a count from
// 0, for every plane a chunk can hold (0 to 256 blocks up, in sixteenths).
constexpr int32_t kPlaneKeys = 256 * 16 + 1;
uint32_t PlaneKey(int16_t plane, uint32_t group)
{
    const int32_t clamped = std::clamp(static_cast<int32_t>(plane), 0, kPlaneKeys - 1);
    return static_cast<uint32_t>(group % 2 == 0 ? kPlaneKeys - 1 - clamped : clamped);
}

// Folds one word into a run's shape hash.
uint64_t MixShape(uint64_t hash, uint64_t word)
{
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

uint64_t CornerWord(const Graphics::ChunkVertex& vertex)
{
    return static_cast<uint64_t>(static_cast<uint16_t>(vertex.m_position[0])) |
           (static_cast<uint64_t>(static_cast<uint16_t>(vertex.m_position[1])) << 16) |
           (static_cast<uint64_t>(static_cast<uint16_t>(vertex.m_position[2])) << 32);
}

}  // namespace

static_assert(ChunkFacing::kRuns <= 256, "a quad's run is kept in a byte");

void ChunkFacing::GroupInto(const Graphics::ChunkVertex* pVertices, Graphics::ChunkVertex* pDestination,
                            uint32_t quads, const Math::VectorInt3& origin)
{
    m_origin[0] = static_cast<float>(origin.x);
    m_origin[1] = static_cast<float>(origin.y);
    m_origin[2] = static_cast<float>(origin.z);
    // Each job thread keeps its scratch from mesh to mesh.
    thread_local std::vector<uint8_t> t_runs;
    thread_local std::vector<int16_t> t_planes;
    thread_local std::vector<uint32_t> t_byKey;
    thread_local std::vector<uint32_t> t_order;
    thread_local std::vector<uint32_t> t_keyCounts;
    t_runs.resize(quads);
    t_planes.resize(quads);
    t_byKey.resize(quads);
    t_order.resize(quads);
    t_keyCounts.assign(kPlaneKeys + 1, 0);
    uint32_t counts[kRuns] = {};
    for (uint32_t q = 0; q < quads; ++q) {
        const Graphics::ChunkVertex* quad = pVertices + 4 * static_cast<size_t>(q);
        int16_t plane = 0;
        const uint8_t group = GroupOf(quad, plane);
        const uint32_t layer = (quad[0].m_flags & Graphics::kChunkCut) != 0 ? kCut : kOpaque;
        t_runs[q] = static_cast<uint8_t>(layer * kLayerRuns + group * kSections + SectionOf(quad, group));
        t_planes[q] = group < 6 ? plane : int16_t{0};
        ++counts[t_runs[q]];
        ++t_keyCounts[PlaneKey(t_planes[q], group) + 1];
    }
    // Nearest first: a face shows only to an eye on its side of its plane, so of the planes that show, the one
    // farthest along the face's normal is the nearest (largest first for +X, +Y and +Z, smallest for the rest); a
    // face drawn behind one drawn before it fails the depth test before it is shaded. Two stable counting passes:
    // by plane, then by run.
    for (int32_t k = 0; k < kPlaneKeys; ++k) {
        t_keyCounts[k + 1] += t_keyCounts[k];
    }
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t group = (t_runs[q] % kLayerRuns) / kSections;
        t_byKey[t_keyCounts[PlaneKey(t_planes[q], group)]++] = q;
    }
    m_firstQuad[0] = 0;
    for (uint32_t r = 0; r < kRuns; ++r) {
        m_firstQuad[r + 1] = m_firstQuad[r] + counts[r];
    }
    uint32_t next[kRuns] = {};
    std::copy(m_firstQuad, m_firstQuad + kRuns, next);
    for (uint32_t q : t_byKey) {
        t_order[next[t_runs[q]]++] = q;
    }
    m_clusters.clear();
    // The cluster being grown is kept apart and stored when the next one opens: grown in place, its box would be
    // read back from memory for every vertex, as the copies into the destination might have changed it.
    Cluster open;
    bool isOpen = false;
    for (uint32_t r = 0; r < kRuns; ++r) {
        m_firstCluster[r] = static_cast<uint32_t>(m_clusters.size()) + (isOpen ? 1u : 0u);
        uint64_t shape = MixShape(0, counts[r]);
        const bool cut = r >= kLayerRuns;
        for (uint32_t i = m_firstQuad[r]; i < m_firstQuad[r + 1]; ++i) {
            const uint32_t q = t_order[i];
            const Graphics::ChunkVertex* quad = pVertices + 4 * static_cast<size_t>(q);
            std::copy_n(quad, 4, pDestination + 4 * static_cast<size_t>(i));
            for (int k = 0; k < 4; ++k) {
                if (cut) {
                    uint64_t words[2];
                    static_assert(sizeof(Graphics::ChunkVertex) == sizeof(words));
                    std::memcpy(words, &quad[k], sizeof(words));
                    shape = MixShape(MixShape(shape, words[0]), words[1]);
                } else {
                    shape = MixShape(shape, CornerWord(quad[k]));
                }
            }
            if (i == m_firstQuad[r] || t_planes[q] != t_planes[t_order[i - 1]]) {
                if (isOpen) {
                    m_clusters.push_back(open);
                }
                open.m_first = i;
                std::copy_n(quad[0].m_position, 3, open.m_low);
                std::copy_n(quad[0].m_position, 3, open.m_high);
                isOpen = true;
            }
            for (int k = 0; k < 4; ++k) {
                for (int a = 0; a < 3; ++a) {
                    open.m_low[a] = std::min(open.m_low[a], quad[k].m_position[a]);
                    open.m_high[a] = std::max(open.m_high[a], quad[k].m_position[a]);
                }
            }
        }
        m_shapes[r] = shape;
    }
    if (isOpen) {
        m_clusters.push_back(open);
    }
    m_firstCluster[kRuns] = static_cast<uint32_t>(m_clusters.size());
    for (size_t c = 0; c < m_clusters.size(); ++c) {
        for (int a = 0; a < 3; ++a) {
            m_low[a] = c == 0 ? m_clusters[c].m_low[a] : std::min(m_low[a], m_clusters[c].m_low[a]);
            m_high[a] = c == 0 ? m_clusters[c].m_high[a] : std::max(m_high[a], m_clusters[c].m_high[a]);
        }
    }
}

template <typename Visit>
void ChunkFacing::ForEachClusterFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes,
                                       uint32_t layer, const App::UnseenSurfaces& unseen, Visit&& visit) const
{
    if (m_clusters.empty()) {
        return;
    }
    float low[3];
    float high[3];
    WorldBox(m_low, m_high, low, high);
    // Far meshes are most often left out whole.
    if (unseen.Hides(eye, low, high)) {
        return;
    }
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
                WorldBox(cluster.m_low, cluster.m_high, low, high);
                // A face shows its front only to an eye on that side of its plane (the box is widened by the margin).
                if (g < 6 && ((g % 2 == 0) ? eye[g / 2] < low[g / 2] : eye[g / 2] > high[g / 2])) {
                    continue;
                }
                if (pViewPlanes != nullptr && !BoxInView(pViewPlanes, low, high)) {
                    continue;
                }
                if (unseen.Hides(eye, low, high)) {
                    continue;
                }
                const uint32_t end = c + 1 < m_clusters.size() ? m_clusters[c + 1].m_first : m_firstQuad[kRuns];
                visit(run, Graphics::IndexRange{6 * cluster.m_first, 6 * (end - cluster.m_first)}, low, high);
            }
        }
    }
}

void AppendIndexRange(std::vector<Graphics::IndexRange>& out, const Graphics::IndexRange& range)
{
    if (!out.empty() && out.back().m_first + out.back().m_count == range.m_first) {
        out.back().m_count += range.m_count;
    } else {
        out.push_back(range);
    }
}

void ChunkFacing::RangesFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes,
                               uint32_t layer, std::vector<Graphics::IndexRange>& out,
                               const App::UnseenSurfaces& unseen) const
{
    out.clear();
    ForEachClusterFacing(eye, sections, pViewPlanes, layer, unseen,
                         [&out](uint32_t, const Graphics::IndexRange& range, const float*, const float*) {
                             AppendIndexRange(out, range);
                         });
}

void ChunkFacing::RunsFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes, uint32_t layer,
                             std::vector<Graphics::IndexRange>& ranges, std::vector<RunParts>& runs,
                             const App::UnseenSurfaces& unseen) const
{
    ranges.clear();
    runs.clear();
    ForEachClusterFacing(
        eye, sections, pViewPlanes, layer, unseen,
        [&](uint32_t run, const Graphics::IndexRange& range, const float* low, const float* high) {
            if (runs.empty() || runs.back().m_run != run) {
                RunParts parts;
                parts.m_run = run;
                parts.m_firstRange = static_cast<uint32_t>(ranges.size());
                std::copy(low, low + 3, parts.m_low);
                std::copy(high, high + 3, parts.m_high);
                runs.push_back(parts);
            }
            RunParts& parts = runs.back();
            if (ranges.size() > parts.m_firstRange) {
                AppendIndexRange(ranges, range);
            } else {
                ranges.push_back(range);
            }
            parts.m_rangeCount = static_cast<uint32_t>(ranges.size()) - parts.m_firstRange;
            for (int a = 0; a < 3; ++a) {
                parts.m_low[a] = std::min(parts.m_low[a], low[a]);
                parts.m_high[a] = std::max(parts.m_high[a], high[a]);
            }
        });
}

void ChunkFacing::WorldBox(const int16_t low[3], const int16_t high[3], float outLow[3], float outHigh[3]) const
{
    constexpr float kUnit = 1.0f / Graphics::kChunkPositionUnits;
    for (int a = 0; a < 3; ++a) {
        outLow[a] = m_origin[a] + static_cast<float>(low[a]) * kUnit - kMargin;
        outHigh[a] = m_origin[a] + static_cast<float>(high[a]) * kUnit + kMargin;
    }
}

bool ChunkFacing::RunBox(uint32_t run, float outLow[3], float outHigh[3]) const
{
    if (run >= kRuns || m_firstCluster[run] == m_firstCluster[run + 1]) {
        return false;
    }
    int16_t low[3];
    int16_t high[3];
    for (uint32_t c = m_firstCluster[run]; c < m_firstCluster[run + 1]; ++c) {
        for (int a = 0; a < 3; ++a) {
            low[a] = c == m_firstCluster[run] ? m_clusters[c].m_low[a] : std::min(low[a], m_clusters[c].m_low[a]);
            high[a] = c == m_firstCluster[run] ? m_clusters[c].m_high[a] : std::max(high[a], m_clusters[c].m_high[a]);
        }
    }
    WorldBox(low, high, outLow, outHigh);
    return true;
}

void ChunkFacing::Clear()
{
    std::fill(std::begin(m_shapes), std::end(m_shapes), uint64_t{0});
    std::fill(std::begin(m_firstQuad), std::end(m_firstQuad), 0u);
    std::fill(std::begin(m_firstCluster), std::end(m_firstCluster), 0u);
    m_clusters.clear();
    m_clusters.shrink_to_fit();
}

}  // namespace Multiverse
