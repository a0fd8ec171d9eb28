/*
 * Sizes a mesh from its counts and strides and carves one allocation into its vertex, instance and
 * index arrays, which are therefore freed together.
 */
#include "graphics/mesh_data.h"

namespace Graphics {

void CMeshData::Init()
{
    m_vertexBytes = m_vertexStride * m_vertexCount;
    m_instanceBytes = m_instanceStride * m_instanceCapacity;
    m_indexBytes = m_indexSize * m_indexCount;
    const size_t total = size_t{m_vertexBytes} + m_instanceBytes + m_indexBytes;
    // An empty mesh still gets one byte; the storage starts zeroed.
    m_storage = std::make_unique<uint8_t[]>(total == 0 ? 1 : total);
    m_block = m_storage.get();
    m_vertices = m_block;
    m_instances = m_block + m_vertexBytes;
    m_indices = m_instances + m_instanceBytes;
}

void CMeshData::Release()
{
    m_storage.reset();
    m_block = nullptr;
    m_vertices = nullptr;
    m_instances = nullptr;
    m_indices = nullptr;
}

}  // namespace Graphics
