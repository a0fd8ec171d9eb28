#pragma once
// The one routine every buffer upload goes through, and the buffer record it fills. Three ways to make a buffer:
// with an upload buffer (device-local, filled by a copy recorded on the given list, then made ready for its use),
// mapped (host-visible, filled at once and left mapped), or empty (device-local, left for the GPU to fill).
// Used by the thread that owns the list.

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Graphics {

class CVkGraphics;

struct VkGpuBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;

    bool Exists() const { return buffer != VK_NULL_HANDLE; }
    // Unmaps (when mapped) and frees the buffer.
    void Destroy(VkDevice device);
};

// usage: what the buffer is for (vertex, index, uniform, storage); the copy's barrier makes it ready for that.
// pUpload null and ppMapped null: an empty device-local buffer. Returns false (and nothing made) on failure.
bool CreateGpuBuffer(CVkGraphics& backend, VkCommandBuffer list, VkGpuBuffer& out, VkGpuBuffer* pUpload,
                     const void* data, VkDeviceSize size, VkBufferUsageFlags usage, void** ppMapped);
// A buffer of one memory kind, without contents.
bool CreateRawBuffer(CVkGraphics& backend, VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags memory,
                     VkGpuBuffer& out);

}  // namespace Graphics
