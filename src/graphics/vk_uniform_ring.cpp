/*
 * Hands out uniform-buffer ranges by advancing an offset through persistently mapped memory.
 * Allocate finds the part of the current command list, rewinds it if the list's generation has
 * changed, makes its buffer on first use, then copies the data in. Make and Release both work
 * through m_backend, so it is set before the one and cleared after the other.
 */
#include "graphics/vk_uniform_ring.h"

#include <algorithm>
#include <cstring>

#include "platform/service_locator.h"
#include "graphics/vk_graphics.h"

namespace Graphics {

CVkUniformRing& CVkUniformRing::Get()
{
    static CVkUniformRing s_ring;
    return s_ring;
}

bool CVkUniformRing::Make(Part& part)
{
    VkDevice device = m_backend->Device();
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = kPartBytes;
    info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (vkCreateBuffer(device, &info, nullptr, &part.buffer) != VK_SUCCESS) {
        part.buffer = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, part.buffer, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    // Allocate writes with a plain memcpy and no flush, which only host-coherent memory permits.
    allocate.memoryTypeIndex = m_backend->FindMemoryType(
        requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    void* mapped = nullptr;
    if (allocate.memoryTypeIndex == UINT32_MAX || vkAllocateMemory(device, &allocate, nullptr, &part.memory) != VK_SUCCESS ||
        vkBindBufferMemory(device, part.buffer, part.memory, 0) != VK_SUCCESS ||
        vkMapMemory(device, part.memory, 0, kPartBytes, 0, &mapped) != VK_SUCCESS) {
        return false;
    }
    part.mapped = static_cast<uint8_t*>(mapped);
    return true;
}

bool CVkUniformRing::Allocate(const void* data, uint32_t size, VkDescriptorBufferInfo& out)
{
    auto* pBackend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    if (pBackend == nullptr || !pBackend->HasDevice() || pBackend->CommandList() == VK_NULL_HANDLE) {
        return false;
    }
    // The old parts are released while m_backend still names the backend that made them, since
    // Release destroys through it.
    if (m_backend != pBackend) {
        Release();
        m_backend = pBackend;
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(m_backend->PhysicalDevice(), &properties);
        m_alignment = std::max<VkDeviceSize>(properties.limits.minUniformBufferOffsetAlignment, 16);
    }
    const VkCommandBuffer list = pBackend->CommandList();
    const uint64_t generation = pBackend->ListGeneration();
    Part* pPart = nullptr;
    for (Part& part : m_parts) {
        if (part.list == list) {
            pPart = &part;
        }
    }
    if (pPart == nullptr) {
        // A list not seen yet takes the part whose list was begun longest ago.
        pPart = &m_parts[0];
        for (Part& part : m_parts) {
            if (part.generation < pPart->generation) {
                pPart = &part;
            }
        }
        // The part keeps its buffer and mapping when it passes to another list; only the owner and
        // the generation change.
        pPart->list = list;
        pPart->generation = 0;
    }
    if (pPart->generation != generation) {
        pPart->generation = generation;
        pPart->used = 0;
    }
    if (pPart->buffer == VK_NULL_HANDLE && !Make(*pPart)) {
        return false;
    }
    // Rounds up to the device's offset alignment by integer division: with 300 bytes used and an
    // alignment of 256, 555 / 256 gives 2, so the block starts at 512.
    const VkDeviceSize start = (pPart->used + m_alignment - 1) / m_alignment * m_alignment;
    // A block may end exactly at kPartBytes. A refusal leaves used as it was, so a smaller block
    // can still fit afterwards.
    if (start + size > kPartBytes) {
        return false;
    }
    std::memcpy(pPart->mapped + start, data, size);
    pPart->used = start + size;
    out = VkDescriptorBufferInfo{pPart->buffer, start, size};
    return true;
}

// The device must have finished with the parts before this runs. Freeing the memory also ends its
// mapping, and the handles are forgotten even when the device is already gone.
void CVkUniformRing::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        for (Part& part : m_parts) {
            if (part.buffer != VK_NULL_HANDLE) {
                vkDestroyBuffer(m_backend->Device(), part.buffer, nullptr);
            }
            if (part.memory != VK_NULL_HANDLE) {
                vkFreeMemory(m_backend->Device(), part.memory, nullptr);
            }
        }
    }
    for (Part& part : m_parts) {
        part = Part{};
    }
    m_backend = nullptr;
}

}  // namespace Graphics
