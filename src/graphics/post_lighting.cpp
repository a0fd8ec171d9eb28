#include "graphics/post_lighting.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "core/hash_name.h"
#include "graphics/mat_post_lighting.h"
#include "graphics/post_occlusion.h"
#include "graphics/render_texture.h"
#include "graphics/vk_render_texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

constexpr uint64_t kGameLighting = HashName("post_lighting");
constexpr uint64_t kPackedGBuffer = HashName("post_packed_gbuffer");
// The pass that packs the G-buffer's depth for the lighting, drawn before the lighting's own.
constexpr uint32_t kPackingPass = 1;
// The texture slot of the G-buffer normal's z and w, after the fixed inputs: the game's lighting has eight, the item
// previews' four. The game's variant inputs follow it.
constexpr uint32_t kGameNormalZWSlot = 8;
constexpr uint32_t kPreviewNormalZWSlot = 4;
// The game's first variant input (see BindStaticInputs).
constexpr uint32_t kVariantSlot = kGameNormalZWSlot + 1;
// The ambient-occlusion setting whose occlusion its own half-size pass draws.
constexpr uint8_t kHalfSizeOcclusion = 1;
// Blocks kept past the distances where a surface stops showing, for the depth buffer's rounding.
constexpr float kUnseenMargin = 2.0f;
// How much deeper than a pixel a neighbour must lie for the pixel's edge to come out as against the sky: a neighbour
// 30 % deeper in view already gives the whole edge. Neighbouring pixels' rays differ by a pixel's angle, so a point
// at a given distance lies a few thousandths shallower in view along one than along the other; 4 % to spare.
constexpr float kEdgeReach = 1.3f * 1.04f;

struct LightingMaterials {
    const char* shading;
    const char* finishing;  // none where the composite blends the occlusion of neighbouring pixels, which one
                            // pass cannot give
};

// By the ambient-occlusion setting 0 to 4.
constexpr std::array<LightingMaterials, 5> kLightingMaterials = {{
    {"post_lighting", "post_lighting_final"},
    {"post_lighting", "post_lighting_ssao_map_final"},
    {"post_lighting_ssao_step1", nullptr},
    {"post_lighting_ssao_step2", nullptr},
    {"post_lighting_ssao_step3", nullptr},
}};

// The material of the name, or with the edges off its twin without them.
CMaterial* FindMaterial(const char* name, bool edges)
{
    if (name == nullptr) {
        return nullptr;
    }
    return Resources::CResourcePack::Get().FindMaterial(edges ? HashName(name)
                                                              : HashName(CMatPostLighting::EdgelessName(name)));
}

}  // namespace

CPostLighting::CPostLighting() : CPostEffect(2), m_materialKey(kGameLighting)
{
    m_passes[0].coversTarget = 1;
    Pass& packing = m_passes[kPackingPass];
    packing.enabled = 0;
    packing.coversTarget = 1;
    // The depth (see PackedGBuffer.hlsli), which the lighting reads through an unordered-access view.
    packing.format = kFormatR32Uint;
    packing.unorderedTargets = 0b1;
}

void CPostLighting::Init()
{
    m_passes[0].material = Resources::CResourcePack::Get().FindMaterial(m_materialKey);
    m_passes[kPackingPass].material = Resources::CResourcePack::Get().FindMaterial(kPackedGBuffer);
    // Only a lighting that shades reads the packed G-buffer: another (the item previews') keeps that pass off, even
    // where its owner switched every pass on.
    m_passes[kPackingPass].enabled = 0;
    if (Shades()) {
        // The full-size occlusion's target, beside the picture.
        m_passes[0].moreFormats[0] = kFormatR32Float;
    }
    ApplySettings();
    CPostEffect::Init();
    m_brightPixels.Create();
}

void CPostLighting::Release()
{
    m_brightPixels.Release();
    CPostEffect::Release();
}

CVkDrawCondition* CPostLighting::BrightPixels()
{
    // Only a frame whose lighting drew (a merged lighting draws nothing) clears the word.
    return m_brightPixels.ClearedInThisList() ? &m_brightPixels : nullptr;
}

void CPostLighting::Load()
{
    CPostEffect::Load();
    if (m_materialKey != kGameLighting) {
        return;
    }
    BindStaticInputs(m_passes[0].material);
    BindStaticInputs(m_finishing);
}

void CPostLighting::ApplySettings()
{
    m_merged = 0;
    if (!Shades()) {
        return;
    }
    const uint8_t setting = m_occlusion->Setting();
    if (setting >= kLightingMaterials.size()) {
        return;
    }
    m_computesOcclusion = setting > kHalfSizeOcclusion ? 1 : 0;
    m_passes[kPackingPass].enabled = m_computesOcclusion;
    m_occlusion->m_merged = m_computesOcclusion;
    m_edges->m_merged = 1;
    // The edge effect's settings come first in the chain.
    const bool edges = m_edges->m_passes[0].enabled != 0;
    m_passes[0].material = FindMaterial(kLightingMaterials[setting].shading, edges);
    m_finishing = dynamic_cast<CMatPostLighting*>(FindMaterial(kLightingMaterials[setting].finishing, edges));
    if (auto* pLighting = dynamic_cast<CMatPostLighting*>(m_passes[0].material);
        pLighting != nullptr && m_computesOcclusion != 0) {
        pLighting->SetOcclusionTuning(m_occlusion->Tuning());
    }
    if (m_viewsReady != 0) {
        BindStaticInputs(m_passes[0].material);
        BindStaticInputs(m_finishing);
    }
}

float CPostLighting::UnseenBeyond(const float fog[4]) const
{
    constexpr float kEverywhere = std::numeric_limits<float>::infinity();
    if (!Shades() || fog[2] == 0.0f) {
        return kEverywhere;
    }
    const uint8_t occlusion = m_occlusion->Setting();
    if (occlusion == kHalfSizeOcclusion) {
        return kEverywhere;
    }
    // A surface that shows lies within the fog's end.
    const float end = fog[1];
    float beyond = end;
    if (occlusion != 0) {
        // A neighbour adds to a surface's occlusion only within 1 + a tenth of the surface's distance of it.
        beyond = std::max(beyond, end * 1.1f + 1.0f);
    }
    if (m_edges->m_passes[0].enabled != 0) {
        beyond = std::max(beyond, end * kEdgeReach);
    }
    return beyond + kUnseenMargin;
}

CTexture* CPostLighting::OcclusionOutput() const
{
    if (m_computesOcclusion != 0 && m_targets[0] != nullptr) {
        return m_targets[0]->Target(1);
    }
    return m_occlusion != nullptr ? m_occlusion->Output() : nullptr;
}

void CPostLighting::BindStaticInputs(CMaterial* pMaterial) const
{
    if (pMaterial == nullptr) {
        return;
    }
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    pMaterial->SetTexture(4, m_blockBreak != nullptr ? m_blockBreak->Output() : nullptr);
    pMaterial->SetTexture(5, m_sourceSignal != nullptr ? m_sourceSignal->Output() : nullptr);
    pMaterial->SetTexture(6, pack.FindTexture(HashName("sky_gradient")));
    pMaterial->SetTexture(7, pack.FindTexture(HashName("sunrise_gradient")));
    uint32_t slot = kVariantSlot;
    if ((pMaterial->m_variantFlags & CMatPostLighting::kOcclusionInput) != 0) {
        // The half-size pass's picture is bound with each frame's inputs.
        if (m_computesOcclusion != 0) {
            pMaterial->SetTexture(slot, pack.FindTexture(HashName("random_normal")));
        }
        ++slot;
    }
    if ((pMaterial->m_variantFlags & CMatPostLighting::kFinish) != 0) {
        pMaterial->SetTexture(slot, pack.FindTexture(HashName("blue_noise_rgb_64")));
    }
}

void CPostLighting::BindFrameInputs(CMaterial* pMaterial, CRenderTexture* pSource, uint32_t width,
                                    uint32_t height) const
{
    for (uint32_t target = 0; target < 3; ++target) {
        pMaterial->SetTexture(target, pSource->Target(target));
    }
    pMaterial->SetTexture(3, pSource->DepthTarget());
    pMaterial->SetTexture(Shades() ? kGameNormalZWSlot : kPreviewNormalZWSlot, pSource->Target(3));
    auto* pLighting = dynamic_cast<CMatPostLighting*>(pMaterial);
    if (pLighting == nullptr || !Shades()) {
        return;
    }
    if ((pLighting->m_variantFlags & CMatPostLighting::kOcclusionInput) != 0 && m_computesOcclusion == 0) {
        pLighting->SetTexture(kVariantSlot, m_occlusion->Output());
    }
    if ((pLighting->m_variantFlags & CMatPostLighting::kPackedGBuffer) != 0 && m_targets[kPackingPass] != nullptr) {
        // After the random normals: the packed depth.
        pLighting->SetTexture(kVariantSlot + 1, m_targets[kPackingPass]->Target(0));
    }
    pLighting->SetShading(width, height);
}

bool CPostLighting::Render(CPostEffect* /*pPrevious*/, CRenderTexture* pSource)
{
    if (m_merged != 0) {
        return false;
    }
    Pass& lighting = m_passes[0];
    if (lighting.enabled == 0) {
        FinishPassIfOpen(0);
        return false;
    }
    // The packed G-buffer first: the lighting reads it.
    Pass& packing = m_passes[kPackingPass];
    if (packing.enabled != 0 && packing.material != nullptr && pSource != nullptr) {
        packing.material->SetTexture(0, pSource->DepthTarget());
        packing.finished = 0;
        DrawPass(kPackingPass, false);
    }
    if (lighting.material != nullptr && pSource != nullptr) {
        BindFrameInputs(lighting.material, pSource, lighting.width, lighting.height);
    }
    if (lighting.material != nullptr && (lighting.material->m_variantFlags & CMatPostLighting::kBrightPixels) != 0) {
        m_brightPixels.Clear();
        lighting.material->SetUnordered(0, &m_brightPixels);
    }
    lighting.finished = 0;
    DrawPass(0, lighting.coversTarget == 0);
    return true;
}

}  // namespace Graphics
