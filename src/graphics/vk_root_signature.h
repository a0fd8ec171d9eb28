#pragma once
// The Vulkan form of a root signature: the root parameters made from a shader's description, in the order the
// materials bind them, over one push-descriptor set (set 0) and a push-constant block.
//
// How each parameter kind lands in Vulkan:
// - a constant-buffer table: uniform buffer(s) at binding b + 0; an unordered-access table: storage buffer(s) at
//   u + 64; a texture table: sampled image(s) at t + 32, or storage image(s) at u + 64 for textures read through
//   unordered-access views; each written with vkCmdPushDescriptorSetKHR when bound;
// - root constants: the first root-constant range, when it fits the 128 bytes every device gives, is the push-
//   constant block at offset 0 (the HLSL declares it [[vk::push_constant]]); any other is a uniform buffer at b + 0
//   whose bytes come from the per-frame uniform ring;
// - static samplers: samplers at s + 96, made with the signature and written whenever its pipeline is bound.
// Main thread: the signature of the last bound pipeline is the one parameters refer to.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

#include "graphics/shader_desc.h"
#include "graphics/vk_descriptor_heap.h"

namespace Graphics {

class CVkGraphics;
class CVkUniformRing;

// The largest push-constant block every Vulkan device offers (lavapipe's limit as well).
inline constexpr uint32_t kMaxPushConstantBytes = 128;

enum RootParameterKind : uint8_t {
    kParamConstantTable = 0,
    kParamPushConstants = 1,
    kParamRingConstants = 2,
    kParamUnorderedTable = 3,
    kParamTextureTable = 4,
    kParamStorageImageTable = 5,
};

struct RootParameter {
    RootParameterKind kind = kParamConstantTable;
    uint8_t visibility = kStageMaskAll;  // one stage bit, or all five
    uint32_t binding = 0;
    uint32_t count = 1;
    uint32_t byteSize = 0;  // root constants
    uint32_t space = 0;
};

struct StaticSampler {
    uint8_t visibility = kStageMaskAll;
    uint32_t binding = 0;
    uint32_t count = 1;
    const ShaderSampler* desc = nullptr;
};

// The description tables a signature is made from.
struct RootSignatureDesc {
    const ShaderConstantRange* constants = nullptr;
    uint32_t constantCount = 0;  // table entries plus root-constant entries
    const ShaderUAVRange* unordered = nullptr;
    uint32_t unorderedCount = 0;
    const ShaderTextureRange* textures = nullptr;
    uint32_t textureCount = 0;
    const ShaderSampler* samplers = nullptr;
    uint32_t samplerCount = 0;
};

// The root parameters and static samplers in root-parameter order (pure: no device needed).
void BuildRootParameters(const RootSignatureDesc& desc, std::vector<RootParameter>& parameters,
                         std::vector<StaticSampler>& samplers);
VkShaderStageFlags ToVkStages(uint8_t stageMask);
VkSamplerCreateInfo ToVkSampler(const ShaderSampler& sampler, bool anisotropyAvailable, float maxAnisotropy);

class CVkRootSignature {
public:
    bool Create(CVkGraphics* pBackend, const RootSignatureDesc& desc);
    void Release();

    // Makes this signature the one that root-parameter indexes refer to.
    void MakeCurrent() const;
    // Writes the static samplers into the set (after the pipeline is bound).
    void PushSamplers(VkCommandBuffer list) const;
    static const CVkRootSignature* Current();

    // Binding by root-parameter index, on the given list. A parameter that does not exist or is of another kind
    // binds nothing.
    static void BindTable(VkCommandBuffer list, uint32_t parameter, CVkDescriptorHeap& heap, uint32_t firstSlot);
    static void BindConstants(VkCommandBuffer list, uint32_t parameter, const void* data, uint32_t valueCount);
    // A constant-buffer table of one buffer whose bytes are copied into the per-frame uniform ring now.
    static void BindUniformCopy(VkCommandBuffer list, uint32_t parameter, const void* data, uint32_t byteSize);
    // A texture table of one image given directly (a texture that binds without a descriptor slot of its own).
    static void BindImage(VkCommandBuffer list, uint32_t parameter, VkImageView view, VkImageLayout layout);
    static void BindStorageBuffer(VkCommandBuffer list, uint32_t parameter, VkBuffer buffer, VkDeviceSize size);

    const std::vector<RootParameter>& Parameters() const { return m_parameters; }
    VkPipelineLayout Layout() const { return m_layout; }

private:
    void PushWrite(VkCommandBuffer list, const VkWriteDescriptorSet& write) const;
    // Copies the bytes into the uniform ring and pushes them as the uniform buffer at the binding.
    void PushRingCopy(VkCommandBuffer list, uint32_t binding, const void* data, uint32_t byteSize) const;

    std::vector<RootParameter> m_parameters;
    std::vector<StaticSampler> m_staticSamplers;
    std::vector<VkSampler> m_samplers;
    std::vector<std::vector<VkDescriptorImageInfo>> m_samplerArrays;  // each static sampler's descriptors, to push
    VkDescriptorSetLayout m_setLayout = VK_NULL_HANDLE;
    VkPipelineLayout m_layout = VK_NULL_HANDLE;
    VkShaderStageFlags m_pushStages = 0;
    CVkGraphics* m_backend = nullptr;
    PFN_vkCmdPushDescriptorSetKHR m_pushDescriptorSet = nullptr;
};

}  // namespace Graphics
