#pragma once
// The Vulkan unordered-access buffer: a device-local storage buffer, filled through an upload buffer when it has
// initial data, on the builder's list or the main list.

#include "graphics/uav_buffer.h"
#include "graphics/vk_gpu_buffer.h"

namespace Graphics {

class CVkGraphics;

class CVkUAVBuffer final : public CUAVBuffer {
public:
    ~CVkUAVBuffer() override { Release(); }

    void Create() override;
    void CreateViews() override;
    void Release() override;
    void Bind(uint32_t* pRootIndex) override;

    uint32_t m_slot = 0xFFFFFFFFu;
    VkBuffer Buffer() const { return m_buffer.buffer; }

private:
    VkCommandBuffer List() const;

    VkGpuBuffer m_buffer;
    VkGpuBuffer m_upload;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
