#pragma once
// The post materials of the image filters: anti-aliasing, the bloom's bright pass and combine, the separable blur
// and the down-sample (one behaviour, two classes) with the bloom's bright down-sample beside them, the combine of
// two pictures and the tone map. Main thread.

#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

// Buffer 0 (root constants): the texel size of the pass, written by the effect before each draw.
class CMatPostFXAA final : public CMaterial {
public:
    static CMatPostFXAA* Allocate();
    void Setup() override;
    void Create() override;

    float m_data[4] = {};
    float* m_texelSize = nullptr;
};

// Variant bit 0 (the combining material): buffer 0 (root constants) holds the combine weight, 1.0 after Create.
// The bright pass has no buffer and binds only its texture.
class CMatPostBloom final : public CMaterial {
public:
    static CMatPostBloom* Allocate();
    void Setup() override;
    void Create() override;

    float m_data[4] = {};
    float* m_weight = nullptr;
};

// Buffer 0 (root constants): scale × the reciprocal viewport size, written when applied; the bloom sets the scale
// to 2 to the pass's shift before each draw.
class CMatPostScaled : public CMaterial {
public:
    void Setup() override;
    void Create() override;
    void Apply() override;
    void OnResize(App::CPanel* pPanel) override;

    uint32_t m_scale = 1;
    float m_reciprocalViewport[2] = {};
    float m_data[4] = {};
    float* m_block = nullptr;

protected:
    CMatPostScaled();
};

class CMatPostBlur final : public CMatPostScaled {
public:
    static CMatPostBlur* Allocate();
};

class CMatPostDownSample final : public CMatPostScaled {
public:
    static CMatPostDownSample* Allocate();
};

// The horizontal blur of the bloom's small levels with a step merged in: buffer 0 holds the step as the blur's does,
// then two values written when applied: the size in texels of the down-sample's picture (the down-sample merged),
// or the weight of the level below and nothing (the combine merged, which reads two textures).
class CMatPostBlurMerged final : public CMatPostScaled {
public:
    static CMatPostBlurMerged* Allocate(uint32_t textureSlots);
    void Apply() override;

    float m_values[2] = {};
};

// The bloom's bright pass with its first down-sample, or its first two, in one. Buffer 0 (root constants): the two
// down-samples' steps (each scale × the reciprocal viewport size, as the down-sample material steps), then the sizes
// in texels of the first level's picture and of the bright pass's, written when applied; the bloom sets the scales
// and sizes before it draws.
class CMatPostBrightDown final : public CMaterial {
public:
    static CMatPostBrightDown* Allocate();
    void Setup() override;
    void Create() override;
    void Apply() override;
    void OnResize(App::CPanel* pPanel) override;

    uint32_t m_scales[2] = {1, 1};
    float m_level1Size[2] = {1.0f, 1.0f};
    float m_brightSize[2] = {1.0f, 1.0f};
    float m_reciprocalViewport[2] = {};
    float m_data[8] = {};
    float* m_block = nullptr;
};

class CMatPostCombine final : public CMaterial {
public:
    CMatPostCombine() { m_textureSlotCount = 2; }
};

class CMatPostToneMap final : public CMaterial {
public:
    CMatPostToneMap() { m_textureSlotCount = 1; }
};

}  // namespace Graphics
