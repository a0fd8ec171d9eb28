#pragma once
// The two full-screen materials: the screen quad of fades and dims (variant bits: 1 textured, one texture slot;
// 2 coloured, the colour as 16 bytes of root constants that the quad writes before each draw) and the deferred
// quad's copy of a finished picture into the bound target (one texture slot, set by the deferred quad).
// Main thread.

#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

class CMatScreenQuad final : public CMaterial {
public:
    static constexpr uint32_t kTextured = 1;
    static constexpr uint32_t kColoured = 2;

    void Setup() override;
    void Create() override;

    float m_colourData[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float* m_colour = m_colourData;
};

class CMatDeferredQuad final : public CMaterial {
public:
    CMatDeferredQuad() { m_textureSlotCount = 1; }
};

}  // namespace Graphics
