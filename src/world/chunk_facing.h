#pragma once
// The quads of a solid chunk mesh grouped by the side they face, so that a draw can leave out the groups that face
// away from the eye: the rasteriser culls those back faces anyway, but only after their vertices were shaded and
// their triangles set up. A quad counts as facing +X, -X, +Y, -Y, +Z or -Z when both its triangles lie in one plane
// across that axis; any other quad is drawn always. Job threads group a mesh they build; the main thread draws.

#include <cstdint>

#include "graphics/mesh_renderer.h"

namespace Multiverse {

struct ChunkFacing {
    static constexpr uint32_t kGroups = 7;  // +X, -X, +Y, -Y, +Z, -Z, then every other quad
    // How close to a group's planes the eye may come before its quads are drawn again: the rasteriser's own
    // rounding must never find a face the group left out.
    static constexpr float kMargin = 1.0f / 64.0f;

    // Reorders the mesh's quads (four vertices of the given stride each, the position as three floats first) by
    // group, keeping their order within a group, and records where each group starts and the span of its planes.
    // Every quad's indices are the same six relative to its first vertex, so the index list stays as it is.
    void Group(uint8_t* pVertices, uint32_t stride, uint32_t quads);
    // The index ranges of the groups that may face an eye at this position, adjacent ones merged; answers how many.
    uint32_t RangesFacing(const float eye[3], Graphics::IndexRange out[kGroups]) const;

    uint32_t m_firstQuad[kGroups + 1] = {};
    float m_planeMin[6] = {};
    float m_planeMax[6] = {};
};

}  // namespace Multiverse
