#pragma once
// The sprite material: single sprites, frames and instanced sprite batches of the interface. Variant bits: 1
// instanced (matrix and colour per instance), 2 textured, 4 an alpha-clip threshold (the write-stencil frames).
// A single sprite writes its 2 × 3 transform and colour into the sprite constants and its texture rectangle into
// the texture adjustment right before it draws. Main thread.

#include <cstdint>
#include <memory>

#include "graphics/material.h"

namespace Graphics {

class CMatUISprite final : public CMaterial {
public:
    static constexpr uint32_t kInstanced = 1;
    static constexpr uint32_t kTextured = 2;
    static constexpr uint32_t kAlphaClip = 4;

    // In the arena with the factory defaults: variant 0, 2 buffers, 1 texture slot.
    static CMatUISprite* Allocate();

    void Setup() override;
    void Create() override;
    void OnResize(App::CPanel* pPanel) override;
    void Destroy() override;

    // {a, b, c, d, tx, ty, 2 reserved, r, g, b, a}: 48 bytes of root constants for a single sprite.
    float m_spriteData[12] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float* m_spriteConstants = m_spriteData;
    // Into buffer 0: the screen scale (2 floats), the alpha-clip threshold, the texture adjustment (u, v, w, h).
    float* m_screenScale = nullptr;
    float* m_threshold = nullptr;
    float* m_textureAdjust = nullptr;

private:
    void FillBlock(uint8_t* pBlock);

    std::unique_ptr<uint8_t[]> m_block;
};

}  // namespace Graphics
