/*
 * Draws the finishing steps of the picture: composite, tone map, anti-aliasing and grain, each an
 * effect of one pass. Materials are looked up by hashed name during set-up or a settings change,
 * and Render binds the frame's textures before the shared pass drawing runs. The composite can
 * take over its neighbours' work: it sets m_merged on the tone map or the lighting, which then
 * leave the drawing to it. Its links and keys must therefore be set before Init, and the bloom
 * must render first, since its output and draw condition are read here.
 */
#include "graphics/post_final.h"

#include <algorithm>
#include <array>

#include "core/hash_name.h"
#include "graphics/mat_post_filters.h"
#include "graphics/mat_post_final.h"
#include "graphics/mat_post_lighting.h"
#include "graphics/post_inputs.h"
#include "graphics/post_lighting.h"
#include "graphics/render_texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// By the anti-aliasing setting 1 to 4.
constexpr std::array<const char*, 4> kAntiAliasing = {"post_aa_fxaa_low", "post_aa_fxaa_medium", "post_aa_fxaa_high",
                                                      "post_aa_fxaa_ultra"};

CMaterial* FindMaterial(uint64_t key)
{
    return Resources::CResourcePack::Get().FindMaterial(key);
}

}  // namespace

CPostFinal::CPostFinal() : CPostEffect(1), m_materialKey(HashName("post_final"))
{
    m_passes[0].format = kFormatR8G8B8A8Unorm;
    m_passes[0].coversTarget = 1;
}

void CPostFinal::Init()
{
    m_composite = FindMaterial(m_materialKey);
    // Merging needs both the link and a registered material; if the lookup fails, the plain
    // composite stays and the tone map goes on drawing its own pass.
    if (m_toneMap != nullptr && m_toneMappedKey != 0) {
        if (CMaterial* pMerged = FindMaterial(m_toneMappedKey); pMerged != nullptr) {
            m_composite = pMerged;
            m_toneMap->m_merged = 1;
            m_glowless = m_glowlessKey != 0 ? dynamic_cast<CMatPostFinal*>(FindMaterial(m_glowlessKey)) : nullptr;
            if (m_glowless != nullptr) {
                m_glowless->m_wordsFrom = dynamic_cast<CMatPostFinal*>(pMerged);
            }
        }
    }
    m_passes[0].material = m_composite;
    ApplySettings();
    CPostEffect::Init();
}

void CPostFinal::ApplySettings()
{
    // Starts from the unmerged state, so turning the bloom on again hands the drawing back to the
    // lighting. The bloom's pass 0 is read as it stands, so its settings must be applied before
    // these.
    m_lit = nullptr;
    if (m_lighting == nullptr) {
        return;
    }
    if (m_bloom != nullptr && m_bloom->m_passes[0].enabled == 0) {
        m_lit = m_lighting->FinishingMaterial();
    }
    m_lighting->m_merged = m_lit != nullptr ? 1 : 0;
}

bool CPostFinal::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    if (m_lit != nullptr) {
        m_passes[0].material = m_lit;
        if (m_passes[0].enabled != 0 && pSource != nullptr) {
            m_lighting->BindFrameInputs(m_lit, pSource, m_passes[0].width, m_passes[0].height);
        }
        return CPostEffect::Render(pPrevious, pSource);
    }
    m_passes[0].material = m_composite;
    CMaterial* pMaterial = m_composite;
    if (m_passes[0].enabled != 0 && pMaterial != nullptr) {
        const uint32_t flags = pMaterial->m_variantFlags;
        if (pPrevious != nullptr) {
            pMaterial->SetTexture(0, pPrevious->Output());
        }
        // Slots are packed by the variant's flags: with glow, occlusion takes 3 and edges 4;
        // without glow, occlusion takes 1 and edges 2; edges alone take 1.
        uint32_t slot = 1;
        if ((flags & CMatPostFinal::kBloom) != 0) {
            pMaterial->SetTexture(1, m_bloom != nullptr ? m_bloom->Output() : nullptr);
            pMaterial->SetTexture(2, Resources::CResourcePack::Get().FindTexture(HashName("blue_noise_rgb_64")));
            slot = 3;
        }
        if ((flags & CMatPostFinal::kAmbientOcclusion) != 0) {
            CTexture* pOcclusion = m_lighting != nullptr           ? m_lighting->OcclusionOutput()
                                   : m_ambientOcclusion != nullptr ? m_ambientOcclusion->Output()
                                                                   : nullptr;
            pMaterial->SetTexture(slot++, pOcclusion);
        }
        if ((flags & CMatPostFinal::kEdges) != 0) {
            pMaterial->SetTexture(slot, m_edges != nullptr ? m_edges->Output() : nullptr);
        }
    }
    CVkDrawCondition* pGlow = m_bloom != nullptr ? m_bloom->OutputCondition() : nullptr;
    // Without a twin or a condition one unconditional draw is enough; the condition is null, for
    // instance, when the glow itself was drawn unconditionally.
    if (m_glowless == nullptr || pGlow == nullptr || pMaterial == nullptr || m_passes[0].enabled == 0) {
        return CPostEffect::Render(pPrevious, pSource);
    }
    // The twin reads what the composite reads, the glow aside.
    for (uint32_t slot = 0; slot < pMaterial->m_textureSlotCount; ++slot) {
        m_glowless->SetTexture(slot, pMaterial->Texture(slot));
    }
    // This path goes round CPostEffect::Render, so it must reopen the pass itself.
    m_passes[0].finished = 0;
    // While the word is set the composite draws; while it is clear the twin does. The condition is
    // removed afterwards, or later draws through the base Render would depend on it too.
    m_drawCondition = pGlow;
    DrawPass(0, m_passes[0].coversTarget == 0, m_glowless);
    m_drawCondition = nullptr;
    return true;
}

CPostToneMap::CPostToneMap() : CPostEffect(1), m_materialKey(HashName("post_tmo_reinhard_luminance_store_luma"))
{
    m_passes[0].format = kFormatR8G8B8A8Unorm;
    m_passes[0].coversTarget = 1;
}

void CPostToneMap::Init()
{
    m_passes[0].material = FindMaterial(m_materialKey);
    CPostEffect::Init();
}

bool CPostToneMap::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    // Answers false without clearing anything: the composite's picture is already tone-mapped, and
    // the next effect should go on with that.
    if (m_merged != 0) {
        return false;
    }
    if (m_passes[0].enabled != 0 && m_passes[0].material != nullptr && pPrevious != nullptr) {
        m_passes[0].material->SetTexture(0, pPrevious->Output());
    }
    return CPostEffect::Render(pPrevious, pSource);
}

CPostAA::CPostAA() : CPostEffect(1), m_materialKey(HashName("post_aa_fxaa_ultra"))
{
    m_passes[0].format = kFormatR8G8B8A8Unorm;
    m_passes[0].coversTarget = 1;
    std::fill(std::begin(m_passes[0].clearColour), std::end(m_passes[0].clearColour), 1.0f);
}

void CPostAA::Init()
{
    // Comes before the base Init, which reads the enabled flag to choose between a full-size and a
    // smallest target.
    ApplySettings();
    CPostEffect::Init();
}

void CPostAA::ApplySettings()
{
    m_passes[0].enabled = 1;
    m_passes[0].finished = 0;
    if (m_fixedSettings != 0) {
        m_material = dynamic_cast<CMatPostFXAA*>(FindMaterial(m_materialKey));
        return;
    }
    const uint8_t setting = PendingVideoSettings().m_antiAliasing;
    // Setting 1 picks entry 0 (low) and 4 picks entry 3 (ultra); 0, 5 and above switch the pass
    // off.
    if (setting < 1 || setting > kAntiAliasing.size()) {
        m_passes[0].enabled = 0;
        return;
    }
    m_material = dynamic_cast<CMatPostFXAA*>(FindMaterial(HashName(kAntiAliasing[setting - 1])));
}

bool CPostAA::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    if (m_passes[0].enabled != 0 && m_material != nullptr) {
        m_passes[0].material = m_material;
        if (m_material->m_texelSize != nullptr) {
            // At 1920 x 1080 the two values are about 0.00052 and 0.00093. The measured size can
            // be 0, so max keeps the division finite.
            m_material->m_texelSize[0] = 1.0f / static_cast<float>(std::max(m_passes[0].width, 1u));
            m_material->m_texelSize[1] = 1.0f / static_cast<float>(std::max(m_passes[0].height, 1u));
        }
        if (pPrevious != nullptr) {
            m_material->SetTexture(0, pPrevious->Output());
        }
    }
    return CPostEffect::Render(pPrevious, pSource);
}

CPostGrain::CPostGrain() : CPostEffect(1)
{
    m_passes[0].format = kFormatR8G8B8A8Unorm;
    m_passes[0].coversTarget = 1;
    std::fill(std::begin(m_passes[0].clearColour), std::end(m_passes[0].clearColour), 0.0f);
}

void CPostGrain::Init()
{
    m_material = dynamic_cast<CMatPostGrain*>(FindMaterial(HashName("post_grain")));
    m_neutral = dynamic_cast<CMatPostGrain*>(FindMaterial(HashName("post_grain_neutral")));
    m_passes[0].material = m_material;
    CPostEffect::Init();
}

void CPostGrain::Load()
{
    CPostEffect::Load();
    m_grain[0] = kDefaultStrength;
    m_grain[2] = 0.0f;
    for (CMatPostGrain* pMaterial : {m_material, m_neutral}) {
        if (pMaterial == nullptr) {
            continue;
        }
        if (pMaterial->m_grain != nullptr) {
            pMaterial->m_grain[0] = kDefaultStrength;
            pMaterial->m_grain[2] = 0.0f;
        }
        // Slot 1 is bound here for both variants, because Render sets only slot 0.
        pMaterial->SetTexture(1, Resources::CResourcePack::Get().FindTexture(HashName("random_grayscale")));
    }
}

CMatPostGrain* CPostGrain::FrameMaterial() const
{
    const float* picture = PendingVideoSettings().m_screen;
    // The comparison is exact: with picture values (1, 1, 1), grain (0.04, 0, 0) picks the neutral
    // variant and (0.04, 0.1, 0) the full one. m_grain[0] is not tested, since both variants draw
    // the grain.
    const bool neutral = picture[0] == 1.0f && picture[1] == 1.0f && picture[2] == 1.0f && m_grain[1] == 0.0f &&
                         m_grain[2] == 0.0f;
    return neutral && m_neutral != nullptr ? m_neutral : m_material;
}

bool CPostGrain::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    CMatPostGrain* pMaterial = FrameMaterial();
    if (m_passes[0].enabled != 0 && pMaterial != nullptr && pSource != nullptr) {
        m_passes[0].material = pMaterial;
        pMaterial->SetTexture(0, pSource->Target(0));
        if (pMaterial->m_grain != nullptr) {
            std::copy(std::begin(m_grain), std::end(m_grain), pMaterial->m_grain);
        }
        // Reset only after the material was chosen and the values copied for the draw; in a frame
        // that skips this block, raised values stay for the next one.
        m_grain[0] = kDefaultStrength;
        m_grain[1] = 0.0f;
        m_grain[2] = 0.0f;
    }
    return CPostEffect::Render(pPrevious, pSource);
}

}  // namespace Graphics
