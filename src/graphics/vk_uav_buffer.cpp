/*
 * Makes a storage buffer and binds it in one of two ways, chosen by whether a builder is set:
 * directly by handle and size, or through a slot in the shared descriptor heap. Create comes
 * first, recording the fill and reserving a heap place; CreateViews then takes the slot and drops
 * the upload buffer. The list that reads the upload buffer must have run by then.
 */
#include "graphics/vk_uav_buffer.h"

#include "platform/service_locator.h"
#include "graphics/vk_builder.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_root_signature.h"

namespace Graphics {

VkCommandBuffer CVkUAVBuffer::List() const
{
    if (auto* pBuilder = dynamic_cast<CVkBuilder*>(m_builder); pBuilder != nullptr) {
        return pBuilder->CommandList();
    }
    return m_backend != nullptr ? m_backend->CommandList() : VK_NULL_HANDLE;
}

void CVkUAVBuffer::Create()
{
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    // Widened before multiplying: 100 million elements of 64 bytes give 6.4 billion, which would
    // wrap in 32 bits.
    const VkDeviceSize size = VkDeviceSize{m_elementCount} * m_elementSize;
    if (m_backend == nullptr || !m_backend->HasDevice() || size == 0) {
        return;
    }
    CreateGpuBuffer(*m_backend, List(), m_buffer, m_initialData != nullptr ? &m_upload : nullptr, m_initialData, size,
                    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, nullptr);
    if (m_builder == nullptr) {
        m_backend->Heap(kHeapShaderResourceViews).Reserve();
    }
}

void CVkUAVBuffer::CreateViews()
{
    if (m_backend == nullptr) {
        return;
    }
    if (m_builder == nullptr) {
        CVkDescriptorHeap& heap = m_backend->Heap(kHeapShaderResourceViews);
        m_slot = heap.Take();
        if (DescriptorSlot* slot = heap.Slot(m_slot); slot != nullptr && m_buffer.Exists()) {
            slot->type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            slot->buffer = VkDescriptorBufferInfo{m_buffer.buffer, 0, m_buffer.size};
        }
    }
    m_upload.Destroy(m_backend->Device());
}

void CVkUAVBuffer::Bind(uint32_t* pRootIndex)
{
    // Advanced even when nothing is bound, so the parameters after this one keep their indices.
    const uint32_t parameter = (*pRootIndex)++;
    if (m_backend == nullptr) {
        return;
    }
    if (m_builder != nullptr) {
        CVkRootSignature::BindStorageBuffer(List(), parameter, m_buffer.buffer, m_buffer.size);
    } else {
        CVkRootSignature::BindTable(List(), parameter, m_backend->Heap(kHeapShaderResourceViews), m_slot);
    }
}

void CVkUAVBuffer::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        m_upload.Destroy(m_backend->Device());
        m_buffer.Destroy(m_backend->Device());
    }
    m_backend = nullptr;
}

}  // namespace Graphics
