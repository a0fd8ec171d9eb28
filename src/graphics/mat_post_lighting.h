#pragma once
// The deferred lighting materials. The game's lighting reads the G-buffer (the normal's words through unordered-access
// views, its z and w after the other inputs), the block-break and source-signal targets and the two sky gradients:
// buffer 0 (root constants) holds the far-plane rays, the light direction with 48.0 and the constants 0.01, −48.0, 1.0
// and the depth ratio; buffer 1 (dynamic) the environment's fog and sky records and its two lighting colours, or zeros
// and two greys without a universe, then what the lighting needs to shade its picture (the offsets below). The variants
// with the ambient occlusion have one more texture slot (the random normals of the occlusion worked out in the pass, or
// the half-size occlusion pass's picture), those that work it out one more after it (the packed depth); those that
// finish the picture the blue noise after them, and four new random words at every Apply. The game's variants that
// leave the picture to the bloom have an unordered slot, the word their bright pixels set. The inventory previews'
// lighting binds its five textures and the same word.
// Main thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/material.h"

namespace Graphics {

class CMatPostLighting final : public CWorldMaterial {
public:
    // Variant flags.
    static constexpr uint32_t kOcclusionInput = 1;
    static constexpr uint32_t kFinish = 2;
    static constexpr uint32_t kPackedGBuffer = 4;  // one more slot after the random normals: the packed depth
    static constexpr uint32_t kBrightPixels = 8;   // an unordered slot: the word a pixel above the bloom's threshold sets
    // The name of a game lighting material's twin without the edges, for the settings that switch them off.
    static std::string EdgelessName(std::string_view name) { return std::string(name) + "_edgeless"; }
    // Byte offsets in buffer 1, after the environment's records.
    static constexpr uint32_t kTuningOffset = 64;     // the occlusion's tuning pair (screen radius, strength)
    static constexpr uint32_t kViewportOffset = 72;   // the pass's size in pixels
    static constexpr uint32_t kDepthRatioOffset = 80; // far / near, 1 − far / near (Update)
    static constexpr uint32_t kTexelOffset = 88;      // one over the pass's size
    static constexpr uint32_t kRandomOffset = 96;     // the four random words of a finishing variant
    static constexpr uint32_t kViewRaysOffset = 112;  // the view far-plane rays (Update), for the edges' fog

    CMatPostLighting();
    void Setup() override;
    void Create() override;
    void Update() override;
    void Apply() override;

    // The pass's size, for the draw that follows.
    void SetShading(uint32_t width, uint32_t height);
    void SetOcclusionTuning(const float tuning[2]);

    alignas(16) float m_data[20] = {};
    alignas(16) float m_environmentBlock[64] = {};
    uint8_t* m_block = nullptr;
    uint8_t* m_environment = nullptr;
};

// The G-buffer's depth copied into a 32-bit integer picture for the lighting that works out the occlusion: its one
// texture is the depth.
class CMatPostPackedGBuffer final : public CMaterial {
public:
    CMatPostPackedGBuffer() { m_textureSlotCount = 1; }
};

// The item previews' lighting: its five textures, and with the bright-pixel flag (CMatPostLighting::kBrightPixels)
// the word its bright pixels set.
class CMatPostInvLighting final : public CMaterial {
public:
    CMatPostInvLighting() { m_textureSlotCount = 5; }
    void Create() override;
};

}  // namespace Graphics
