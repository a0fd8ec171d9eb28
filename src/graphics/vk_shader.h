#pragma once
// The Vulkan pipeline of one shader instance. The root signature becomes a pipeline layout over one push-
// descriptor set (see CVkRootSignature). Pipelines use dynamic rendering, so each is made for the attachment
// formats of a pass, at the first Bind into a pass of those formats (the description's own targets, or more or
// other targets than the description declares). Viewport, scissor, stencil reference, topology within its class
// and vertex strides are dynamic. Main thread.

#include <vulkan/vulkan.h>

#include <vector>

#include "graphics/shader.h"
#include "graphics/vk_pass_formats.h"
#include "graphics/vk_root_signature.h"

namespace Graphics {

class CVkGraphics;

// The blend state of one target for a blend mode and write mask (all-zero for modes above 4).
VkPipelineColorBlendAttachmentState BlendAttachment(uint32_t blendMode, uint32_t writeMask);

class CVkShader final : public CShader {
public:
    ~CVkShader() override;

    // The Create slot: takes the backend and derives the rasterizer and blend states from the description.
    void Create() override { InitDesc(); }
    void InitDesc();
    void Release() override;
    void CreatePipeline() override;
    void Bind() override;
    void SetVertexShader(const ShaderByteCode* pCode, const ShaderInputElement* pElements,
                         uint32_t elementCount) override;
    void SetHullShader(const ShaderByteCode* pCode) override { SetStage(1, pCode); }
    void SetDomainShader(const ShaderByteCode* pCode) override { SetStage(2, pCode); }
    void SetGeometryShader(const ShaderByteCode* pCode) override { SetStage(3, pCode); }
    void SetPixelShader(const ShaderByteCode* pCode) override { SetStage(4, pCode); }

    const CVkRootSignature& RootSignature() const { return m_rootSignature; }
    // The pipeline for the given pass, made when first asked for; none without a device or a vertex stage.
    VkPipeline PipelineFor(const PassFormats& formats);
    // The pipeline for the targets the description names.
    VkPipeline DescribedPipeline();
    size_t PipelineCount() const { return m_variants.size(); }
    const std::vector<VkVertexInputAttributeDescription>& Attributes() const { return m_attributes; }
    const std::vector<VkVertexInputBindingDescription>& Bindings() const { return m_bindings; }

    VkPipelineRasterizationStateCreateInfo m_rasterizer{};
    VkPipelineColorBlendAttachmentState m_blend{};

private:
    struct Variant {
        PassFormats formats;
        VkPipeline pipeline = VK_NULL_HANDLE;
    };

    void SetStage(uint32_t index, const ShaderByteCode* pCode);
    PassFormats DescribedFormats() const;
    VkPipeline MakePipeline(const PassFormats& formats);

    CVkGraphics* m_backend = nullptr;
    CVkRootSignature m_rootSignature;
    VkShaderModule m_modules[5] = {};  // vertex, hull, domain, geometry, pixel
    std::vector<VkVertexInputAttributeDescription> m_attributes;
    std::vector<VkVertexInputBindingDescription> m_bindings;
    std::vector<Variant> m_variants;
};

}  // namespace Graphics
