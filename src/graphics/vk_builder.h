#pragma once
// The Vulkan builder of one job thread: its own command pool, list and timeline fence, submitting to the backend's
// one queue through its lock. Used only by its own thread.

#include <vulkan/vulkan.h>

#include <cstdint>

#include "graphics/graphics_builder.h"

namespace Graphics {

class CVkGraphics;

class CVkBuilder final : public CGraphicsBuilder {
public:
    ~CVkBuilder() override;

    // Takes the backend from the service locator and makes the list and fence.
    void Init() override;
    void Release() override;
    void Begin() override;
    uint64_t SubmitAndWait() override;

    VkCommandBuffer CommandList() const { return m_commandList; }
    uint64_t FenceValue() const { return m_fenceValue; }

private:
    uint64_t m_fenceValue = 0;
    VkSemaphore m_fence = VK_NULL_HANDLE;
    VkCommandPool m_commandPool = VK_NULL_HANDLE;
    VkCommandBuffer m_commandList = VK_NULL_HANDLE;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
