/*
 * Describes a full-screen pass without vertex input or constants, sizing its sampler and texture
 * tables from the current counts.
 */
#include "graphics/shader_deferred_quad.h"

namespace Graphics {

void CShaderDeferredQuad::Describe()
{
    UseFile("DeferredQuad.hlsl", "DeferredQuad");
    m_inputElementCount = 0;
    m_constantTableCount = 0;
    m_rootConstantCount = 0;
    AllocSamplers();
    m_textures.clear();
    if (m_textureCount > 0) {
        m_textures.assign(m_textureCount, ShaderTextureRange{});
        m_textures[0] = ShaderTextureRange{kVolatilityStaticWhileSetAtExecute, kStagePixel, 1, 0, 0};
    }
    CreateBackend();
    // Needs the backend from CreateBackend and the final counts, which it copies.
    SetEngineBackend(kTopologyTriangleStrip, kBlendOpaque);
}

}  // namespace Graphics
