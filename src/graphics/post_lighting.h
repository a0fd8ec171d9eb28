#pragma once
// The deferred lighting effect: one pass that reads the G-buffer's three targets and depth, the block-break and
// source-signal outputs (its links) and the two sky gradients. Main thread.

#include <cstdint>

#include "graphics/post_effect.h"

namespace Graphics {

class CPostLighting final : public CPostEffect {
public:
    CPostLighting();
    void Init() override;
    void Load() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;

    uint64_t m_materialKey;
    CPostEffect* m_blockBreak = nullptr;
    CPostEffect* m_sourceSignal = nullptr;
};

}  // namespace Graphics
