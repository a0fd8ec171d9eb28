#pragma once
// The deferred lighting materials. The game's lighting reads the G-buffer, the block-break and source-signal
// targets and the two sky gradients: buffer 0 (root constants) holds the far-plane rays, the light direction with
// 48.0 and the constants 0.01, −48.0, 1.0 and the depth ratio; buffer 1 (dynamic) the environment's fog and sky
// records and its two lighting colours, or zeros and two greys without a universe. The inventory previews' lighting
// binds only its four textures. Main thread.

#include "graphics/material.h"

namespace Graphics {

class CMatPostLighting final : public CWorldMaterial {
public:
    CMatPostLighting();
    void Setup() override;
    void Create() override;
    void Update() override;

    alignas(16) float m_data[20] = {};
    alignas(16) float m_environmentBlock[64] = {};
    uint8_t* m_block = nullptr;
    uint8_t* m_environment = nullptr;
};

class CMatPostInvLighting final : public CMaterial {
public:
    CMatPostInvLighting() { m_textureSlotCount = 4; }
};

}  // namespace Graphics
