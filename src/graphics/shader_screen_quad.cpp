/*
 * Turns the defines of a screen-filling quad into resource counts and ranges, then creates the
 * backend and gives it a triangle-strip topology with alpha blending.
 */
#include "graphics/shader_screen_quad.h"

namespace Graphics {

void CShaderScreenQuad::Describe()
{
    UseFile("ScreenQuad.hlsl", "ScreenQuad");
    const bool textured = HasDefine("TEXTURED");
    m_inputElementCount = 0;  // the corners come from the vertex index
    m_constantTableCount = 0;
    m_rootConstantCount = HasDefine("COLORED") ? 1 : 0;
    if (AllocConstantRanges()) {
        m_constants[0] = ShaderConstantRange{kRangeRootConstants, kStageMaskAll, 1, 16, 0, 0};
    }
    m_samplerCount = textured ? 1 : 0;
    m_textureCount = textured ? 1 : 0;
    AllocSamplers();
    // An untextured quad assigns zero copies, which leaves the list empty.
    m_textures.assign(m_textureCount, ShaderTextureRange{kVolatilityStatic, kStagePixel, 1, 0, 0});
    CreateBackend();
    SetEngineBackend(kTopologyTriangleStrip, kBlendAlpha);
}

}  // namespace Graphics
