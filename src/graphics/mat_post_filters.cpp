/*
 * Supplies the image filters with small root-constant blocks holding sampling steps, sizes or a
 * weight. Setup registers a member array, Create caches the pointer to the buffer's data, and the
 * values go through that pointer before each draw. The scaled materials cache the reciprocal
 * viewport size in Setup and OnResize and multiply it by their scale only in Apply, so a new scale
 * or size takes effect at the next draw.
 */
#include "graphics/mat_post_filters.h"

#include "core/linear_arena.h"

namespace Graphics {

CMatPostFXAA* CMatPostFXAA::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatPostFXAA>();
    pMaterial->m_constantBufferCount = 1;
    pMaterial->m_textureSlotCount = 1;
    return pMaterial;
}

void CMatPostFXAA::Setup()
{
    SetupBuffer(0, 16, m_data, BufferMode::RootConstants);
}

void CMatPostFXAA::Create()
{
    CMaterial::Create();
    m_texelSize = reinterpret_cast<float*>(BufferData(0));
}

CMatPostBloom* CMatPostBloom::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatPostBloom>();
    pMaterial->m_textureSlotCount = 1;
    return pMaterial;
}

void CMatPostBloom::Setup()
{
    // The variant without the combine bit has no buffers, so there is nothing to register.
    if (!m_constantBuffers.empty()) {
        SetupBuffer(0, 16, m_data, BufferMode::RootConstants);
    }
}

void CMatPostBloom::Create()
{
    m_data[0] = 1.0f;
    // The count follows the variant bit and must be settled before the base Create; Allocate
    // leaves it unset because the flags come later.
    m_constantBufferCount = (m_variantFlags & 1) != 0 ? 1 : 0;
    CMaterial::Create();
    m_weight = reinterpret_cast<float*>(BufferData(0));
}

CMatPostScaled::CMatPostScaled()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 1;
}

void CMatPostScaled::Setup()
{
    ReciprocalViewportSize(m_reciprocalViewport);
    SetupBuffer(0, 16, m_data, BufferMode::RootConstants);
}

void CMatPostScaled::Create()
{
    CMaterial::Create();
    m_block = reinterpret_cast<float*>(BufferData(0));
}

void CMatPostScaled::Apply()
{
    if (m_block != nullptr) {
        // The step is in texture coordinates: scale 2 on a 1920-wide viewport gives 2 / 1920 = 1 /
        // 960, two viewport pixels.
        m_block[0] = static_cast<float>(m_scale) * m_reciprocalViewport[0];
        m_block[1] = static_cast<float>(m_scale) * m_reciprocalViewport[1];
    }
    CMaterial::Apply();
}

void CMatPostScaled::OnResize(App::CPanel* /*pPanel*/)
{
    ReciprocalViewportSize(m_reciprocalViewport);
}

CMatPostBlur* CMatPostBlur::Allocate()
{
    return CLinearArena::Get().New<CMatPostBlur>();
}

CMatPostDownSample* CMatPostDownSample::Allocate()
{
    return CLinearArena::Get().New<CMatPostDownSample>();
}

CMatPostBlurMerged* CMatPostBlurMerged::Allocate(uint32_t textureSlots)
{
    auto* pMaterial = CLinearArena::Get().New<CMatPostBlurMerged>();
    // This replaces the single slot set by the CMatPostScaled constructor.
    pMaterial->m_textureSlotCount = textureSlots;
    return pMaterial;
}

void CMatPostBlurMerged::Apply()
{
    if (m_block != nullptr) {
        // Floats 2 and 3 are free because the base class writes only 0 and 1. They must be filled
        // before the call below, which also applies the material.
        m_block[2] = m_values[0];
        m_block[3] = m_values[1];
    }
    CMatPostScaled::Apply();
}

CMatPostBrightDown* CMatPostBrightDown::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatPostBrightDown>();
    pMaterial->m_constantBufferCount = 1;
    pMaterial->m_textureSlotCount = 1;
    return pMaterial;
}

void CMatPostBrightDown::Setup()
{
    ReciprocalViewportSize(m_reciprocalViewport);
    SetupBuffer(0, sizeof(m_data), m_data, BufferMode::RootConstants);
}

void CMatPostBrightDown::Create()
{
    CMaterial::Create();
    m_block = reinterpret_cast<float*>(BufferData(0));
}

void CMatPostBrightDown::Apply()
{
    if (m_block != nullptr) {
        for (int axis = 0; axis < 2; ++axis) {
            // Eight floats form four x, y pairs: the first step at 0, the second at 2, the level 1
            // size at 4 and the bright size at 6. For the y axis the indices are 1, 3, 5 and 7.
            m_block[axis] = static_cast<float>(m_scales[0]) * m_reciprocalViewport[axis];
            m_block[2 + axis] = static_cast<float>(m_scales[1]) * m_reciprocalViewport[axis];
            m_block[4 + axis] = m_level1Size[axis];
            m_block[6 + axis] = m_brightSize[axis];
        }
    }
    CMaterial::Apply();
}

void CMatPostBrightDown::OnResize(App::CPanel* /*pPanel*/)
{
    // Only the cached size changes here; the level and bright sizes are the caller's to update.
    ReciprocalViewportSize(m_reciprocalViewport);
}

}  // namespace Graphics
