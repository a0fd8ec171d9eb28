#pragma once
// The quads of a solid chunk mesh grouped by the side they face, and within each group by the 16-high section of
// the column their cell lies in, so that a draw can leave out the groups that face away from the eye and the
// sections nothing can be seen in: the rasteriser culls back faces and hidden ones anyway, but only after their
// vertices were shaded and their triangles set up. A quad counts as facing +X, -X, +Y, -Y, +Z or -Z when both its
// triangles lie in one plane across that axis; any other quad is drawn whenever its section is. All this twice:
// the quads whose texels are all solid come first, those with texels the shader cuts (kChunkCut) after them, each
// layer drawn by its own pipeline. Job threads group a mesh they build; the main thread draws.

#include <cstdint>

#include "core/math_types.h"
#include "graphics/chunk_vertex.h"
#include "graphics/mesh_renderer.h"

namespace Multiverse {

struct ChunkFacing {
    static constexpr uint32_t kGroups = 7;  // +X, -X, +Y, -Y, +Z, -Z, then every other quad
    static constexpr uint32_t kSections = 16;
    static constexpr uint32_t kOpaque = 0;
    static constexpr uint32_t kCut = 1;
    static constexpr uint32_t kLayers = 2;
    static constexpr uint32_t kLayerRuns = kGroups * kSections;
    static constexpr uint32_t kRuns = kLayers * kLayerRuns;  // layer-major, then group: run l * 112 + g * 16 + s
    static constexpr uint16_t kAllSections = 0xFFFF;
    // How close to a group's planes the eye may come before its quads are drawn again: the rasteriser's own
    // rounding must never find a face the group left out.
    static constexpr float kMargin = 1.0f / 64.0f;

    // Reorders the mesh's quads (four packed vertices each, relative to the mesh's origin) by group and section,
    // keeping their order within a run, and records where each run starts and the span of each group's planes in
    // the world. Every quad's indices are the same six relative to its first vertex, so the index list stays as it
    // is.
    void Group(Graphics::ChunkVertex* pVertices, uint32_t quads, const Math::VectorInt3& origin);
    // The same from one array into another (they must not overlap): a mesher fills a scratch array of its own and
    // groups it straight into the mesh's buffer.
    void GroupInto(const Graphics::ChunkVertex* pSource, Graphics::ChunkVertex* pDestination, uint32_t quads,
                   const Math::VectorInt3& origin);
    // The index ranges of one layer's groups that may face an eye at this position, within the sections of the mask
    // (bit s: section s), adjacent ones merged; answers how many.
    uint32_t RangesFacing(const float eye[3], uint16_t sections, Graphics::IndexRange out[kLayerRuns],
                          uint32_t layer = kOpaque) const;

    uint32_t GroupFirst(uint32_t group, uint32_t layer = kOpaque) const
    {
        return m_firstQuad[layer * kLayerRuns + group * kSections];
    }
    uint32_t GroupEnd(uint32_t group, uint32_t layer = kOpaque) const
    {
        return m_firstQuad[layer * kLayerRuns + (group + 1) * kSections];
    }

    // The first quad of each run; the last entry is the quad count.
    uint32_t m_firstQuad[kRuns + 1] = {};
    float m_planeMin[6] = {};
    float m_planeMax[6] = {};
};

}  // namespace Multiverse
