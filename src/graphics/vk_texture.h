#pragma once
// The Vulkan texture. A DDS file is validated and uploaded through a staging buffer on the main list (a file that
// fails leaves no image); raw pixels likewise; render targets are made in their attachment layout. Its "write"
// and "read" states are image layouts: transfer destination or attachment while written, shader-read-only (or
// depth-read-only, or general for a target that allows unordered access, a storage image) while read. Main thread.

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

#include "graphics/dds_file.h"
#include "graphics/texture.h"
#include "graphics/vk_gpu_buffer.h"

namespace Graphics {

class CVkGraphics;

// Reads, validates and makes the image of a DDS file, recording its upload on the list into a staging buffer the
// caller frees once the list has run. On failure nothing is left.
struct VkDdsImage {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    DdsTextureDesc desc;
};
DdsResult LoadDDSTexture(CVkGraphics& backend, VkCommandBuffer list, const std::string& path, VkDdsImage& out,
                         VkGpuBuffer& staging);

// Whether the device offers the features for optimally tiled images of the format.
bool Supports(CVkGraphics& backend, VkFormat format, VkFormatFeatureFlags features);

// Records the image barriers as one (nothing when there are none). A software device finishes all work before
// every barrier, so a pass's layout changes are better made at once.
void RecordBarriers(VkCommandBuffer list, const std::vector<VkImageMemoryBarrier2>& barriers);

class CVkTexture final : public CTexture {
public:
    static constexpr uint32_t kUnassigned = 0xFFFFFFFFu;

    ~CVkTexture() override { Release(); }

    void Init() override;
    void Load() override;
    void Release() override;
    void Bind(uint32_t* pRootIndex) override;
    // Around a render-texture pass: read state → write state, and back. Each appends its barrier (none when the
    // image is there already), so that a pass's images change together in one barrier.
    void TransitionToTarget(std::vector<VkImageMemoryBarrier2>& barriers);
    void TransitionToShaderResource(std::vector<VkImageMemoryBarrier2>& barriers);

    bool HasImage() const { return m_image != VK_NULL_HANDLE; }
    VkImage Image() const { return m_image; }
    VkFormat Format() const { return m_format; }
    VkImageView View() const { return m_view; }
    VkImageLayout Layout() const { return m_layout; }
    DdsResult LoadResult() const { return m_loadResult; }

    uint8_t m_viewWanted = 1;
    uint8_t m_hasView = 1;
    uint32_t m_slot = kUnassigned;
    VkImageViewType m_viewDimension = VK_IMAGE_VIEW_TYPE_2D;
    VkImageLayout m_writeState = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    VkImageLayout m_readState = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;

private:
    bool InitFromFile();
    bool InitFromPixels();
    bool InitTarget();
    bool MakeImage(const VkImageCreateInfo& info);
    void Transition(VkImageLayout to);
    void AppendTransition(VkImageLayout to, std::vector<VkImageMemoryBarrier2>& barriers);
    VkImageAspectFlags Aspects() const;

    VkImage m_image = VK_NULL_HANDLE;
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
    VkFormat m_format = VK_FORMAT_UNDEFINED;
    uint32_t m_mipCount = 1;
    uint32_t m_arrayLayers = 1;
    VkImageView m_view = VK_NULL_HANDLE;
    VkImageLayout m_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkGpuBuffer m_upload;
    DdsResult m_loadResult = DdsResult::Ok;
    CVkGraphics* m_backend = nullptr;
};

}  // namespace Graphics
