#pragma once
// The debug material: debug shapes and the block-selection box. Variant bits: 1 instanced (the frame's
// view-projection and eye, written once a frame; each instance brings its own matrix), 2 coloured (a third
// buffer: the colour as root constants). Buffer 0 holds the transform block as root constants, 80 bytes instanced
// ({view-projection, eye}) else 144 ({view-projection, eye, the drawn object's world matrix}, written per draw);
// buffer 1 (static) starts with the parameter pair, which the lines' depth is pulled by (the pair's product).
// Main thread.

#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

class CMatDebug final : public CWorldMaterial {
public:
    static constexpr uint32_t kInstanced = 1;
    static constexpr uint32_t kColoured = 2;

    // In the arena with the factory defaults: flags 0, 2 buffers, no texture slots, the pair (2^-24, 0) and the
    // colour (1, 1, 1, 0.5).
    static CMatDebug* Allocate();

    void Setup() override;
    void Create() override;
    void Update() override;
    void Apply() override;

    alignas(16) float m_transformBlock[36] = {};
    uint8_t* m_block = nullptr;
    alignas(16) float m_parameterBlock[64] = {};
    float* m_parameters = m_parameterBlock;
    float m_colourData[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    float* m_colour = m_colourData;
};

}  // namespace Graphics
