#pragma once
// The two post-effect chains every game frame is drawn through, both owned by the game-information singleton.
// CGamePost owns the G-buffer the 3-D pass draws into and the chain that lights, shades, tone-maps and smooths it;
// CGameChaos owns the screen target the lit picture and the whole interface are drawn into, and the film grain
// that copies it to the back buffer. Applying the view settings (after the GPU went idle) runs ApplySettings on
// every listed effect of the G-buffer chain, then of the screen chain. Main thread.

#include <functional>

#include "core/object.h"
#include "core/unseen_surfaces.h"
#include "graphics/deferred_quad.h"
#include "graphics/post_bloom.h"
#include "graphics/post_block_break.h"
#include "graphics/post_final.h"
#include "graphics/post_lighting.h"
#include "graphics/post_occlusion.h"
#include "graphics/post_particles.h"
#include "graphics/post_source_signal.h"

namespace App {

class CGamePost : public IObject {
public:
    // Three targets (see Init); the links; the list block break, source signal, ambient occlusion, edges, lighting,
    // bloom, final, tone map, anti-aliasing; then the quad's Init.
    void Init() override;
    void Load() override;
    void Render() override { m_quad.Render(); }
    void OnResize(CPanel* pPanel) override { m_quad.OnResize(pPanel); }
    void Release() override { m_quad.Release(); }
    void ApplySettings();
    // What the 3-D pass may leave out this frame: where the lighting's fog hides surfaces whole, below the sky's
    // objects. Nothing while no world runs.
    UnseenSurfaces Unseen() const;

    Graphics::CDeferredQuad m_quad;
    Graphics::CPostLighting m_lighting;
    Graphics::CPostBlockBreak m_blockBreak;
    Graphics::CPostSSAO m_ssao;
    Graphics::CPostEdgeDetect m_edgeDetect;
    Graphics::CPostSourceSignal m_sourceSignal;
    // Constructed with the others but not listed: the emitters run their clocks and are not drawn.
    Graphics::CPostParticles m_particles;
    Graphics::CPostBloom m_bloom;
    Graphics::CPostFinal m_final;
    Graphics::CPostToneMap m_toneMap;
    Graphics::CPostAA m_antiAliasing;
};

class CGameChaos : public IObject {
public:
    // One 8-bit target over a readable depth and stencil buffer, the grain appended, then the quad's Init.
    void Init() override;
    void Load() override { m_quad.Load(); }
    void Render() override { m_quad.Render(); }
    void OnResize(CPanel* pPanel) override { m_quad.OnResize(pPanel); }
    void Release() override { m_quad.Release(); }
    void ApplySettings();

    Graphics::CDeferredQuad m_quad;
    Graphics::CPostGrain m_grain;
};

// One game frame's drawing, in its order: the G-buffer cleared, drawn by draw3D and finished by the game chain;
// the screen target cleared, the lit picture and then the overlay drawn into it; the screen chain's grain into the
// target bound before (the back buffer).
void RenderGameFrame(CGamePost& post, CGameChaos& chaos, const std::function<void()>& draw3D,
                     const std::function<void()>& drawOverlay);
// The frame from the game chain on, over whatever the G-buffer holds.
void FinishGameFrame(CGamePost& post, CGameChaos& chaos, const std::function<void()>& drawOverlay);

}  // namespace App
