#pragma once
// The two composite materials: the final picture of the game chain and the film grain of the screen chain.
// Main thread.

#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

// Buffer 0 (dynamic): with variant bit 0, four random words drawn anew at every Apply. Texture slots: the picture,
// then two with bit 0 (bloom, blue noise), one with bit 1 (ambient occlusion), one with bit 2 (edges).
class CMatPostFinal final : public CMaterial {
public:
    static constexpr uint32_t kBloom = 1;
    static constexpr uint32_t kAmbientOcclusion = 2;
    static constexpr uint32_t kEdges = 4;

    static CMatPostFinal* Allocate();
    void Setup() override;
    void Create() override;
    void Apply() override;

    alignas(16) float m_block[64] = {};
    uint8_t* m_frame = nullptr;
};

// Buffer 0 (dynamic): one over screen value 0, screen values 1 and 2 (the pending video settings), the running
// time, then the three grain parameters the effect writes each frame. Texture slots: the screen, the random
// grey texture.
class CMatPostGrain final : public CMaterial {
public:
    static constexpr uint32_t kGrainOffset = 16;

    CMatPostGrain();
    void Setup() override;
    void Create() override;
    void Apply() override;

    alignas(16) float m_block[64] = {};
    uint8_t* m_frame = nullptr;
    float* m_grain = nullptr;
};

}  // namespace Graphics
