#pragma once
// One descriptor heap kind, kept as the engine's two-phase protocol: objects reserve slots while the resource pass
// creates them, the heap is then made with exactly the reserved count, and each object takes its slot when it
// writes its view (the first to write gets the highest slot). An object made after the heap exists reserves a slot
// added at the end and takes the added slots in order. In Vulkan a slot is a record of what the view describes (an
// image view, a buffer range); materials push it as a descriptor when they bind. Main thread only.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace Graphics {

enum DescriptorHeapKind : uint32_t {
    kHeapRenderTargetViews = 0,
    kHeapDepthStencilViews = 1,
    kHeapShaderResourceViews = 2,  // constant-buffer, shader-resource and unordered-access views
    kHeapKindCount = 3,
};

// What one slot describes.
struct DescriptorSlot {
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    VkImageView view = VK_NULL_HANDLE;  // the target view of a render-target or depth-stencil slot
    VkDescriptorImageInfo image{};
    VkDescriptorBufferInfo buffer{};
};

class CVkDescriptorHeap {
public:
    static constexpr uint32_t kUnassigned = 0xFFFFFFFFu;

    // During the resource pass.
    void Reserve();
    // Makes the heap with count slots; a count of 0 makes none.
    bool Create(uint32_t count, bool shaderVisible);
    // Takes the next slot, counting down, then the slots added after the heap was made; kUnassigned when every
    // reserved slot is taken.
    uint32_t Take();
    // The slot's record, or none for an unassigned or out-of-range slot.
    DescriptorSlot* Slot(uint32_t index);
    void Release();

    bool Exists() const { return m_created; }

    uint32_t m_reservedCount = 0;
    uint32_t m_nextIndex = 0;
    uint32_t m_descriptorCount = 0;
    bool m_shaderVisible = false;

private:
    bool m_created = false;
    uint32_t m_createdCount = 0;  // the slots the heap was made with; those reserved later follow them
    uint32_t m_lateTaken = 0;
    std::vector<DescriptorSlot> m_slots;
};

}  // namespace Graphics
