#include "graphics/game_post.h"

#include "core/frame_context.h"
#include "core/hash_name.h"
#include "graphics/post_inputs.h"

namespace App {

namespace {

constexpr uint32_t kAllClears = Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil;

}  // namespace

void CGamePost::Init()
{
    // The albedo in 16-bit floats. The emitted light and the sky light stay within 0 to 1, written by opaque draws
    // from 8-bit textures, so they keep 8 bits, and the normal is kept as its four halves in two 32-bit words (see
    // GBuffer.hlsli): the software rasteriser writes and reads a four-byte texel within the shader, where a 16-bit
    // float one goes pixel by pixel. The lighting reads the normal's words through unordered-access views.
    m_quad.m_targetFormats[0] = Graphics::kFormatR16G16B16A16Float;
    m_quad.m_targetFormats[1] = Graphics::kFormatR8G8B8A8Unorm;
    Graphics::SetGBufferNormalTargets(m_quad);
    m_lighting.m_blockBreak = &m_blockBreak;
    m_lighting.m_sourceSignal = &m_sourceSignal;
    m_lighting.m_occlusion = &m_ssao;
    m_lighting.m_edges = &m_edgeDetect;
    m_final.m_bloom = &m_bloom;
    m_final.m_ambientOcclusion = &m_ssao;
    m_final.m_edges = &m_edgeDetect;
    m_final.m_toneMap = &m_toneMap;
    m_final.m_lighting = &m_lighting;
    // The lighting leaves the edges in its picture's alpha, where this composite reads them.
    m_final.m_toneMappedKey = HashName("post_final_edge_alpha_tmo_reinhard_luminance_store_luma");
    m_final.m_glowlessKey = HashName("post_final_edge_alpha_tmo_reinhard_luminance_store_luma_glowless");
    // The occlusion and the edges come before the lighting, which reads their settings and, to finish a picture
    // without glow, the half-size occlusion's picture.
    m_quad.m_effects = {&m_blockBreak, &m_sourceSignal, &m_ssao,    &m_edgeDetect, &m_lighting,
                        &m_bloom,      &m_final,        &m_toneMap, &m_antiAliasing};
    m_quad.m_name = "G-buffer";
    m_blockBreak.m_name = "block break";
    m_sourceSignal.m_name = "source signal";
    m_lighting.m_name = "lighting";
    m_ssao.m_name = "ambient occlusion";
    m_edgeDetect.m_name = "edges";
    m_bloom.m_name = "bloom";
    m_final.m_name = "final";
    m_toneMap.m_name = "tone map";
    m_antiAliasing.m_name = "anti-aliasing";
    m_quad.Init();
}

void CGamePost::Load()
{
    m_quad.Load();
}

void CGamePost::ApplySettings()
{
    for (Graphics::CPostEffect* pEffect : m_quad.m_effects) {
        pEffect->ApplySettings();
    }
    m_quad.SettleTargets();
}

void CGameChaos::Init()
{
    m_quad.m_targetCount = 1;
    m_quad.m_targetFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
    m_quad.m_depthFormat = Graphics::kFormatD24UnormS8Uint;
    m_quad.m_effects = {&m_grain};
    m_quad.m_name = "screen";
    m_grain.m_name = "grain";
    m_quad.Init();
}

UnseenSurfaces CGamePost::Unseen() const
{
    UnseenSurfaces unseen;
    Graphics::EnvironmentRecords records;
    if (Graphics::ReadEnvironment(records) && records.skyPatches != nullptr) {
        unseen.m_beyond = m_lighting.UnseenBeyond(records.fog);
        unseen.m_sky = records.skyPatches;
    }
    return unseen;
}

void RenderGameFrame(CGamePost& post, CGameChaos& chaos, const std::function<void()>& draw3D,
                     const std::function<void()>& drawOverlay)
{
    post.m_quad.BeginRender(kAllClears);
    if (draw3D) {
        CFrameContext& frame = CFrameContext::Get();
        frame.m_unseen = post.Unseen();
        draw3D();
        frame.m_unseen = UnseenSurfaces{};
    }
    post.m_quad.EndRender();
    FinishGameFrame(post, chaos, drawOverlay);
}

void FinishGameFrame(CGamePost& post, CGameChaos& chaos, const std::function<void()>& drawOverlay)
{
    post.m_quad.RenderPostEffects();

    // The game chain's picture is drawn over the whole screen target, opaque: clearing its colour first would only
    // fill it once more.
    chaos.m_quad.BeginRender(post.m_quad.m_deferred >= 0 ? Graphics::kClearDepth | Graphics::kClearStencil
                                                          : kAllClears);
    post.Render();
    if (drawOverlay) {
        drawOverlay();
    }
    chaos.m_quad.EndRender();
    chaos.m_quad.RenderPostEffects();
    chaos.Render();
}

void CGameChaos::ApplySettings()
{
    for (Graphics::CPostEffect* pEffect : m_quad.m_effects) {
        pEffect->ApplySettings();
    }
    m_quad.SettleTargets();
}

}  // namespace App
