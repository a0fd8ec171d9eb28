/*
 * Builds the sprite shader's vertex layout, ranges and states from two independent defines, which
 * gives four variants. INSTANCED replaces the 48 bytes of root constants with per-instance
 * attributes, and TEXTURED adds coordinates, a sampler and a texture. The filter and volatility
 * members are read here, so they have to be set before Describe runs.
 */
#include "graphics/shader_ui_sprite.h"

namespace Graphics {

void CShaderUISprite::Describe()
{
    UseFile("UISprite.hlsl", "UISprite");
    const bool instanced = HasDefine("INSTANCED");
    const bool textured = HasDefine("TEXTURED");
    m_inputElements.clear();
    m_inputElements.push_back({"POSITION", 0, kFormatR32G32Float, 0, 0, kInputPerVertex, 0});
    if (textured) {
        m_inputElements.push_back({"TEXCOORD", 0, kFormatR32G32Float, 0, 8, kInputPerVertex, 0});
    }
    if (instanced) {
        // The matrix spans two attributes of 16 and 8 bytes, so the colour starts at 24 and the UV
        // adjustment at 40; an instance's attributes end at 40 untextured and 56 textured.
        m_inputElements.push_back({"INSTMATRIX", 0, kFormatR32G32B32A32Float, 1, 0, kInputPerInstance, 1});
        m_inputElements.push_back({"INSTMATRIX", 1, kFormatR32G32Float, 1, 16, kInputPerInstance, 1});
        m_inputElements.push_back({"INSTCOLOR", 0, kFormatR32G32B32A32Float, 1, 24, kInputPerInstance, 1});
        if (textured) {
            m_inputElements.push_back({"INSTUVADJ", 0, kFormatR32G32B32A32Float, 1, 40, kInputPerInstance, 1});
        }
    }
    m_inputElementCount = static_cast<uint32_t>(m_inputElements.size());

    m_constantTableCount = 1;
    m_rootConstantCount = instanced ? 0 : 1;
    AllocConstantRanges();
    m_constants[0] = ShaderConstantRange{kRangeTable, kStageMaskAll, 1, 256, 0, 0};
    if (!instanced) {
        m_constants[1] = ShaderConstantRange{kRangeRootConstants, kStageMaskAll, 1, 48, 1, 0};
    }
    m_samplerCount = textured ? 1 : 0;
    m_textureCount = textured ? 1 : 0;
    if (AllocSamplers()) {
        m_samplers[0].filter = m_samplerFilter;
    }
    m_textures.assign(m_textureCount, ShaderTextureRange{m_textureVolatility, kStagePixel, 1, 0, 0});
    CreateBackend();
    SetEngineBackend(kTopologyTriangles, kBlendAlpha);
}

}  // namespace Graphics
