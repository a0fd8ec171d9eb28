#include "graphics/post_lighting.h"

#include "core/hash_name.h"
#include "graphics/material.h"
#include "graphics/render_texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

constexpr uint64_t kGameLighting = HashName("post_lighting");

}  // namespace

CPostLighting::CPostLighting() : CPostEffect(1), m_materialKey(kGameLighting) {}

void CPostLighting::Init()
{
    m_passes[0].material = Resources::CResourcePack::Get().FindMaterial(m_materialKey);
    CPostEffect::Init();
}

void CPostLighting::Load()
{
    CPostEffect::Load();
    CMaterial* pMaterial = m_passes[0].material;
    if (m_materialKey != kGameLighting || pMaterial == nullptr) {
        return;
    }
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    pMaterial->SetTexture(4, m_blockBreak != nullptr ? m_blockBreak->Output() : nullptr);
    pMaterial->SetTexture(5, m_sourceSignal != nullptr ? m_sourceSignal->Output() : nullptr);
    pMaterial->SetTexture(6, pack.FindTexture(HashName("sky_gradient")));
    pMaterial->SetTexture(7, pack.FindTexture(HashName("sunrise_gradient")));
}

bool CPostLighting::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    CMaterial* pMaterial = m_passes[0].material;
    if (m_passes[0].enabled != 0 && pMaterial != nullptr && pSource != nullptr) {
        for (uint32_t target = 0; target < 3; ++target) {
            pMaterial->SetTexture(target, pSource->Target(target));
        }
        pMaterial->SetTexture(3, pSource->DepthTarget());
    }
    return CPostEffect::Render(pPrevious, pSource);
}

}  // namespace Graphics
