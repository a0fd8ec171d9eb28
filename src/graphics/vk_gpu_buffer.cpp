/*
 * Creates buffers with memory of their own and, where asked, gets starting content into them.
 * CreateRawBuffer does the allocation for each form CreateGpuBuffer offers: device-local filled by
 * a recorded copy, host memory left mapped, or device-local left unfilled. A failed call leaves
 * out empty, so there is nothing for the caller to free.
 */
#include "graphics/vk_gpu_buffer.h"

#include <cstring>

#include "graphics/vk_graphics.h"

namespace Graphics {

namespace {

// Turns a buffer's usage into the accesses the barrier after the copy must cover. Vertex plus
// index usage gives both read bits; a usage with none of the four falls back to a general memory
// read, so that the copy is still made visible to readers.
VkAccessFlags2 ReadAccessFor(VkBufferUsageFlags usage)
{
    VkAccessFlags2 access = 0;
    if ((usage & VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) != 0) access |= VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT;
    if ((usage & VK_BUFFER_USAGE_INDEX_BUFFER_BIT) != 0) access |= VK_ACCESS_2_INDEX_READ_BIT;
    if ((usage & VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT) != 0) access |= VK_ACCESS_2_UNIFORM_READ_BIT;
    if ((usage & VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) != 0) {
        access |= VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
    }
    return access != 0 ? access : VK_ACCESS_2_MEMORY_READ_BIT;
}

}  // namespace

// The device must have finished with the buffer. The handles are cleared, so a second call does
// nothing, and a half-made buffer is accepted.
void VkGpuBuffer::Destroy(VkDevice device)
{
    if (device != VK_NULL_HANDLE) {
        if (buffer != VK_NULL_HANDLE) {
            vkDestroyBuffer(device, buffer, nullptr);
        }
        if (memory != VK_NULL_HANDLE) {
            vkFreeMemory(device, memory, nullptr);  // freeing unmaps
        }
    }
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    size = 0;
}

bool CreateRawBuffer(CVkGraphics& backend, VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags memory,
                     VkGpuBuffer& out)
{
    // Overwrites the handles without freeing them, so out must not own a buffer on entry.
    out = VkGpuBuffer{};
    if (!backend.HasDevice() || size == 0) {
        return false;
    }
    VkDevice device = backend.Device();
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    if (vkCreateBuffer(device, &info, nullptr, &out.buffer) != VK_SUCCESS) {
        out.buffer = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, out.buffer, &requirements);
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    // The device may ask for more than size, for padding or alignment.
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = backend.FindMemoryType(requirements.memoryTypeBits, memory);
    if (allocate.memoryTypeIndex == UINT32_MAX ||
        vkAllocateMemory(device, &allocate, nullptr, &out.memory) != VK_SUCCESS ||
        vkBindBufferMemory(device, out.buffer, out.memory, 0) != VK_SUCCESS) {
        out.Destroy(device);
        return false;
    }
    out.size = size;
    return true;
}

bool CreateGpuBuffer(CVkGraphics& backend, VkCommandBuffer list, VkGpuBuffer& out, VkGpuBuffer* pUpload,
                     const void* data, VkDeviceSize size, VkBufferUsageFlags usage, void** ppMapped)
{
    constexpr VkMemoryPropertyFlags kHostMemory =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    VkDevice device = backend.Device();
    // An upload buffer takes precedence: ppMapped is then left untouched.
    if (pUpload != nullptr) {
        if (!CreateRawBuffer(backend, size, usage | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, out)) {
            return false;
        }
        void* mapped = nullptr;
        if (!CreateRawBuffer(backend, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHostMemory, *pUpload) ||
            vkMapMemory(device, pUpload->memory, 0, size, 0, &mapped) != VK_SUCCESS) {
            pUpload->Destroy(device);
            out.Destroy(device);
            return false;
        }
        if (data != nullptr) {
            std::memcpy(mapped, data, size);
        } else {
            std::memset(mapped, 0, size);
        }
        // The memory is host-coherent, so no flush is needed before the copy is submitted.
        vkUnmapMemory(device, pUpload->memory);
        const VkBufferCopy region{0, 0, size};
        // Only recorded here: the upload buffer must live until the list has finished on the
        // device.
        vkCmdCopyBuffer(list, pUpload->buffer, out.buffer, 1, &region);
        VkBufferMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2};
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
        barrier.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
        // The usage does not tell which stage reads first, so all of them wait.
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.dstAccessMask = ReadAccessFor(usage);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = out.buffer;
        barrier.size = VK_WHOLE_SIZE;
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.bufferMemoryBarrierCount = 1;
        dependency.pBufferMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(list, &dependency);
        return true;
    }
    if (ppMapped != nullptr) {
        if (!CreateRawBuffer(backend, size, usage, kHostMemory, out)) {
            return false;
        }
        if (vkMapMemory(device, out.memory, 0, size, 0, ppMapped) != VK_SUCCESS) {
            out.Destroy(device);
            *ppMapped = nullptr;
            return false;
        }
        // Without data the mapped memory holds undefined content until the caller writes it.
        if (data != nullptr) {
            std::memcpy(*ppMapped, data, size);
        }
        return true;
    }
    // data is not used on this path; the content is undefined until the device writes it.
    return CreateRawBuffer(backend, size, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, out);
}

}  // namespace Graphics
