#pragma once
// The effects that finish the picture: the final composite (the lit picture with the bloom's glow, the ambient
// occlusion and the edges, read through its links), the tone map and the anti-aliasing of the game chain, and the
// film grain of the screen chain. Main thread.

#include <cstdint>

#include "graphics/post_effect.h"

namespace Graphics {

class CMatPostFXAA;
class CMatPostGrain;

class CPostFinal final : public CPostEffect {
public:
    CPostFinal();
    void Init() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;

    uint64_t m_materialKey;
    CPostEffect* m_bloom = nullptr;
    CPostEffect* m_ambientOcclusion = nullptr;
    CPostEffect* m_edges = nullptr;
};

class CPostToneMap final : public CPostEffect {
public:
    CPostToneMap();
    void Init() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;

    uint64_t m_materialKey;
};

// The anti-aliasing setting chooses the quality; 0 switches the pass off, and the tone map's picture shows.
class CPostAA final : public CPostEffect {
public:
    CPostAA();
    void Init() override;
    void ApplySettings() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;

    uint64_t m_materialKey;
    CMatPostFXAA* m_material = nullptr;
};

// Any object may raise the three grain values for one frame before the screen chain runs; after each draw they
// return to (0.04, 0, 0).
class CPostGrain final : public CPostEffect {
public:
    static constexpr float kDefaultStrength = 0.04f;

    CPostGrain();
    void Init() override;
    void Load() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;

    float m_grain[3] = {kDefaultStrength, 0.0f, 0.0f};  // strength and two extra strengths
    CMatPostGrain* m_material = nullptr;
};

}  // namespace Graphics
