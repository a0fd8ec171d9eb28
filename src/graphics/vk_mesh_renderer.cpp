/*
 * Puts a mesh's vertices, instances and indices into Vulkan buffers and records the commands that
 * draw them. Init creates the buffers, and Load frees the upload buffers once their copies have
 * run. A draw goes through Bind, which applies the material and binds the buffers, and then
 * Advance, which sets the instance buffer and first instance for the next draw. Writers reach the
 * data through the Map and At methods, while AddInstance raises the instance count that Bind
 * reads. Release drops buffers and mapped pointers and clears m_backend, so later draws return
 * early until Init runs again.
 */
#include "graphics/vk_mesh_renderer.h"

#include <algorithm>

#include "platform/service_locator.h"
#include "core/aligned_heap.h"
#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/linear_arena.h"
#include "graphics/material.h"
#include "graphics/mesh_data.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_graphics.h"

namespace Graphics {

CVkMeshRenderer* CVkMeshRenderer::Allocate(IObject* pOwner, bool inArena)
{
    if (inArena) {
        return CLinearArena::Get().New<CVkMeshRenderer>(pOwner);
    }
    return NewAligned<CVkMeshRenderer>(pOwner);
}

// The base class factory is defined here, so code that knows only CMeshRenderer gets the Vulkan
// renderer.
CMeshRenderer* CMeshRenderer::Allocate(IObject* pOwner, bool inArena)
{
    return CVkMeshRenderer::Allocate(pOwner, inArena);
}

// Prefers the list of a Vulkan builder. The cast also gives null for a null m_builder, and then
// the backend's own list takes the copies.
VkCommandBuffer CVkMeshRenderer::UploadList() const
{
    if (auto* pBuilder = dynamic_cast<CVkBuilder*>(m_builder); pBuilder != nullptr) {
        return pBuilder->CommandList();
    }
    return m_backend != nullptr ? m_backend->CommandList() : VK_NULL_HANDLE;
}

void CVkMeshRenderer::Init()
{
    // The cast gives null when the active graphics service is not the Vulkan one; the drawing and
    // mapping methods test m_backend for that case.
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (m_backend == nullptr || !m_backend->HasDevice() || m_meshData == nullptr) {
        return;
    }
    CMeshData& mesh = *m_meshData;
    const VkCommandBuffer list = UploadList();
    VkDevice device = m_backend->Device();
    if (mesh.m_vertexBytes > 0) {
        if (m_dynamicVertices != 0) {
            if (CreateGpuBuffer(*m_backend, list, m_vertexBuffer, nullptr, mesh.m_vertices, mesh.m_vertexBytes,
                                VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &m_mappedVertices)) {
                vkUnmapMemory(device, m_vertexBuffer.memory);  // later writes map again
            }
            // The pointer doubles as the "is mapped" flag: left set, it would make MapVertices
            // skip its mapping and VertexAt hand out an address that is no longer mapped.
            m_mappedVertices = nullptr;
        } else {
            CreateGpuBuffer(*m_backend, list, m_vertexBuffer, &m_vertexUpload, mesh.m_vertices, mesh.m_vertexBytes,
                            VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, nullptr);
        }
    }
    if (mesh.m_instanceBytes > 0) {
        // Two buffers let the CPU fill one while the GPU may still read the other. Static
        // instances, or dynamic ones told to keep a single buffer, get one.
        m_instanceBufferCount = (m_dynamicInstances != 0 && m_singleInstanceBuffer == 0) ? 2 : 1;
        if (m_dynamicInstances != 0) {
            // Dynamic instances start empty and are counted up by AddInstance; the buffer size
            // still comes from m_instanceBytes, not from this count.
            mesh.m_instanceCount = 0;
        }
        for (uint32_t i = 0; i < m_instanceBufferCount; ++i) {
            if (m_dynamicInstances != 0) {
                CreateGpuBuffer(*m_backend, list, m_instanceBuffers[i], nullptr, mesh.m_instances,
                                mesh.m_instanceBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &m_mappedInstances[i]);
            } else {
                // Static instances have a buffer count of 1, so this runs once and the single
                // m_instanceUpload is not overwritten by a second pass of the loop.
                CreateGpuBuffer(*m_backend, list, m_instanceBuffers[i], &m_instanceUpload, mesh.m_instances,
                                mesh.m_instanceBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, nullptr);
            }
        }
    }
    if (mesh.m_indexBytes > 0) {
        // An index size of 2 selects 16-bit indices; any other size is treated as 32-bit.
        m_indexType = mesh.m_indexSize == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
        if (m_dynamicIndices != 0) {
            if (CreateGpuBuffer(*m_backend, list, m_indexBuffer, nullptr, mesh.m_indices, mesh.m_indexBytes,
                                VK_BUFFER_USAGE_INDEX_BUFFER_BIT, &m_mappedIndices)) {
                vkUnmapMemory(device, m_indexBuffer.memory);
            }
            m_mappedIndices = nullptr;
        } else {
            CreateGpuBuffer(*m_backend, list, m_indexBuffer, &m_indexUpload, mesh.m_indices, mesh.m_indexBytes,
                            VK_BUFFER_USAGE_INDEX_BUFFER_BIT, nullptr);
        }
    }
}

// Must come after the copies recorded by Init have executed, because the upload buffers are their
// source.
void CVkMeshRenderer::Load()
{
    if (m_backend == nullptr || !m_backend->HasDevice()) {
        return;
    }
    // The copies have run (the resource pass was submitted, or the builder waited).
    m_indexUpload.Destroy(m_backend->Device());
    m_instanceUpload.Destroy(m_backend->Device());
    m_vertexUpload.Destroy(m_backend->Device());
}

void CVkMeshRenderer::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        VkDevice device = m_backend->Device();
        m_indexUpload.Destroy(device);
        m_indexBuffer.Destroy(device);
        m_instanceUpload.Destroy(device);
        for (VkGpuBuffer& buffer : m_instanceBuffers) {
            buffer.Destroy(device);  // freeing the memory unmaps it
        }
        m_vertexUpload.Destroy(device);
        m_vertexBuffer.Destroy(device);
    }
    // The mapped pointers are cleared even when no device is left, so the At methods cannot return
    // addresses into freed memory.
    m_mappedVertices = nullptr;
    m_mappedIndices = nullptr;
    m_mappedInstances[0] = nullptr;
    m_mappedInstances[1] = nullptr;
    m_currentInstanceBuffer = 0;
    // With the backend gone, a second Release, such as the one from the destructor, skips the
    // destroy calls.
    m_backend = nullptr;
}

uint32_t CVkMeshRenderer::Bind(VkCommandBuffer list)
{
    // The callers have already checked m_backend and m_meshData, so neither is tested here.
    CMeshData& mesh = *m_meshData;
    if (m_material != nullptr) {
        if (auto* pObject = dynamic_cast<CGameObject*>(m_owner); pObject != nullptr) {
            m_material->SetTransform(&pObject->m_transform);
            m_material->SetObjectParam(App::CFrameContext::Get().m_camera);
        } else {
            // An owner that is not a game object has no transform to offer, so both values are
            // cleared rather than left from an earlier use of the material.
            m_material->SetTransform(nullptr);
            m_material->SetObjectParam(nullptr);
        }
        m_material->Apply();
    }
    m_backend->SetTopology(MapTopology(mesh.m_topology));

    m_lastDraw = DrawRecord{};
    const VkDeviceSize offsets[2] = {0, 0};
    if (mesh.m_vertexBytes > 0) {
        if (mesh.m_instanceBytes > 0) {
            // Only the instances counted so far are bound, not the whole buffer: a stride of 64
            // with 10 instances binds 640 bytes. With none, nothing is bound, and the zero count
            // returned below makes the caller skip the draw.
            const VkDeviceSize instanceSize = VkDeviceSize{mesh.m_instanceStride} * mesh.m_instanceCount;
            if (instanceSize > 0) {
                const VkBuffer buffers[2] = {m_vertexBuffer.buffer, m_instanceBuffers[m_currentInstanceBuffer].buffer};
                const VkDeviceSize sizes[2] = {mesh.m_vertexBytes, instanceSize};
                const VkDeviceSize strides[2] = {mesh.m_vertexStride, mesh.m_instanceStride};
                vkCmdBindVertexBuffers2(list, 0, 2, buffers, offsets, sizes, strides);
                m_lastDraw.vertexBuffers = 2;
            }
        } else {
            const VkDeviceSize size = mesh.m_vertexBytes;
            const VkDeviceSize stride = mesh.m_vertexStride;
            vkCmdBindVertexBuffers2(list, 0, 1, &m_vertexBuffer.buffer, offsets, &size, &stride);
            m_lastDraw.vertexBuffers = 1;
        }
    }
    // A mesh without instance data is drawn once.
    const uint32_t instances = mesh.m_instanceBytes > 0 ? mesh.m_instanceCount : 1;
    m_lastDraw.instances = instances;
    m_lastDraw.firstInstance = m_firstInstance;
    // If the index buffer could not be created, indexed stays false and Draw falls back to
    // vkCmdDraw with the vertex count.
    if (instances > 0 && mesh.m_indexBytes > 0 && m_indexBuffer.Exists()) {
        vkCmdBindIndexBuffer(list, m_indexBuffer.buffer, 0, m_indexType);
        m_lastDraw.indexed = true;
        m_lastDraw.indexType = m_indexType;
    }
    return instances;
}

void CVkMeshRenderer::Advance(bool advance)
{
    if (m_meshData->m_instanceBytes > 0) {
        if (advance) {
            m_firstInstance = 0;
            // With two buffers the index goes 0, 1, 0; with one the modulo keeps it at 0.
            m_currentInstanceBuffer = static_cast<uint8_t>((m_currentInstanceBuffer + 1) % m_instanceBufferCount);
        } else {
            m_firstInstance = m_meshData->m_instanceCount;
        }
    }
}

void CVkMeshRenderer::Draw(bool advance)
{
    if (m_backend == nullptr || m_meshData == nullptr || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    VkCommandBuffer list = m_backend->CommandList();
    const uint32_t instances = Bind(list);
    if (instances > 0) {
        m_backend->BeginWaitingPass();
        if (m_lastDraw.indexed) {
            vkCmdDrawIndexed(list, m_meshData->m_indexCount, instances, 0, 0, m_firstInstance);
            m_backend->CountDraw(TriangleCount(m_meshData->m_topology, m_meshData->m_indexCount, instances));
        } else {
            vkCmdDraw(list, m_meshData->m_vertexCount, instances, 0, m_firstInstance);
            m_backend->CountDraw(TriangleCount(m_meshData->m_topology, m_meshData->m_vertexCount, instances));
        }
        m_lastDraw.draws = 1;
    }
    // Runs even when nothing was drawn, so the choice of instance buffer does not depend on the
    // instance count.
    Advance(advance);
}

void CVkMeshRenderer::DrawIndexRanges(const IndexRange* pRanges, uint32_t count)
{
    if (m_backend == nullptr || m_meshData == nullptr || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    if (m_meshData->m_indexBytes == 0 || !m_indexBuffer.Exists()) {
        // Ranges mean nothing without an index buffer, so the whole mesh is drawn instead.
        Draw(true);
        return;
    }
    if (count == 0) {
        // Leaves before Bind and Advance, so an empty list does not switch the instance buffer.
        return;
    }
    VkCommandBuffer list = m_backend->CommandList();
    const uint32_t instances = Bind(list);
    if (instances > 0) {
        m_backend->BeginWaitingPass();
    }
    for (uint32_t r = 0; r < count && instances > 0; ++r) {
        // A range past the end of the list is cut to it.
        const uint32_t first = std::min(pRanges[r].m_first, m_meshData->m_indexCount);
        // Because first is already limited to the index count, this subtraction cannot wrap. With
        // 300 indices, a range of 30 from 290 gives 10, and a range starting at 400 gives first
        // 300 and 0 indices, so it is skipped.
        const uint32_t indices = std::min(pRanges[r].m_count, m_meshData->m_indexCount - first);
        if (indices > 0) {
            vkCmdDrawIndexed(list, indices, instances, first, 0, m_firstInstance);
            m_backend->CountDraw(TriangleCount(m_meshData->m_topology, indices, instances));
            ++m_lastDraw.draws;
        }
    }
    // The ranges share one instance buffer, so it advances once after the loop and not per range.
    Advance(true);
}

void CVkMeshRenderer::MapVertices(uint32_t /*begin*/, uint32_t /*end*/)
{
    // Host-coherent memory: the whole buffer is mapped, the range needs no flush.
    if (m_backend != nullptr && m_dynamicVertices != 0 && m_vertexBuffer.Exists() && m_mappedVertices == nullptr) {
        // Reached only while the buffer is unmapped, since Vulkan forbids mapping memory that is
        // already mapped; a repeated MapVertices does nothing.
        vkMapMemory(m_backend->Device(), m_vertexBuffer.memory, 0, VK_WHOLE_SIZE, 0, &m_mappedVertices);
    }
}

void CVkMeshRenderer::UnmapVertices(uint32_t /*begin*/, uint32_t /*end*/)
{
    // A null pointer means there is no mapping to end, so an unmatched call does nothing.
    if (m_backend != nullptr && m_mappedVertices != nullptr) {
        vkUnmapMemory(m_backend->Device(), m_vertexBuffer.memory);
        m_mappedVertices = nullptr;
    }
}

void CVkMeshRenderer::MapIndices(uint32_t /*begin*/, uint32_t /*end*/)
{
    // Follows the same rule as MapVertices: dynamic buffers only, and one mapping at a time.
    if (m_backend != nullptr && m_dynamicIndices != 0 && m_indexBuffer.Exists() && m_mappedIndices == nullptr) {
        vkMapMemory(m_backend->Device(), m_indexBuffer.memory, 0, VK_WHOLE_SIZE, 0, &m_mappedIndices);
    }
}

void CVkMeshRenderer::UnmapIndices(uint32_t /*begin*/, uint32_t /*end*/)
{
    if (m_backend != nullptr && m_mappedIndices != nullptr) {
        vkUnmapMemory(m_backend->Device(), m_indexBuffer.memory);
        m_mappedIndices = nullptr;
    }
}

uint8_t* CVkMeshRenderer::VertexAt(uint32_t index)
{
    // Gives null outside a MapVertices and UnmapVertices pair. The index is not checked against
    // the vertex count; with a stride of 32, index 3 lies 96 bytes in. Widening to size_t keeps
    // the product from overflowing 32 bits.
    return m_mappedVertices == nullptr || m_meshData == nullptr
               ? nullptr
               : static_cast<uint8_t*>(m_mappedVertices) + size_t{index} * m_meshData->m_vertexStride;
}

uint8_t* CVkMeshRenderer::IndexAt(uint32_t index)
{
    return m_mappedIndices == nullptr || m_meshData == nullptr
               ? nullptr
               : static_cast<uint8_t*>(m_mappedIndices) + size_t{index} * m_meshData->m_indexSize;
}

uint8_t* CVkMeshRenderer::InstanceAt(uint32_t index)
{
    if (m_meshData == nullptr) {
        return nullptr;
    }
    const size_t offset = size_t{index} * m_meshData->m_instanceStride;
    // Dynamic instances are written straight into the buffer the next draw binds. Without a
    // mapping the address falls in the mesh's own CPU data, or is null if it has none.
    if (void* mapped = m_mappedInstances[m_currentInstanceBuffer]; mapped != nullptr) {
        return static_cast<uint8_t*>(mapped) + offset;
    }
    return m_meshData->m_instances == nullptr ? nullptr : m_meshData->m_instances + offset;
}

uint8_t* CVkMeshRenderer::AddInstance()
{
    if (m_meshData == nullptr) {
        return nullptr;
    }
    // The new record sits just past the last one: with a count of 4 it is index 4, and the count
    // becomes 5. The caller has to fill it before drawing and keep the records within
    // m_instanceBytes.
    uint8_t* record = InstanceAt(m_meshData->m_instanceCount);
    ++m_meshData->m_instanceCount;
    return record;
}

}  // namespace Graphics
