/*
 * Drives two full-screen composites whose dynamic buffer changes with every draw. The final
 * picture takes four random words, fresh or copied from another composite, while the grain takes
 * screen values and the running time. In both, Create caches the buffer pointer and Apply writes
 * through it before the base Apply.
 */
#include "graphics/mat_post_final.h"

#include <cstring>

#include "core/frame_context.h"
#include "core/linear_arena.h"
#include "core/random.h"
#include "graphics/post_inputs.h"

namespace Graphics {

CMatPostFinal* CMatPostFinal::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatPostFinal>();
    pMaterial->m_constantBufferCount = 1;
    return pMaterial;
}

void CMatPostFinal::Setup()
{
    SetupBuffer(0, 256, m_block, BufferMode::Dynamic);
}

void CMatPostFinal::Create()
{
    // The slot count follows the flags and must precede the base Create: bloom with edges gives 1
    // + 2 + 0 + 1 = 4.
    m_textureSlotCount = 1 + ((m_variantFlags & kBloom) != 0 ? 2 : 0) +
                         ((m_variantFlags & kAmbientOcclusion) != 0 ? 1 : 0) + ((m_variantFlags & kEdges) != 0 ? 1 : 0);
    CMaterial::Create();
    m_frame = BufferData(0);
}

void CMatPostFinal::Apply()
{
    if ((m_variantFlags & kBloom) != 0 && m_frame != nullptr) {
        auto* pRandom = reinterpret_cast<uint32_t*>(m_frame);
        // The copy needs the other composite to have been applied first, or its words are stale.
        // If no source is set, or it has no buffer yet, fresh words are drawn.
        if ((m_variantFlags & kGlowless) != 0 && m_wordsFrom != nullptr && m_wordsFrom->m_frame != nullptr) {
            std::memcpy(pRandom, m_wordsFrom->m_frame, 4 * sizeof(uint32_t));
        } else {
            for (int i = 0; i < 4; ++i) {
                pRandom[i] = Math::RandomU32();
            }
        }
    }
    CMaterial::Apply();
}

CMatPostGrain::CMatPostGrain()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 2;
}

void CMatPostGrain::Setup()
{
    const float grain[3] = {0.02f, 0.0f, 0.0f};
    WriteFloats(reinterpret_cast<uint8_t*>(m_block), kGrainOffset, grain, 3);
    SetupBuffer(0, 256, m_block, BufferMode::Dynamic);
}

void CMatPostGrain::Create()
{
    CMaterial::Create();
    m_frame = BufferData(0);
    // The null test comes first because adding the offset to a null pointer would give a bogus
    // non-null one.
    m_grain = m_frame != nullptr ? reinterpret_cast<float*>(m_frame + kGrainOffset) : nullptr;
}

void CMatPostGrain::Apply()
{
    if (m_frame != nullptr) {
        const App::VideoSettings& video = PendingVideoSettings();
        const float values[4] = {1.0f / video.m_screen[0], video.m_screen[1], video.m_screen[2],
                                 App::CFrameContext::Get().m_frameClock.m_time};
        // Four floats end at byte 16, where the grain parameters start, so these survive each
        // Apply.
        WriteFloats(m_frame, 0, values, 4);
    }
    CMaterial::Apply();
}

}  // namespace Graphics
