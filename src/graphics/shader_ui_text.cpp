/*
 * Describes the glyph shader in two variants that share the first five vertex attributes, the
 * sampler and the texture. TEXT3D lengthens the per-instance matrix and turns the first constant
 * range from a table into root constants. The layout, the range counts and the ranges must all
 * follow the same variant, so one flag drives them.
 */
#include "graphics/shader_ui_text.h"

namespace Graphics {

void CShaderUIText::Describe()
{
    UseFile("UIText.hlsl", "UIText");
    const bool text3d = HasDefine("TEXT3D");
    m_inputElements.clear();
    m_inputElements.push_back({"POSITION", 0, kFormatR32G32Float, 0, 0, kInputPerVertex, 0});
    m_inputElements.push_back({"TEXCOORD", 0, kFormatR32G32Float, 0, 8, kInputPerVertex, 0});
    m_inputElements.push_back({"INSTUVADJ", 0, kFormatR32G32B32A32Float, 1, 0, kInputPerInstance, 1});
    m_inputElements.push_back({"INSTCOLOR", 0, kFormatR32G32B32A32Float, 1, 16, kInputPerInstance, 1});
    m_inputElements.push_back({"INSTMATRIX", 0, kFormatR32G32B32A32Float, 1, 32, kInputPerInstance, 1});
    if (text3d) {
        // Row 0 is already in the list, so rows 1 to 3 follow at 48, 64 and 80, and the instance's
        // attributes end at 96.
        for (uint32_t row = 1; row <= 3; ++row) {
            m_inputElements.push_back(
                {"INSTMATRIX", row, kFormatR32G32B32A32Float, 1, 32 + 16 * row, kInputPerInstance, 1});
        }
    } else {
        m_inputElements.push_back({"INSTMATRIX", 1, kFormatR32G32Float, 1, 48, kInputPerInstance, 1});
    }
    m_inputElementCount = static_cast<uint32_t>(m_inputElements.size());

    // Both variants have two ranges in total, which is why index 1 can be filled below without a
    // test.
    m_constantTableCount = text3d ? 1 : 2;
    m_rootConstantCount = text3d ? 1 : 0;
    AllocConstantRanges();
    if (text3d) {
        m_constants[0] = ShaderConstantRange{kRangeRootConstants, kStageVertex, 1, 160, 0, 0};
    } else {
        m_constants[0] = ShaderConstantRange{kRangeTable, kStageVertex, 1, 256, 0, 0};
    }
    m_constants[1] = ShaderConstantRange{kRangeTable, kStageMaskAll, 1, 256, 1, 0};
    m_samplerCount = 1;
    m_textureCount = 1;
    AllocSamplers();
    m_samplers[0].filter = 7;
    m_textures.assign(1, ShaderTextureRange{kVolatilityStatic, kStagePixel, 1, 0, 0});
    CreateBackend();
    SetEngineBackend(kTopologyTriangles, kBlendAlpha);
}

}  // namespace Graphics
