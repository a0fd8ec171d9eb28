#pragma once
// The backend side of one shader instance: the instance's description tables and fixed-function settings, turned
// into a root signature and a pipeline, bound before every draw with the shader. CVkShader is the implementation.
// Main thread.

#include <cstdint>

#include "graphics/graphics_api.h"
#include "graphics/graphics_format.h"
#include "graphics/graphics_obj.h"
#include "graphics/shader_compiler.h"
#include "graphics/shader_desc.h"

namespace Graphics {

enum BlendMode : uint32_t {
    kBlendOpaque = 0,
    kBlendAlpha = 1,
    kBlendAdditive = 2,
    kBlendSubtractive = 3,
    kBlendAlphaToo = 4,  // the same as alpha
};

class CShader : public CGraphicsObj {
public:
    // Builds the root signature from the description and the stages set so far; the backend may make the pipeline
    // only when it is first bound.
    virtual void CreatePipeline() = 0;
    // Binds pipeline and root signature on the main list.
    virtual void Bind() = 0;
    virtual void SetVertexShader(const ShaderByteCode* pCode, const ShaderInputElement* pElements,
                                 uint32_t elementCount) = 0;
    virtual void SetHullShader(const ShaderByteCode* pCode) = 0;
    virtual void SetDomainShader(const ShaderByteCode* pCode) = 0;
    virtual void SetGeometryShader(const ShaderByteCode* pCode) = 0;
    virtual void SetPixelShader(const ShaderByteCode* pCode) = 0;
    // Compute byte code is dropped: the pipelines are graphics pipelines.
    virtual void SetComputeShader(const ShaderByteCode* /*pCode*/) {}

    uint32_t m_constantTableCount = 0;
    uint32_t m_rootConstantCount = 0;
    uint32_t m_unorderedCount = 0;
    uint32_t m_samplerCount = 0;
    uint32_t m_textureCount = 0;
    uint32_t m_targetCount = 1;
    uint32_t m_colourWriteMask = 0xF;
    uint8_t m_depthWrite = 1;
    uint8_t m_depthTest = 1;
    int32_t m_depthBias = 0;
    float m_depthBiasClamp = 0.0f;
    float m_slopeScaledDepthBias = 0.0f;
    uint8_t m_stencilTest = 0;      // draw only where the stencil equals the reference (front faces)
    uint8_t m_stencilMaskPass = 0;  // draw a clipping mask: write stencil, no colour
    uint32_t m_topology = kTopologyTriangles;
    uint32_t m_solid = 1;
    uint32_t m_cull = 2;  // 0 none, 1 front, 2 back; higher front
    uint32_t m_blendMode = kBlendOpaque;
    GraphicsFormat m_depthStencilFormat = kFormatD24UnormS8Uint;
    // Control points of a tessellated pipeline's patches. A Vulkan pipeline fixes the patch size when it is made
    // (a draw cannot give it), so an instance whose meshes draw patches of another size than its topology names
    // says so here; 0 takes the size from the topology.
    uint32_t m_patchControlPoints = 0;
    GraphicsFormat m_targetFormats[8] = {kFormatR8G8B8A8Unorm};

    const ShaderConstantRange* m_constants = nullptr;
    const ShaderUAVRange* m_unordered = nullptr;
    const ShaderSampler* m_samplers = nullptr;
    const ShaderTextureRange* m_textures = nullptr;
};

}  // namespace Graphics
