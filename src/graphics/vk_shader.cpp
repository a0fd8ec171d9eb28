/*
 * Turns a shader's description into Vulkan graphics pipelines, one for each set of target formats
 * it is drawn into. InitDesc finds the backend and fixes the raster and blend state, then the
 * stage setters make the shader modules and the vertex layout, and CreatePipeline makes the root
 * signature. Bind later looks up the formats of the current pass in m_variants and has
 * MakePipeline build what is not there yet. The modules and state must therefore stay in place
 * after setup, and Release gives up all of it.
 */
#include "graphics/vk_shader.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/service_locator.h"
#include "graphics/vk_format.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_texture.h"

namespace Graphics {

namespace {

// Indexed like m_modules, so the index given to SetStage decides which pipeline stage a module
// becomes.
constexpr VkShaderStageFlagBits kStageBits[5] = {
    VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT,
    VK_SHADER_STAGE_GEOMETRY_BIT, VK_SHADER_STAGE_FRAGMENT_BIT};

// Gives only the class of the topology, as the exact one is dynamic state that Bind sets. Vulkan
// still wants the pipeline to name the class that the dynamic value belongs to.
VkPrimitiveTopology TopologyClass(uint32_t topology)
{
    switch (topology) {
    case kTopologyPoints: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case kTopologyLines: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case 4:
    case 5:
    case 6:
    case 7: return VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// Semantics match without regard to case; the compiler reports them in upper case.
bool SameSemantic(const std::string& upper, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        // The cast matters because std::toupper is undefined for negative char values.
        if (i >= upper.size() || upper[i] != std::toupper(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    // The whole name must be used up: "TEX" against "TEXCOORD" stops at 3 of 8 characters and does
    // not match.
    return i == upper.size();
}

uint32_t ElementBytes(GraphicsFormat format)
{
    return BitsPerPixel(ToDXGIFormat(format)) / 8;
}

}  // namespace

// Blend state for one target. Modes that the switch does not name keep blending off, so the source
// replaces the target in the channels that the mask lets through.
VkPipelineColorBlendAttachmentState BlendAttachment(uint32_t blendMode, uint32_t writeMask)
{
    VkPipelineColorBlendAttachmentState blend{};
    if (blendMode > kBlendAlphaToo) {
        return blend;  // an unknown mode leaves the targets' descriptions zeroed
    }
    blend.colorWriteMask = writeMask & 0xF;  // red 1, green 2, blue 4, alpha 8 in both APIs
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ZERO;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
    switch (blendMode) {
    case kBlendAlpha:
    case kBlendAlphaToo:
        blend.blendEnable = VK_TRUE;
        blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        // Alpha is blended with the same factors as colour: source alpha 0.5 over a target alpha
        // of 1.0 leaves 0.25 + 0.5 = 0.75.
        blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        break;
    case kBlendAdditive:
        blend.blendEnable = VK_TRUE;
        // Only colour is added; the alpha factors stay at one and zero, so the target takes the
        // source's alpha.
        blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        break;
    case kBlendSubtractive:
        // D3D's SUBTRACT is source minus destination.
        blend.blendEnable = VK_TRUE;
        blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        blend.colorBlendOp = VK_BLEND_OP_SUBTRACT;
        // With the target's alpha factor still zero, this subtracts nothing and the source's alpha
        // is stored.
        blend.alphaBlendOp = VK_BLEND_OP_SUBTRACT;
        break;
    default: break;
    }
    return blend;
}

CVkShader::~CVkShader()
{
    Release();
}

// Must run before the stages are set, because SetStage does nothing while m_backend is null. The
// cast gives null when the graphics service is not the Vulkan one, and the other methods then make
// no Vulkan objects. Raster and blend fields are read here once, so later changes to them need
// another call.
void CVkShader::InitDesc()
{
    m_backend = dynamic_cast<CVkGraphics*>(App::CServiceLocator::Get().m_graphics);
    m_rasterizer = VkPipelineRasterizationStateCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    m_rasterizer.polygonMode = m_solid != 0 ? VK_POLYGON_MODE_FILL : VK_POLYGON_MODE_LINE;
    m_rasterizer.cullMode = m_cull == 0   ? VK_CULL_MODE_NONE
                            : m_cull == 2 ? VK_CULL_MODE_BACK_BIT
                                          : VK_CULL_MODE_FRONT_BIT;
    // Counter-clockwise on screen is the front; the y-flipped viewport keeps the screen's sense of turning.
    m_rasterizer.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // A clamp by itself does not turn the bias on; a constant or slope part is needed.
    m_rasterizer.depthBiasEnable =
        (m_depthBias != 0 || m_slopeScaledDepthBias != 0.0f) ? VK_TRUE : VK_FALSE;
    m_rasterizer.depthBiasConstantFactor = static_cast<float>(m_depthBias);
    m_rasterizer.depthBiasClamp = m_depthBiasClamp;
    m_rasterizer.depthBiasSlopeFactor = m_slopeScaledDepthBias;
    m_rasterizer.depthClampEnable = VK_FALSE;  // depth clip on
    m_rasterizer.lineWidth = 1.0f;
    // A stencil mask pass writes no colour, whatever the write mask says.
    m_blend = BlendAttachment(m_blendMode, m_stencilMaskPass != 0 ? 0 : m_colourWriteMask);
}

// Missing or empty code leaves the stage as it was. Stages must be set before the first Bind,
// since pipelines already in m_variants are not rebuilt. Replacing a module does not harm a
// pipeline made from it, as Vulkan needs modules only while the pipeline is being created.
void CVkShader::SetStage(uint32_t index, const ShaderByteCode* pCode)
{
    if (m_backend == nullptr || !m_backend->HasDevice() || pCode == nullptr || pCode->code.empty()) {
        return;
    }
    if (m_modules[index] != VK_NULL_HANDLE) {
        vkDestroyShaderModule(m_backend->Device(), m_modules[index], nullptr);
        m_modules[index] = VK_NULL_HANDLE;
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = pCode->Size();
    info.pCode = pCode->code.data();
    if (vkCreateShaderModule(m_backend->Device(), &info, nullptr, &m_modules[index]) != VK_SUCCESS) {
        m_modules[index] = VK_NULL_HANDLE;
    }
}

void CVkShader::SetVertexShader(const ShaderByteCode* pCode, const ShaderInputElement* pElements,
                                uint32_t elementCount)
{
    SetStage(0, pCode);
    m_attributes.clear();
    m_bindings.clear();
    uint32_t slotEnds[32] = {};
    for (uint32_t i = 0; pElements != nullptr && i < elementCount; ++i) {
        const ShaderInputElement& element = pElements[i];
        // slotEnds has room for 32 slots, so an element beyond them is dropped.
        if (element.inputSlot >= 32) {
            continue;
        }
        // An appended element starts where the previous one in its slot ended: after a 12-byte
        // element at 0, an appended 8-byte one lands at 12 and the next at 20.
        const uint32_t offset =
            element.alignedByteOffset == kAppendAligned ? slotEnds[element.inputSlot] : element.alignedByteOffset;
        // Moved on before the semantic is matched, so that elements the shader does not read still
        // take up their space and later offsets stay right.
        slotEnds[element.inputSlot] = offset + ElementBytes(element.format);
        const auto binding = std::find_if(m_bindings.begin(), m_bindings.end(),
                                          [&](const VkVertexInputBindingDescription& b) {
                                              return b.binding == element.inputSlot;
                                          });
        // The first element seen for a slot decides whether the slot advances per vertex or per
        // instance.
        if (binding == m_bindings.end()) {
            // Strides come with the vertex buffers when they are bound.
            m_bindings.push_back(VkVertexInputBindingDescription{
                element.inputSlot, 0,
                element.inputClass == kInputPerInstance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
        }
        // The shader's input of the same semantic gives the location; an element the shader does not read is
        // left out, as the input assembler would ignore it.
        if (pCode == nullptr || element.semanticName == nullptr) {
            continue;
        }
        // The search goes on after a match, so each location reported with this semantic gets its
        // attribute.
        for (const ShaderInputLocation& input : pCode->inputs) {
            if (input.index == element.semanticIndex && SameSemantic(input.semantic, element.semanticName)) {
                m_attributes.push_back(
                    VkVertexInputAttributeDescription{input.location, element.inputSlot, ToVkFormat(element.format), offset});
            }
        }
    }
}

// Only colour formats are filled in, eight at most; depth and stencil keep the values PassFormats
// starts with.
PassFormats CVkShader::DescribedFormats() const
{
    PassFormats formats;
    formats.colourCount = std::min(m_targetCount, 8u);
    for (uint32_t i = 0; i < formats.colourCount; ++i) {
        formats.colour[i] = ToVkFormat(ColourTargetFormat(m_targetFormats[i]));
    }
    return formats;
}

void CVkShader::CreatePipeline()
{
    if (m_backend == nullptr) {
        InitDesc();
    }
    RootSignatureDesc desc;
    desc.constants = m_constants;
    desc.constantCount = m_constantTableCount + m_rootConstantCount;
    desc.unordered = m_unordered;
    desc.unorderedCount = m_unorderedCount;
    desc.textures = m_textures;
    desc.textureCount = m_textureCount;
    desc.samplers = m_samplers;
    desc.samplerCount = m_samplerCount;
    m_rootSignature.Create(m_backend, desc);
    // The pipeline waits for the first Bind, which makes it for the formats of the pass it draws into: on the
    // software device each pipeline holds 1 to 3 MiB of the heap for as long as it lives, and of some 100 shader
    // pipelines a game frame binds about 30 (the others draw only in other settings or screens, or never into the
    // targets their descriptions name). Making one costs a millisecond or two.
}

// Shares the m_variants cache with Bind, so a pass of the same formats reuses this pipeline.
VkPipeline CVkShader::DescribedPipeline() { return PipelineFor(DescribedFormats()); }

// The pipelines returned belong to m_variants and live until Release. A failure is not remembered,
// so the next call with the same formats tries again.
VkPipeline CVkShader::PipelineFor(const PassFormats& formats)
{
    for (const Variant& variant : m_variants) {
        if (variant.formats == formats) {
            return variant.pipeline;
        }
    }
    const VkPipeline pipeline = MakePipeline(formats);
    if (pipeline != VK_NULL_HANDLE) {
        m_variants.push_back(Variant{formats, pipeline});
    }
    return pipeline;
}

// Builds one pipeline from the stored state and the given formats. A vertex module and a pipeline
// layout are required, while the other four stages are optional.
VkPipeline CVkShader::MakePipeline(const PassFormats& formats)
{
    if (m_backend == nullptr || !m_backend->HasDevice() || m_modules[0] == VK_NULL_HANDLE ||
        m_rootSignature.Layout() == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    for (uint32_t i = 0; i < 5; ++i) {
        if (m_modules[i] != VK_NULL_HANDLE) {
            VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
            stage.stage = kStageBits[i];
            stage.module = m_modules[i];
            stage.pName = "main";
            stages.push_back(stage);
        }
    }
    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    input.vertexBindingDescriptionCount = static_cast<uint32_t>(m_bindings.size());
    input.pVertexBindingDescriptions = m_bindings.data();
    input.vertexAttributeDescriptionCount = static_cast<uint32_t>(m_attributes.size());
    input.pVertexAttributeDescriptions = m_attributes.data();

    // Vulkan takes the two tessellation stages only as a pair, and patch lists only with them;
    // without both, a patch topology falls back to triangles below.
    const bool tessellated = m_modules[1] != VK_NULL_HANDLE && m_modules[2] != VK_NULL_HANDLE;
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = tessellated ? VK_PRIMITIVE_TOPOLOGY_PATCH_LIST : TopologyClass(m_topology);
    if (assembly.topology == VK_PRIMITIVE_TOPOLOGY_PATCH_LIST && !tessellated) {
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
    VkPipelineTessellationStateCreateInfo tessellation{VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO};
    // An explicit count wins. Otherwise topologies 4 to 7 mean 1 to 4 control points, so 6 gives
    // 3, and other topologies get 3 as well.
    tessellation.patchControlPoints = m_patchControlPoints != 0                 ? m_patchControlPoints
                                      : m_topology >= 4 && m_topology <= 7 ? m_topology - 3
                                                                           : 3;

    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = m_depthTest != 0 ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = m_depthWrite != 0 ? VK_TRUE : VK_FALSE;
    // A fragment at exactly the stored depth fails, so drawing the same surface a second time with
    // the test on adds nothing.
    depth.depthCompareOp = VK_COMPARE_OP_LESS;
    depth.stencilTestEnable = (m_stencilTest != 0 || m_stencilMaskPass != 0) ? VK_TRUE : VK_FALSE;
    VkStencilOpState front{VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS, 0xFF,
                           0xFF, 0};
    VkStencilOpState back = front;
    // Where the stencil equals the reference the test fails and the value goes up by one;
    // elsewhere it is kept. With reference 3, a 3 becomes 4 and a second triangle over that pixel
    // leaves it at 4. Both faces count alike, and 255 wraps to 0.
    if (m_stencilMaskPass != 0) {
        front.failOp = VK_STENCIL_OP_INCREMENT_AND_WRAP;
        front.compareOp = VK_COMPARE_OP_NOT_EQUAL;
        back = front;
    } else if (m_stencilTest != 0) {
        front.compareOp = VK_COMPARE_OP_EQUAL;
    }
    depth.front = front;
    depth.back = back;

    // Targets of the pass beyond those the shader declares are left as they are, as the described pipeline
    // would never have written them. Targets whose format the device cannot blend (the integer ones) take their
    // values as written.
    VkPipelineColorBlendAttachmentState blends[8];
    for (uint32_t i = 0; i < 8; ++i) {
        blends[i] = m_blend;
        // For a shader that declares one target in a pass of three, targets 1 and 2 get a zero
        // mask.
        if (i >= m_targetCount) {
            blends[i].colorWriteMask = 0;
        }
        // The index check comes first so that only formats the pass really has are looked up.
        if (i < formats.colourCount &&
            !Supports(*m_backend, formats.colour[i], VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)) {
            blends[i].blendEnable = VK_FALSE;
        }
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = formats.colourCount;
    blend.pAttachments = blends;

    // The strides come with the vertex buffers when they are bound. A pipeline that reads no vertex buffer is drawn
    // without binding any, and a dynamic stride would require a bind with strides before each such draw.
    const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                       VK_DYNAMIC_STATE_STENCIL_REFERENCE, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
                                       VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    // Leaves out the last entry when there are no bindings, giving 4 states instead of 5. The
    // stride state must therefore stay at the end of the array.
    dynamic.dynamicStateCount = static_cast<uint32_t>(std::size(dynamics)) - (m_bindings.empty() ? 1u : 0u);
    dynamic.pDynamicStates = dynamics;

    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = formats.colourCount;
    rendering.pColorAttachmentFormats = formats.colour;
    rendering.depthAttachmentFormat = formats.depth;
    rendering.stencilAttachmentFormat = formats.stencil;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // With dynamic rendering the formats are chained in here in place of a render pass. They must
    // match the pass being drawn, which is why each set of formats needs its own pipeline.
    info.pNext = &rendering;
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pTessellationState = tessellated ? &tessellation : nullptr;
    info.pViewportState = &viewport;
    info.pRasterizationState = &m_rasterizer;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = m_rootSignature.Layout();
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateGraphicsPipelines(m_backend->Device(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
    }
    m_backend->SetDebugName(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<uint64_t>(pipeline), "DX12 Pipeline");
    return pipeline;
}

// Call it once the pass has begun, as the pipeline is chosen by the formats of the current pass.
// If none can be made, the pipeline and signature bound before stay in force.
void CVkShader::Bind()
{
    if (m_backend == nullptr || m_backend->CommandList() == VK_NULL_HANDLE) {
        return;
    }
    const VkPipeline pipeline = PipelineFor(CurrentPassFormats(*m_backend));
    if (pipeline == VK_NULL_HANDLE) {
        return;
    }
    VkCommandBuffer list = m_backend->CommandList();
    // Comes before the early return, so that root-parameter indexes refer to this shader even when
    // its pipeline is bound already.
    m_rootSignature.MakeCurrent();
    if (!m_backend->BoundState().BindPipeline(pipeline)) {
        return;  // bound already, with its topology and samplers
    }
    vkCmdBindPipeline(list, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    // Topology is dynamic state, so the exact one has to be set on the list along with the
    // pipeline.
    m_backend->SetTopology(MapTopology(m_topology));
    m_rootSignature.PushSamplers(list);
}

// Destroys the pipelines at once, so the device must have finished the lists that use them.
// Without a device the handles are only dropped. A second call finds nothing left to destroy.
void CVkShader::Release()
{
    if (m_backend != nullptr && m_backend->HasDevice()) {
        for (const Variant& variant : m_variants) {
            vkDestroyPipeline(m_backend->Device(), variant.pipeline, nullptr);
        }
        for (VkShaderModule& module : m_modules) {
            if (module != VK_NULL_HANDLE) {
                vkDestroyShaderModule(m_backend->Device(), module, nullptr);
            }
        }
    }
    for (VkShaderModule& module : m_modules) {
        module = VK_NULL_HANDLE;
    }
    m_variants.clear();
    m_attributes.clear();
    m_bindings.clear();
    m_rootSignature.Release();
    // Makes CreatePipeline run InitDesc again if the shader is set up anew.
    m_backend = nullptr;
}

}  // namespace Graphics
