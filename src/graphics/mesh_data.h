#pragma once
// The CPU side of a drawn mesh: topology, counts, strides, and one allocation holding the vertex, instance and
// index arrays in that order. The owner fills counts and strides before Init and the arrays after it. Used by the
// thread that builds the mesh, then handed to the main thread with its renderer.

#include <cstdint>
#include <memory>

#include "core/object.h"
#include "graphics/graphics_api.h"

namespace Graphics {

class CMeshData : public CComponent {
public:
    using CComponent::CComponent;

    // Computes the byte sizes, allocates the block and points the three arrays into it.
    void Init() override;
    // Frees the block and forgets the arrays.
    void Release() override;

    uint32_t m_topology = kTopologyTriangles;
    uint32_t m_vertexCount = 0;
    uint32_t m_instanceCapacity = 0;
    uint32_t m_instanceCount = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_vertexStride = 0;
    uint32_t m_vertexBytes = 0;
    uint32_t m_instanceStride = 0;
    uint32_t m_instanceBytes = 0;
    uint32_t m_indexSize = 2;
    uint32_t m_indexBytes = 0;
    uint8_t* m_block = nullptr;
    uint8_t* m_vertices = nullptr;
    uint8_t* m_instances = nullptr;
    uint8_t* m_indices = nullptr;

private:
    std::unique_ptr<uint8_t[]> m_storage;
};

}  // namespace Graphics
