#pragma once
// The Vulkan constant buffer: a uniform buffer with a descriptor slot (static: device-local, filled through an
// upload buffer on the main list; dynamic: host-visible and mapped until Release), or root constants pushed with
// each Bind. Main thread.

#include "graphics/constant_buffer.h"
#include "graphics/vk_gpu_buffer.h"

namespace Graphics {

class CVkGraphics;

class CVkConstantBuffer final : public CConstantBuffer {
public:
    ~CVkConstantBuffer() override { Release(); }

    void Create() override;
    void CreateViews() override;
    void Release() override;
    void Bind(uint32_t* pRootIndex) override;
    void* GetData() override;

    uint32_t m_slot = 0xFFFFFFFFu;
    void* m_mapped = nullptr;

private:
    VkGpuBuffer m_buffer;
    VkGpuBuffer m_upload;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
