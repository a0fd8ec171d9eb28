#pragma once
// The Vulkan render worker: the worker thread with its own command pool, command list and timeline fence for jobs
// that record GPU work. Submits to the backend's one queue through its lock.

#include <vulkan/vulkan.h>

#include <cstdint>

#include "graphics/graphics_worker.h"

namespace Graphics {

class CVkGraphics;

class CVkWorker final : public CGraphicsWorker {
public:
    explicit CVkWorker(CVkGraphics* pBackend) : m_backend(pBackend) {}
    ~CVkWorker() override;

    void Start() override;
    void Execute(GraphicsJob& job) override;
    void Stop() override;
    // Wait until everything the worker submitted has run.
    void Flush();

    // The worker's list while a job that needs one runs.
    VkCommandBuffer CommandList() const { return m_commandList; }

private:
    void ReleaseObjects();

    uint64_t m_fenceValue = 0;
    VkSemaphore m_fence = VK_NULL_HANDLE;
    VkCommandPool m_commandPool = VK_NULL_HANDLE;
    VkCommandBuffer m_commandList = VK_NULL_HANDLE;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
