#pragma once
// The records a model is made of and the vertex records that meshing and collision read from an item type.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ring_queue.h"
#include "graphics/mesh_data.h"

namespace Graphics {
class CMeshRenderer;
}

namespace Actors {

// One textured quad of a model, in the model's frame (origin at the cell centre, each axis -0.5 to 0.5, +Y up).
struct ModelQuad {
    float m_centre[3] = {};
    float m_firstExtent = 0.0f;   // along the face's right axis R
    float m_secondExtent = 0.0f;  // along the face's up axis U
    uint8_t m_face = 0;
    float m_uvOffset[2] = {};
    uint32_t m_palette[2] = {};
};

// One collision face; extents as for model quads.
struct CollisionQuad {
    float m_centre[3] = {};
    float m_firstExtent = 0.0f;
    float m_secondExtent = 0.0f;
    uint8_t m_face = 0;
};

// The 40-byte vertex of item meshes and of the chunk meshes copied from them.
struct ItemVertex {
    float m_position[3];
    float m_normal[3];
    float m_uv[2];
    uint32_t m_palette[2];
};
static_assert(sizeof(ItemVertex) == 40);

struct CollisionVertex {
    float m_position[3];
    float m_normal[3];
};
static_assert(sizeof(CollisionVertex) == 24);

// Two unit vectors from a quad's centre toward one corner along the quad's axes: first +-U, then +-R.
struct CornerRecord {
    float m_first[3];
    float m_second[3];
};
static_assert(sizeof(CornerRecord) == 24);

inline constexpr int kFaceTableEntries = 24 * 6;  // orientation index * 6 + world face

// One model variant of an item: per-face counts, the mesh, and the face lists of every precomputed orientation.
// An empty list means the orientation was not built for this type.
struct ItemVariant {
    uint8_t m_modelCounts[6] = {};
    uint8_t m_collisionCounts[6] = {};
    uint32_t m_faceIndexStart[6] = {};  // first index of each face's run in the mesh's indices
    std::array<std::vector<ItemVertex>, kFaceTableEntries> m_vertexLists;
    std::array<std::vector<CollisionVertex>, kFaceTableEntries> m_collisionLists;
    std::array<std::vector<CornerRecord>, kFaceTableEntries> m_cornerLists;
    std::array<std::vector<CornerRecord>, kFaceTableEntries> m_collisionCornerLists;
    CRingQueue<ModelQuad> m_modelQuads{6};
    CRingQueue<CollisionQuad> m_collisionQuads{6};
    // The mesh: an indexed triangle list with 16-bit indices and no instances, and its renderer (none until Init,
    // and none without a graphics backend).
    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;

    std::span<const ItemVertex> Vertices() const
    {
        return {reinterpret_cast<const ItemVertex*>(m_mesh.m_vertices), m_mesh.m_vertices != nullptr ? m_mesh.m_vertexCount : 0};
    }
    std::span<const uint16_t> Indices() const
    {
        return {reinterpret_cast<const uint16_t*>(m_mesh.m_indices), m_mesh.m_indices != nullptr ? m_mesh.m_indexCount : 0};
    }
};

// Bounds of one variant: entry 0 for the model as built, then per orientation index o.
struct BlockBounds {
    float m_boxCentre[25][3];
    float m_boxSize[25][3];
    float m_faceCentres[150][3];  // model face k at k; world face k under o at 6 + 6o + k
    float m_faceSizes[150][3];
};

// The six neighbour ids of a cell, in the order -X, +X, -Z, +Z, below, above.
using NeighbourIds = std::array<uint16_t, 6>;
inline constexpr NeighbourIds kNoNeighbours{};

}  // namespace Actors
