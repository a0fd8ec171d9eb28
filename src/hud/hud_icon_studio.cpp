/*
 * Keeps one G-buffer and its five post effects alive while at least one user holds a share, and
 * renders one icon at a time through them. The first Acquire configures everything, Load makes the
 * views, and an icon then brackets its model's draws with BeginModel and Finish. The targets are
 * shared, so each BeginModel needs its Finish before another icon begins.
 */
#include "hud/hud_icon_studio.h"

#include "core/hash_name.h"
#include "graphics/render_texture.h"
#include "hud/hud_inv_item.h"

namespace Actors {

CHUDIconStudio& CHUDIconStudio::Get()
{
    static CHUDIconStudio studio;
    return studio;
}

CHUDIconStudio::CHUDIconStudio()
{
    m_lighting.m_materialKey = HashName("post_inventory_lighting");
    m_final.m_materialKey = HashName("post_final_bloom_gluma");
    m_toneMap.m_materialKey = HashName("post_tmo_reinhard_luminance");
    m_antiAliasing.m_materialKey = HashName("post_aa_fxaa_ultra_gluma");
    m_final.m_bloom = &m_bloom;
    m_final.m_toneMap = &m_toneMap;
    m_final.m_toneMappedKey = HashName("post_final_bloom_gluma_tmo_reinhard_luminance");
    m_final.m_glowlessKey = HashName("post_final_bloom_gluma_tmo_reinhard_luminance_glowless");
}

void CHUDIconStudio::Acquire()
{
    // The old count is tested: the first user sees 0 and sets up, later ones only raise the count.
    if (m_users++ != 0) {
        return;
    }
    // The icons' chain is their own: the video settings never reach it.
    for (Graphics::CPostEffect* pEffect : {static_cast<Graphics::CPostEffect*>(&m_lighting),
                                           static_cast<Graphics::CPostEffect*>(&m_bloom),
                                           static_cast<Graphics::CPostEffect*>(&m_final),
                                           static_cast<Graphics::CPostEffect*>(&m_toneMap),
                                           static_cast<Graphics::CPostEffect*>(&m_antiAliasing)}) {
        pEffect->m_fixedSettings = 1;
        for (Graphics::CPostEffect::Pass& pass : pEffect->m_passes) {
            pass.enabled = 1;
        }
    }
    m_bloom.ApplyFixedSettings();
    // Drawn "to the screen": the last picture goes into whichever target is bound, the icon's own.
    m_quad.m_drawToScreen = 1;
    m_quad.m_fitToWindow = 0;
    m_quad.m_width = CHUDInvItem::kIconSide;
    m_quad.m_height = CHUDInvItem::kIconSide;
    m_quad.m_targetFormats[0] = Graphics::kFormatR32G32B32A32Float;
    m_quad.m_targetFormats[1] = Graphics::kFormatR32G32B32A32Float;
    Graphics::SetGBufferNormalTargets(m_quad);
    m_quad.m_depthFormat = Graphics::kFormatD32Float;
    // The quad keeps pointers to members of this same static object, so they stay valid as long as
    // the quad does.
    m_quad.m_effects = {&m_lighting, &m_bloom, &m_final, &m_toneMap, &m_antiAliasing};
    m_quad.m_name = "icon G-buffer";
    m_lighting.m_name = "icon lighting";
    m_bloom.m_name = "icon bloom";
    m_final.m_name = "icon final";
    m_toneMap.m_name = "icon tone map";
    m_antiAliasing.m_name = "icon anti-aliasing";
    m_quad.Init();
}

void CHUDIconStudio::Load()
{
    // Every icon may call this; m_loaded lets only the first call after setup make the views.
    if (m_users == 0 || m_loaded != 0) {
        return;
    }
    m_quad.Load();
    m_loaded = 1;
}

void CHUDIconStudio::Release()
{
    // At count 0 the first test returns before the unsigned count could wrap. With two users the
    // first call leaves 1 and returns, the second reaches 0 and frees the quad.
    if (m_users == 0 || --m_users != 0) {
        return;
    }
    m_quad.Release();
    // Cleared so that the Load after a new Acquire makes views again.
    m_loaded = 0;
}

void CHUDIconStudio::BeginModel()
{
    m_quad.BeginRender(Graphics::kClearAll);
}

bool CHUDIconStudio::Finish(Graphics::CRenderTexture& picture)
{
    // The model's draws must end before the chain reads the G-buffer, and the picture is bound
    // only after the chain, so that the quad's draw lands in it.
    m_quad.EndRender();
    m_quad.RenderPostEffects();
    picture.BeginRender(Graphics::kClearAll, 0, nullptr);
    m_quad.Render();
    picture.EndRender();
    // The lighting alone is no finished icon.
    return m_quad.m_lastOutput > 0;
}

}  // namespace Actors
