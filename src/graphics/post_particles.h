#pragma once
// The particle effect: every registered emitter drawn additively into pass 1, then pass 0 combines the previous
// picture with them. The game chain constructs it but does not list it, so as the chains stand the emitters run
// their clocks without being drawn. Main thread.

#include "graphics/post_effect.h"

namespace Graphics {

class CPostParticles final : public CPostEffect {
public:
    CPostParticles();
    void Init() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
};

}  // namespace Graphics
