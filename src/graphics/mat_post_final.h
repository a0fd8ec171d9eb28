#pragma once
// The two composite materials: the final picture of the game chain and the film grain of the screen chain.
// Main thread.

#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

// Buffer 0 (dynamic): with variant bit 0, four random words drawn anew at every Apply, or with bit 3 those of the
// composite it is drawn beside. Texture slots: the picture, then two with bit 0 (bloom, blue noise), one with bit 1
// (ambient occlusion), one with bit 2 (edges).
class CMatPostFinal final : public CMaterial {
public:
    static constexpr uint32_t kBloom = 1;
    static constexpr uint32_t kAmbientOcclusion = 2;
    static constexpr uint32_t kEdges = 4;
    static constexpr uint32_t kGlowless = 8;  // drawn where the bloom drew nothing, with m_wordsFrom's words

    static CMatPostFinal* Allocate();
    void Setup() override;
    void Create() override;
    void Apply() override;

    alignas(16) float m_block[64] = {};
    uint8_t* m_frame = nullptr;
    // With kGlowless: the composite whose random words, drawn as it was applied just before, this one repeats, so
    // that the picture is dithered as that composite would have dithered it.
    const CMatPostFinal* m_wordsFrom = nullptr;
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
