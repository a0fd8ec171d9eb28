#pragma once
// The quads of a solid chunk mesh grouped by the side they face, within each group by the 16-high section of the column
// their cell lies in, and within a section by the plane they lie in, nearest to an eye that sees them first, so that a
// draw can leave out every plane whose faces turn away from the eye, the sections nothing can be seen in and the
// planes' parts outside the view: the rasteriser drops back faces and faces off the screen anyway, but only after their
// vertices were shaded and their triangles set up, which on a software renderer is most of a chunk's cost. A quad
// counts as facing +X, -X, +Y, -Y, +Z or -Z when both its triangles lie in one plane across that axis; any other quad
// is drawn whenever its section and its box are in view. All this twice: the quads whose texels are all solid come
// first, those with texels the shader cuts (kChunkCut) after them, each layer drawn by its own pipeline. Job threads
// group a mesh they build; the main thread draws.

#include <cstdint>
#include <vector>

#include "core/math_types.h"
#include "core/unseen_surfaces.h"
#include "graphics/chunk_vertex.h"
#include "graphics/mesh_renderer.h"

namespace Multiverse {

// Appends a range to a list, joined to the last one where it follows on from it.
void AppendIndexRange(std::vector<Graphics::IndexRange>& out, const Graphics::IndexRange& range);

struct ChunkFacing {
    static constexpr uint32_t kGroups = 7;  // +X, -X, +Y, -Y, +Z, -Z, then every other quad
    static constexpr uint32_t kSections = 16;
    static constexpr uint32_t kOpaque = 0;
    static constexpr uint32_t kCut = 1;
    static constexpr uint32_t kLayers = 2;
    static constexpr uint32_t kLayerRuns = kGroups * kSections;
    static constexpr uint32_t kRuns = kLayers * kLayerRuns;  // layer-major, then group: run l * 112 + g * 16 + s
    static constexpr uint16_t kAllSections = 0xFFFF;
    // How close to a plane, or to the view's edge, a face may come before it is drawn again: the rasteriser's own
    // rounding must never find a face that was left out.
    static constexpr float kMargin = 1.0f / 64.0f;

    // The quads of one run that lie in one plane (of the seventh group, the whole run), with their box.
    struct Cluster {
        uint32_t m_first = 0;  // the first quad
        int16_t m_low[3] = {};  // sixteenths of a block from the mesh's origin
        int16_t m_high[3] = {};
    };

    // Copies the mesh's quads (four packed vertices each, relative to the mesh's origin) from one array into
    // another (they must not overlap) ordered by run and, within a run, by plane (largest first for +X, +Y and +Z),
    // keeping their order otherwise, and records the runs and the clusters. Every quad's indices are the same six
    // relative to its first vertex, so the index list stays as it is: a mesher fills a scratch array of its own and
    // groups it straight into the mesh's buffer.
    void GroupInto(const Graphics::ChunkVertex* pSource, Graphics::ChunkVertex* pDestination, uint32_t quads,
                   const Math::VectorInt3& origin);
    // The index ranges of one layer's clusters that may show to an eye at this position: facing it, within the
    // sections of the mask (bit s: section s), given the view's six planes (each keeps the points p with
    // n . p + w >= 0) inside them, and not wholly among the frame's unseen surfaces; adjacent ones merged; by side,
    // each side's sections nearest first.
    void RangesFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes, uint32_t layer,
                      std::vector<Graphics::IndexRange>& out,
                      const App::UnseenSurfaces& unseen = App::UnseenSurfaces{}) const;
    // One run's part of what RangesFacing finds: its ranges (joined where they follow on) and the box of their
    // clusters in world units, widened by the margin.
    struct RunParts {
        uint32_t m_run = 0;
        uint32_t m_firstRange = 0;
        uint32_t m_rangeCount = 0;
        float m_low[3] = {};
        float m_high[3] = {};
    };
    // The same clusters as RangesFacing, in the same order, kept apart by run: ranges of different runs are not
    // joined.
    void RunsFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes, uint32_t layer,
                    std::vector<Graphics::IndexRange>& ranges, std::vector<RunParts>& runs,
                    const App::UnseenSurfaces& unseen = App::UnseenSurfaces{}) const;
    // Forgets the clusters of a mesh that is not drawn any more.
    void Clear();
    // The box of a run's clusters in world units, widened by the margin; false for a run without quads.
    bool RunBox(uint32_t run, float outLow[3], float outHigh[3]) const;
    // A box in the clusters' units in world units, widened by the margin.
    void WorldBox(const int16_t low[3], const int16_t high[3], float outLow[3], float outHigh[3]) const;

    uint32_t GroupFirst(uint32_t group, uint32_t layer = kOpaque) const
    {
        return m_firstQuad[layer * kLayerRuns + group * kSections];
    }
    uint32_t GroupEnd(uint32_t group, uint32_t layer = kOpaque) const
    {
        return m_firstQuad[layer * kLayerRuns + (group + 1) * kSections];
    }

    // Calls visit(run, range, low, high) for every cluster RangesFacing keeps, in its order.
    template <typename Visit>
    void ForEachClusterFacing(const float eye[3], uint16_t sections, const Math::Vector4* pViewPlanes, uint32_t layer,
                              const App::UnseenSurfaces& unseen, Visit&& visit) const;

    // The first quad of each run; the last entry is the quad count.
    uint32_t m_firstQuad[kRuns + 1] = {};
    // The first cluster of each run; the last entry is the cluster count.
    uint32_t m_firstCluster[kRuns + 1] = {};
    std::vector<Cluster> m_clusters;
    // Of each run, a hash of what its quads can leave in the depth buffer: of an opaque run their corners, of a cut
    // one their whole vertices (the texels cut away depend on the atlas coordinates). Equal hashes of one run in two
    // meshes of the same origin mean, but for a collision, that the run leaves the same depth in both.
    uint64_t m_shapes[kRuns] = {};
    // The box of every cluster, in the clusters' units.
    int16_t m_low[3] = {};
    int16_t m_high[3] = {};
    float m_origin[3] = {};
};

}  // namespace Multiverse
