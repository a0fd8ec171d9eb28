#pragma once
// The per-frame uniform ring: constant blocks given with a draw that are too large for push constants are copied
// into host-visible memory tied to the main list being recorded, and bound as a uniform-buffer range. Each list
// has its own part, which starts over when the list is begun again (its previous frame has then finished).
// Main thread.

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Graphics {

class CVkGraphics;

class CVkUniformRing {
public:
    static constexpr VkDeviceSize kPartBytes = 1u << 20;
    static constexpr uint32_t kParts = 2;

    // The ring of the backend in the service locator, made on first use.
    static CVkUniformRing& Get();

    // Copies the bytes into the current list's part; false when the device is missing or the part is full.
    bool Allocate(const void* data, uint32_t size, VkDescriptorBufferInfo& out);
    void Release();

private:
    struct Part {
        VkCommandBuffer list = VK_NULL_HANDLE;
        uint64_t generation = 0;
        VkDeviceSize used = 0;
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        uint8_t* mapped = nullptr;
    };

    bool Make(Part& part);

    CVkGraphics* m_backend = nullptr;
    VkDeviceSize m_alignment = 256;
    Part m_parts[kParts];
};

}  // namespace Graphics
