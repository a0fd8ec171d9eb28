#pragma once
// The particle material: buffer 0 the emitter's world-view-projection, the camera rotation, the eye, a constant
// 1.0, the eye again for emitters that follow the camera, and the emitter's clock (root constants); buffer 1 the
// parameter block of 13 values (static, uploaded when created); buffer 2 the camera's near, far, far × near and
// far − near (dynamic). The particle system fills the unordered-access slot (the emitter's particle buffer) and
// texture slot 1 (the depth, for soft particles); texture slot 0 is the particle texture. Variant bits: 1 soft,
// 2 looped, 4 the emitter follows the camera. Main thread.

#include <array>
#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

class CMatParticle final : public CWorldMaterial {
public:
    static constexpr uint32_t kSoft = 1;
    static constexpr uint32_t kLooped = 2;
    static constexpr uint32_t kFollowsCamera = 4;
    static constexpr uint32_t kConstantOffset = 140;  // the 1.0 the particle effect writes again before each draw
    static constexpr uint32_t kElapsedOffset = 156;
    static constexpr uint32_t kDeltaOffset = 160;
    static constexpr uint32_t kDelayOffset = 164;
    static constexpr uint32_t kLifetimeOffset = 168;
    using ParameterBlock = std::array<float, 13>;
    static constexpr ParameterBlock kDefaultParameters = {1, 1, 1, 1, 10, 10, 1, 1, 0, 0, 1, 1, 10};

    // In the arena with the factory defaults: 3 buffers, 1 unordered-access slot, 2 texture slots and the default
    // parameter block.
    static CMatParticle* Allocate(const ParameterBlock& parameters = kDefaultParameters);

    void Setup() override;
    void Create() override;
    void Apply() override;

    alignas(16) float m_data[44] = {};
    alignas(16) float m_parameters[64] = {};
    alignas(16) float m_cameraBlock[64] = {};
    uint8_t* m_block = nullptr;
    uint8_t* m_parameterData = nullptr;
    uint8_t* m_cameraData = nullptr;
};

}  // namespace Graphics
