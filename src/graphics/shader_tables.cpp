/*
 * Fills a shader instance's lists and counts from short initializer lists, then builds its
 * backend. The three setters write only to the instance, each replacing what its list held before.
 * MakeBackend comes last, because it counts the input elements, creates the backend and copies the
 * instance's counts and the pipeline settings into it.
 */
#include "graphics/shader_tables.h"

namespace Graphics {

void SetConstantRanges(CShaderInstance& shader, std::initializer_list<ShaderConstantRange> ranges)
{
    shader.m_constantTableCount = 0;
    shader.m_rootConstantCount = 0;
    for (const ShaderConstantRange& range : ranges) {
        // Each range raises the count of its kind: one root-constant range and two tables give 1
        // and 2.
        ++(range.kind == kRangeRootConstants ? shader.m_rootConstantCount : shader.m_constantTableCount);
    }
    shader.AllocConstantRanges();
    shader.m_constants.assign(ranges.begin(), ranges.end());
}

void SetTextureRanges(CShaderInstance& shader, std::initializer_list<ShaderTextureRange> ranges)
{
    shader.m_textureCount = static_cast<uint32_t>(ranges.size());
    shader.m_textures.assign(ranges.begin(), ranges.end());
}

void SetSamplers(CShaderInstance& shader, std::initializer_list<SamplerCodes> samplers)
{
    shader.m_samplerCount = static_cast<uint32_t>(samplers.size());
    shader.AllocSamplers();
    uint32_t reg = 0;
    for (const SamplerCodes& codes : samplers) {
        ShaderSampler& sampler = shader.m_samplers[reg];
        // Registers follow the list order, so the second sampler gets s1; an empty list never
        // enters the loop.
        sampler.reg = reg++;
        sampler.filter = codes.filter;
        sampler.address = codes.address;
    }
}

void MakeBackend(CShaderInstance& shader, const PipelineSettings& settings)
{
    shader.m_inputElementCount = static_cast<uint32_t>(shader.m_inputElements.size());
    shader.CreateBackend();
    CShader& backend = *shader.Backend();
    backend.m_constantTableCount = shader.m_constantTableCount;
    backend.m_rootConstantCount = shader.m_rootConstantCount;
    backend.m_unorderedCount = shader.m_unorderedCount;
    backend.m_samplerCount = shader.m_samplerCount;
    backend.m_textureCount = shader.m_textureCount;
    backend.m_topology = settings.topology;
    backend.m_cull = settings.cull;
    backend.m_blendMode = settings.blendMode;
    backend.m_targetCount = settings.targetCount;
    // One format serves every target and at most eight are written; a count of 0, as for a
    // depth-only pipeline, writes none.
    for (uint32_t i = 0; i < settings.targetCount && i < 8; ++i) {
        backend.m_targetFormats[i] = settings.targetFormat;
    }
    backend.m_depthStencilFormat = settings.depthFormat;
    backend.m_depthTest = settings.depthTest;
    backend.m_depthWrite = settings.depthWrite;
}

}  // namespace Graphics
