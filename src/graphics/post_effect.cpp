/*
 * Runs a list of full-screen passes, from the creation of their targets to the drawing of a frame.
 * Init and Prepare turn each pass record into target settings, make the image and write the
 * measured size back. Render then hands enabled passes to DrawPass and clears disabled ones once.
 * Three flags carry state between these steps: idle shrinks a target, dirty asks for a remake,
 * finished stops repeated clears. Init must run before Load, which uses every target without a
 * null check.
 */
#include "graphics/post_effect.h"

#include <algorithm>

#include "graphics/graphics_api.h"
#include "graphics/material.h"
#include "graphics/vk_draw_condition.h"
#include "graphics/vk_render_texture.h"
#include "platform/service_locator.h"

namespace Graphics {

CPostEffect::CPostEffect(uint32_t passCount) : m_passCount(passCount), m_passes(passCount), m_targets(passCount) {}

void CPostEffect::ConfigureTarget(uint32_t pass)
{
    CVkRenderTexture& target = *m_targets[pass];
    const Pass& record = m_passes[pass];
    target.m_width = m_width;
    target.m_height = m_height;
    target.m_fitToWindow = m_fitToWindow;
    // The idle shift goes to the target only; record.shift keeps its value, so the pass can return
    // to its full size later.
    target.m_downscaleShift = record.idle != 0 ? 32 : record.shift;
    target.m_targetCount = 1;
    target.m_colourFormats[0] = record.format;
    target.m_unorderedTargets = record.unorderedTargets;
    for (GraphicsFormat format : record.moreFormats) {
        if (format == kFormatUnknown) {
            break;
        }
        target.m_colourFormats[target.m_targetCount++] = format;
    }
    std::copy(std::begin(record.clearColour), std::end(record.clearColour), target.m_clearColour);
    target.m_depth = 0;
    target.SetName(m_name + "." + std::to_string(pass));
}

void CPostEffect::MeasurePass(uint32_t pass)
{
    // The reference size is the target's own (the viewport's for a fitted one) before the floor of 4 applies; an
    // idle target's smallest size is no measure of the pass.
    Pass& record = m_passes[pass];
    const CVkRenderTexture& target = *m_targets[pass];
    // 1920 x 1080 at shift 2 gives 480 x 270. Shifting a 32-bit value by 32 or more is undefined
    // in C++, hence the test; a small size can also shift down to 0.
    record.width = record.shift >= 32 ? 0 : target.m_width >> record.shift;
    record.height = record.shift >= 32 ? 0 : target.m_height >> record.shift;
}

void CPostEffect::SettleIdleTargets(bool drawsElsewhere)
{
    for (uint32_t pass = 0; pass < m_passCount; ++pass) {
        Pass& record = m_passes[pass];
        // With pass 0 off the effect draws none of its passes.
        const bool off = record.enabled == 0 || m_passes[0].enabled == 0;
        // drawsElsewhere concerns pass 0 alone; the later passes still need their full targets.
        const uint8_t idle = (off || (pass == 0 && drawsElsewhere)) ? 1 : 0;
        if (idle != record.idle) {
            record.idle = idle;
            record.dirty = 1;
            m_dirty = 1;
        }
    }
}

void CPostEffect::Init()
{
    for (uint32_t pass = 0; pass < m_passCount; ++pass) {
        // A pass that is off is made at the smallest size at once, rather than made whole and remade small when the
        // idle targets are settled after loading.
        m_passes[pass].idle = m_passes[pass].enabled == 0 || m_passes[0].enabled == 0 ? 1 : 0;
        m_targets[pass] = CVkRenderTexture::Allocate();
        ConfigureTarget(pass);
        m_targets[pass]->Create();
        MeasurePass(pass);
    }
}

void CPostEffect::Load()
{
    for (CVkRenderTexture* pTarget : m_targets) {
        pTarget->CreateViews();
    }
    m_viewsReady = 1;
}

void CPostEffect::Prepare()
{
    // m_dirty is the quick test for the whole effect: a pass marked dirty without it waits until
    // something sets it.
    if (m_dirty == 0) {
        return;
    }
    for (uint32_t pass = 0; pass < m_passCount; ++pass) {
        if (m_passes[pass].dirty != 0) {
            m_passes[pass].dirty = 0;
            RecreatePass(pass);
        }
    }
    m_dirty = 0;
}

void CPostEffect::RecreatePass(uint32_t pass)
{
    if (pass >= m_passCount || m_targets[pass] == nullptr) {
        return;
    }
    ConfigureTarget(pass);
    m_targets[pass]->Recreate();
    MeasurePass(pass);
    // An earlier clear was of the old image, so a pass that is off must be cleared once more by
    // the next Render.
    m_passes[pass].finished = 0;
}

bool CPostEffect::Render(CPostEffect* /*pPrevious*/, CRenderTexture* /*pSource*/)
{
    for (uint32_t pass = 0; pass < m_passCount; ++pass) {
        Pass& record = m_passes[pass];
        if (record.enabled == 0) {
            FinishPassIfOpen(pass);
            // With pass 0 off, this call leaves at once and the later passes are neither drawn nor
            // cleared.
            if (pass == 0) {
                return false;
            }
            continue;
        }
        // Reopened before drawing, so that the pass is cleared once if it is switched off
        // afterwards.
        record.finished = 0;
        DrawPass(pass, record.coversTarget == 0);
    }
    return true;
}

void CPostEffect::DrawPass(uint32_t pass, bool clear, CMaterial* pOtherwise)
{
    // Only pass 0 can go into the caller's target; the caller then begins and ends that rendering,
    // and the clear argument has no effect.
    const bool own = m_drawIntoBound == 0 || pass != 0;
    if (own) {
        m_targets[pass]->BeginRender(clear ? kClearAll : 0, 0, nullptr);
    }
    if (CMaterial* pMaterial = m_passes[pass].material; pMaterial != nullptr) {
        pMaterial->Apply();
        if (CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics; pGraphics != nullptr) {
            // Begun after the material is applied: binding its textures may end and begin the pass again.
            if (m_drawCondition != nullptr) {
                m_drawCondition->Begin();
            }
            // Only where the draw is certain to happen: under a condition the device may skip it
            // and leave the target uncovered.
            if (!own && m_passes[pass].coversTarget != 0 && m_drawCondition == nullptr) {
                pGraphics->CoverBoundTarget();
            }
            pGraphics->DrawProcedural(kTopologyTriangleStrip, m_vertexCount, 1);
            if (m_drawCondition != nullptr) {
                m_drawCondition->End();
            }
            // The second material is applied after the first condition has ended; Begin(true)
            // turns the test round, so one word selects between the two draws.
            if (pOtherwise != nullptr && m_drawCondition != nullptr) {
                pOtherwise->Apply();
                m_drawCondition->Begin(true);
                pGraphics->DrawProcedural(kTopologyTriangleStrip, m_vertexCount, 1);
                m_drawCondition->End();
            }
        }
    }
    if (own) {
        m_targets[pass]->EndRender();
    }
}

void CPostEffect::FinishPass(uint32_t pass)
{
    if (pass >= m_passCount || m_targets[pass] == nullptr) {
        return;
    }
    m_targets[pass]->BeginRender(kClearAll, 0, nullptr);
    m_targets[pass]->EndRender();
    m_passes[pass].finished = 1;
}

void CPostEffect::FinishPassIfOpen(uint32_t pass)
{
    if (pass < m_passCount && m_passes[pass].finished == 0) {
        FinishPass(pass);
    }
}

void CPostEffect::OnResize(App::CPanel* pPanel)
{
    for (uint32_t pass = 0; pass < m_passCount; ++pass) {
        if (m_targets[pass] != nullptr) {
            m_targets[pass]->OnResize(pPanel);
            MeasurePass(pass);
        }
        // A clear made at the old size no longer counts.
        m_passes[pass].finished = 0;
    }
}

void CPostEffect::Release()
{
    m_viewsReady = 0;
    for (CVkRenderTexture* pTarget : m_targets) {
        if (pTarget != nullptr) {
            pTarget->Release();
        }
    }
}

CTexture* CPostEffect::OutputOf(uint32_t pass) const
{
    return pass < m_targets.size() && m_targets[pass] != nullptr ? m_targets[pass]->Target(0) : nullptr;
}

}  // namespace Graphics
