/*
 * Backs a constant buffer in the form that m_rootConstants picks first and m_static second; Create
 * and Bind branch in that order. For the static form Create records the copy and reserves a heap
 * slot, and CreateViews, once the heap is made, takes a slot and describes the buffer in it.
 */
#include "graphics/vk_constant_buffer.h"

#include <cstring>

#include "platform/service_locator.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_root_signature.h"

namespace Graphics {

void CVkConstantBuffer::Create()
{
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (m_rootConstants != 0) {
        // From here on m_size counts 32-bit constants, not bytes, rounded up: 18 bytes become 5.
        // Bind hands on this count.
        m_size = (m_size + 3) / 4;
        return;
    }
    if (m_static == 0) {
        // Dynamic: the material's block is the starting content of the copy it writes from now on.
        m_dynamic = std::make_unique<uint8_t[]>(m_size == 0 ? 1 : m_size);
        if (m_data != nullptr) {
            std::memcpy(m_dynamic.get(), m_data, m_size);
        }
        return;
    }
    if (m_backend == nullptr || !m_backend->HasDevice() || m_size == 0) {
        return;
    }
    CreateGpuBuffer(*m_backend, m_backend->CommandList(), m_buffer, &m_upload, m_data, m_size,
                    VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, nullptr);
    m_backend->SetDebugName(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(m_buffer.buffer),
                            "DX12 Constant Buffer");
    m_backend->Heap(kHeapShaderResourceViews).Reserve();
}

void CVkConstantBuffer::CreateViews()
{
    if (m_rootConstants != 0 || m_static == 0 || m_backend == nullptr) {
        return;
    }
    CVkDescriptorHeap& heap = m_backend->Heap(kHeapShaderResourceViews);
    m_slot = heap.Take();
    if (DescriptorSlot* slot = heap.Slot(m_slot); slot != nullptr && m_buffer.Exists()) {
        slot->type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        slot->buffer = VkDescriptorBufferInfo{m_buffer.buffer, 0, m_size};
    }
    // The copy recorded by Create reads from this buffer, so the list must have finished on the
    // device before it is destroyed.
    if (m_upload.Exists()) {
        m_upload.Destroy(m_backend->Device());
    }
}

void CVkConstantBuffer::Bind(uint32_t* pRootIndex)
{
    // Counted up even when nothing is bound, so the resources after this one keep their parameter
    // numbers.
    const uint32_t parameter = (*pRootIndex)++;
    if (m_backend == nullptr) {
        return;
    }
    if (m_rootConstants != 0) {
        CVkRootSignature::BindConstants(m_backend->CommandList(), parameter, m_data, static_cast<uint32_t>(m_size));
    } else if (m_static == 0) {
        CVkRootSignature::BindUniformCopy(m_backend->CommandList(), parameter, m_dynamic.get(),
                                          static_cast<uint32_t>(m_size));
    } else {
        CVkRootSignature::BindTable(m_backend->CommandList(), parameter, m_backend->Heap(kHeapShaderResourceViews),
                                    m_slot);
    }
}

void* CVkConstantBuffer::GetData()
{
    // Writing to m_data changes later binds of root constants, but not a static buffer, whose
    // content was copied in Create.
    return m_static == 0 && m_rootConstants == 0 ? m_dynamic.get() : m_data;
}

void CVkConstantBuffer::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        m_upload.Destroy(m_backend->Device());
        m_buffer.Destroy(m_backend->Device());
    }
    m_dynamic.reset();
    m_backend = nullptr;
}

}  // namespace Graphics
