/*
 * Draws the particle emitters into a target of their own and then merges that with the previous
 * picture. With no emitters registered it closes pass 0 and answers false, so nothing is combined.
 * Otherwise pass 1 is cleared, filled by one draw per usable emitter and ended before pass 0
 * samples it. Each emitter's timing goes into its material's block just before its draw.
 */
#include "graphics/post_particles.h"

#include <algorithm>

#include "core/frame_context.h"
#include "core/hash_name.h"
#include "graphics/mat_particle.h"
#include "graphics/particle_system.h"
#include "graphics/render_texture.h"
#include "graphics/vk_mesh_renderer.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_uav_buffer.h"
#include "resources/resource_pack.h"

namespace Graphics {

CPostParticles::CPostParticles() : CPostEffect(2)
{
    for (Pass& pass : m_passes) {
        // Additive drawing has to start from zero, or the clear colour itself would be added to
        // the sum.
        std::fill(std::begin(pass.clearColour), std::end(pass.clearColour), 0.0f);
    }
}

void CPostParticles::Init()
{
    m_passes[0].material = Resources::CResourcePack::Get().FindMaterial(HashName("post_combine_default"));
    CPostEffect::Init();
}

bool CPostParticles::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    CParticleSystem& system = CParticleSystem::Get();
    if (system.Count() == 0) {
        FinishPassIfOpen(0);
        return false;
    }
    m_passes[1].finished = 0;
    m_targets[1]->BeginRender(kClearAll, 0, nullptr);
    const float delta = App::CFrameContext::Get().m_frameClock.m_delta;
    system.ForEach([&](CParticleEmitter& emitter) {
        auto* pMaterial = dynamic_cast<CMatParticle*>(emitter.m_material);
        // The return leaves only the lambda, so an unusable emitter is skipped and the others
        // still draw.
        if (!emitter.Drawable() || pMaterial == nullptr || pMaterial->m_block == nullptr) {
            return;
        }
        // A looping emitter gets no delay or lifetime here; its material's block keeps the values
        // it already has.
        if (emitter.m_looping == 0) {
            WriteFloat(pMaterial->m_block, CMatParticle::kDelayOffset, emitter.m_delay);
            WriteFloat(pMaterial->m_block, CMatParticle::kLifetimeOffset, emitter.m_lifetime);
        }
        WriteFloat(pMaterial->m_block, CMatParticle::kElapsedOffset, emitter.m_elapsed);
        WriteFloat(pMaterial->m_block, CMatParticle::kDeltaOffset, delta);
        WriteFloat(pMaterial->m_block, CMatParticle::kConstantOffset, 1.0f);
        pMaterial->SetUnordered(0, emitter.m_particleBuffer);
        pMaterial->SetTexture(1, pSource != nullptr ? pSource->DepthTarget() : nullptr);
        // Set anew for each draw, so a material swapped on the emitter takes effect in the next
        // frame.
        emitter.m_renderer->m_material = pMaterial;
        emitter.m_renderer->Draw(false);
    });
    m_targets[1]->EndRender();

    if (CMaterial* pCombine = m_passes[0].material; pCombine != nullptr) {
        pCombine->SetTexture(0, pPrevious != nullptr ? pPrevious->Output() : nullptr);
        // Pass 1 has ended by now, so its output can be read as a texture.
        pCombine->SetTexture(1, OutputOf(1));
    }
    m_passes[0].finished = 0;
    DrawPass(0, false);
    return true;
}

}  // namespace Graphics
