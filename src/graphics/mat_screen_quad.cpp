/*
 * Derives both slot counts from the variant bits before the base Create sizes its arrays and calls
 * Setup, so variant 2 gets one 16-byte buffer and no texture slot.
 */
#include "graphics/mat_screen_quad.h"

namespace Graphics {

void CMatScreenQuad::Setup()
{
    if ((m_variantFlags & kColoured) != 0) {
        SetupBuffer(0, sizeof(m_colourData), m_colourData, BufferMode::RootConstants);
    }
}

void CMatScreenQuad::Create()
{
    m_textureSlotCount = (m_variantFlags & kTextured) != 0 ? 1 : 0;
    m_constantBufferCount = (m_variantFlags & kColoured) != 0 ? 1 : 0;
    CMaterial::Create();
    if ((m_variantFlags & kColoured) != 0) {
        m_colour = reinterpret_cast<float*>(BufferData(0));
    }
}

}  // namespace Graphics
