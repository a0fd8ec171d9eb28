/*
 * Carries a frame's picture from one render texture through an ordered list of post effects. Init
 * copies the quad's configuration into the texture and its size into the effects, so both the
 * fields and the list must be filled in before it. Each frame, RenderPostEffects runs the chain
 * and records its progress in m_deferred and m_lastOutput; Render then relies on both to draw the
 * one effect held back, so it has to come second.
 */
#include "graphics/deferred_quad.h"

#include <algorithm>
#include <bit>

#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "graphics/material.h"
#include "graphics/post_effect.h"
#include "graphics/vk_render_texture.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// The quad and the render texture name their fields alike but for the formats.
template <typename Target>
void SetNormalTargets(Target& target, GraphicsFormat* pFormats)
{
    constexpr uint32_t kHalvesOfOne = 0x3C003C00;
    target.m_targetCount = kGBufferTargetCount;
    for (uint32_t index : {2u, 3u}) {
        pFormats[index] = kFormatR32Uint;
        // Bits 2 and 3 give 4 + 8 = 12; they are or-ed in, so bits the owner has already set stay.
        target.m_unorderedTargets |= 1u << index;
    }
    // The cast keeps the bit pattern; a numeric conversion to float would store different bits.
    target.m_clearColour[0] = std::bit_cast<float>(kHalvesOfOne);
}

}  // namespace

void SetGBufferNormalTargets(CDeferredQuad& quad)
{
    SetNormalTargets(quad, quad.m_targetFormats);
}

void SetGBufferNormalTargets(CRenderTexture& target)
{
    SetNormalTargets(target, target.m_colourFormats);
}

void CDeferredQuad::Init()
{
    if (m_drawToScreen != 0) {
        m_screenMaterial = Resources::CResourcePack::Get().FindMaterial(HashName("deferred_quad"));
    }
    m_renderTexture = CVkRenderTexture::Allocate();
    CVkRenderTexture& target = *m_renderTexture;
    target.m_fitToWindow = m_fitToWindow;
    target.m_downscaleShift = 0;
    target.m_width = m_width;
    target.m_height = m_height;
    target.m_targetCount = m_targetCount;
    // The texture gets copies, so changing the quad's formats or clear colour after Init does not
    // reach it.
    std::copy(std::begin(m_targetFormats), std::end(m_targetFormats), target.m_colourFormats);
    std::copy(std::begin(m_clearColour), std::end(m_clearColour), target.m_clearColour);
    target.m_unorderedTargets = m_unorderedTargets;
    target.m_depth = m_depth;
    target.m_depthReadable = m_depth;
    target.m_depthFormat = m_depthFormat;
    target.SetName(m_name);
    target.Create();
    for (CPostEffect* pEffect : m_effects) {
        pEffect->m_fitToWindow = m_fitToWindow;
        pEffect->m_width = m_width;
        pEffect->m_height = m_height;
        pEffect->Init();
    }
}

void CDeferredQuad::Load()
{
    if (m_renderTexture != nullptr) {
        m_renderTexture->CreateViews();
    }
    for (CPostEffect* pEffect : m_effects) {
        pEffect->Load();
    }
    SettleTargets();
}

int32_t CDeferredQuad::DeferredEffect() const
{
    if (m_drawToScreen != 0 && m_screenMaterial != nullptr) {
        // The test comes before the decrement, so the unsigned index runs from the last effect
        // down to 0 and an empty list is skipped.
        for (size_t i = m_effects.size(); i-- > 0;) {
            if (m_effects[i]->FeedsNext()) {
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

void CDeferredQuad::SettleTargets()
{
    // Worked out afresh instead of read from m_deferred, which still holds the choice of the last
    // RenderPostEffects and may predate a settings change.
    const int32_t deferred = DeferredEffect();
    for (size_t i = 0; i < m_effects.size(); ++i) {
        CPostEffect& effect = *m_effects[i];
        // The deferred effect counts as idle too, because it draws into the bound target and
        // leaves its own unused.
        effect.SettleIdleTargets(static_cast<int32_t>(i) == deferred || !effect.DrawsItsPicture());
    }
}

void CDeferredQuad::BeginRender(uint32_t clearFlags)
{
    if (m_renderTexture != nullptr) {
        m_renderTexture->BeginRender(clearFlags, 0, nullptr);
    }
}

void CDeferredQuad::EndRender()
{
    if (m_renderTexture != nullptr) {
        m_renderTexture->EndRender();
    }
}

void CDeferredQuad::RenderPostEffects()
{
    for (CPostEffect* pEffect : m_effects) {
        pEffect->Prepare();
    }
    // Drawn to the screen, the last effect that makes a picture draws it in Render, straight into the target bound
    // then: copying its own target there would give the same pixels at the cost of one more full-size pass.
    m_deferred = DeferredEffect();
    m_lastOutput = -1;
    // With nine effects and m_deferred 7, effects 0 to 6 run here, 7 waits for Render and 8 does
    // not run, as it feeds nothing on.
    const size_t end = m_deferred >= 0 ? static_cast<size_t>(m_deferred) : m_effects.size();
    for (size_t i = 0; i < end; ++i) {
        // An effect that returns false leaves m_lastOutput alone, so the next one gets the picture
        // from before it, or null when there is none yet.
        if (m_effects[i]->Render(PreviousOutput(), m_renderTexture)) {
            m_lastOutput = static_cast<int32_t>(i);
        }
    }
}

CPostEffect* CDeferredQuad::PreviousOutput() const
{
    return m_lastOutput >= 0 ? m_effects[static_cast<size_t>(m_lastOutput)] : nullptr;
}

void CDeferredQuad::Render()
{
    if (m_drawToScreen == 0 || m_deferred < 0) {
        return;
    }
    CPostEffect& last = *m_effects[static_cast<size_t>(m_deferred)];
    // Raised for this one call only; left set, it would still send the effect to the bound target
    // if a later frame ran it within the chain.
    last.m_drawIntoBound = 1;
    if (last.Render(PreviousOutput(), m_renderTexture)) {
        m_lastOutput = m_deferred;
    }
    last.m_drawIntoBound = 0;
}

void CDeferredQuad::OnResize(App::CPanel* pPanel)
{
    for (CPostEffect* pEffect : m_effects) {
        pEffect->OnResize(pPanel);
    }
    if (m_renderTexture != nullptr) {
        m_renderTexture->OnResize(pPanel);
    }
}

void CDeferredQuad::Release()
{
    for (CPostEffect* pEffect : m_effects) {
        pEffect->Release();
    }
    if (m_renderTexture != nullptr) {
        m_renderTexture->Release();
        m_renderTexture = nullptr;
    }
}

}  // namespace Graphics
