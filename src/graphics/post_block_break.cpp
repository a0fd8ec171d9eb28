#include "graphics/post_block_break.h"

#include <algorithm>

#include "core/hash_name.h"
#include "graphics/mat_effects.h"
#include "graphics/post_meshes.h"
#include "graphics/render_texture.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_mesh_renderer.h"
#include "resources/resource_pack.h"

namespace Graphics {

CPostBlockBreak::CPostBlockBreak() : CPostEffect(1)
{
    // One channel is all the cracks need, but the software rasteriser reads a four-byte colour texel within the
    // shader and any other format through a call of its own, which costs the lighting, reading it at every pixel,
    // more than the wider target does (the shader that draws into it names the same format).
    m_passes[0].format = kFormatR8G8B8A8Unorm;
    std::fill(std::begin(m_passes[0].clearColour), std::end(m_passes[0].clearColour), 0.0f);
}

void CPostBlockBreak::Init()
{
    m_material = dynamic_cast<CMatBlockBreak*>(
        Resources::CResourcePack::Get().FindMaterial(HashName("block_break_backface")));
    m_renderer = CVkMeshRenderer::Allocate(this, true);
    m_renderer->m_meshData = &m_cube;
    m_renderer->m_material = m_material;
    BuildUnitCube(m_cube);
    m_renderer->Init();
    CPostEffect::Init();
}

void CPostBlockBreak::Load()
{
    m_renderer->Load();
    CPostEffect::Load();
    if (m_material != nullptr) {
        m_material->SetTexture(2, Resources::CResourcePack::Get().FindTexture(HashName("block_break_cube")));
    }
}

bool CPostBlockBreak::Render(CPostEffect* /*pPrevious*/, CRenderTexture* pSource)
{
    if (m_marks.IsEmpty() || m_material == nullptr || pSource == nullptr) {
        FinishPassIfOpen(0);
        BlockBreakMark dropped;
        while (m_marks.Pop(dropped)) {
        }
        return false;
    }
    m_material->SetTexture(0, pSource->DepthTarget());
    m_material->SetTexture(1, pSource->Target(2));
    m_material->SetTexture(3, pSource->Target(3));
    FinishPassIfOpen(0);
    BlockBreakMark mark;
    while (m_marks.Pop(mark)) {
        m_material->m_position[0] = mark.x;
        m_material->m_position[1] = mark.y;
        m_material->m_position[2] = mark.z;
        WriteFloat(m_material->m_block, CMatBlockBreak::kProgressOffset, mark.progress);
        const float extent[3] = {mark.extentX, mark.extentY, mark.extentZ};
        WriteFloats(m_material->m_block, CMatBlockBreak::kExtentOffset, extent, 3);
        m_passes[0].finished = 0;
        m_targets[0]->BeginRender(0, 0, nullptr);
        m_renderer->Draw(false);
        m_targets[0]->EndRender();
    }
    return false;
}

void CPostBlockBreak::Release()
{
    CPostEffect::Release();
    if (m_renderer != nullptr) {
        m_renderer->Release();
    }
    m_cube.Release();
}

}  // namespace Graphics
