#pragma once
// The Vulkan constant buffer, in one of three forms: static (a device-local uniform buffer with a descriptor slot,
// filled through an upload buffer on the main list), dynamic (a block of host memory the material writes whenever
// it likes; each Bind copies what it holds then into the per-frame uniform ring, so every draw keeps the values
// of the moment it was recorded even with two frames in flight), or root constants pushed with each Bind.
// Main thread.

#include <memory>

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

private:
    std::unique_ptr<uint8_t[]> m_dynamic;
    VkGpuBuffer m_buffer;
    VkGpuBuffer m_upload;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
