#pragma once
// Where every item icon of the head-up display is drawn: one 64 × 64 G-buffer and its small chain of post effects
// with fixed settings (lighting, bloom, final composite with the tone map, anti-aliasing), shared by all icons. An
// icon draws its model into the G-buffer and runs the chain, whose last picture goes straight into the icon's own
// target; the icons draw one after another, so one chain serves them all and each icon holds only its finished
// picture. The icons share it by count: the first Acquire makes it, the last Release frees it.
//
// Main thread.

#include <cstdint>

#include "graphics/deferred_quad.h"
#include "graphics/post_bloom.h"
#include "graphics/post_final.h"
#include "graphics/post_lighting.h"

namespace Graphics {
class CRenderTexture;
}

namespace Actors {

class CHUDIconStudio {
public:
    static CHUDIconStudio& Get();

    // Init on the first; views made once by the first Load after it.
    void Acquire();
    void Load();
    void Release();

    // The G-buffer becomes the target of the model's draws, cleared.
    void BeginModel();
    // Ends the model's draws and runs the chain; its last picture is drawn into the picture target. True when the
    // chain made a picture beyond its lighting.
    bool Finish(Graphics::CRenderTexture& picture);

private:
    CHUDIconStudio();

    uint32_t m_users = 0;
    uint8_t m_loaded = 0;
    Graphics::CDeferredQuad m_quad;
    Graphics::CPostLighting m_lighting;
    Graphics::CPostBloom m_bloom;
    Graphics::CPostFinal m_final;
    Graphics::CPostToneMap m_toneMap;
    Graphics::CPostAA m_antiAliasing;
};

}  // namespace Actors
