#pragma once
// The effects that finish the picture: the final composite (the lit picture with the bloom's glow, the ambient
// occlusion and the edges, read through its links), the tone map and the anti-aliasing of the game chain, and the
// film grain of the screen chain. Main thread.

#include <cstdint>

#include "graphics/post_effect.h"

namespace Graphics {

class CMatPostFinal;
class CMatPostFXAA;
class CMatPostGrain;
class CMatPostLighting;
class CPostLighting;
class CPostToneMap;

// With a tone map linked and the material of the two in one registered, the composite is tone-mapped in its own
// pass (the tone map then draws nothing): the same picture for one full-size pass less. With the lighting linked
// and the bloom switched off, there is no glow to add to the lit picture: the composite draws with the lighting's
// finishing material, which lights, shades and finishes the picture from the G-buffer in one pass, and the lighting
// draws nothing. Where the bloom's glow was drawn only if something shone above its threshold, the composite's
// glowless twin (registered beside the tone-mapped one) draws in the same pass in the frames in which nothing did:
// the same picture without reading a glow of zeros.
class CPostFinal final : public CPostEffect {
public:
    CPostFinal();
    void Init() override;
    void ApplySettings() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;

    uint64_t m_materialKey;
    uint64_t m_toneMappedKey = 0;  // the composite and the linked tone map in one material
    uint64_t m_glowlessKey = 0;    // that material's twin for frames without glow
    CPostEffect* m_bloom = nullptr;
    CPostEffect* m_ambientOcclusion = nullptr;
    CPostEffect* m_edges = nullptr;
    CPostToneMap* m_toneMap = nullptr;
    CPostLighting* m_lighting = nullptr;

private:
    CMaterial* m_composite = nullptr;
    CMatPostFinal* m_glowless = nullptr;
    CMatPostLighting* m_lit = nullptr;  // the lighting's finishing material, while the composite draws with it
};

class CPostToneMap final : public CPostEffect {
public:
    CPostToneMap();
    void Init() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    bool FeedsNext() const override { return m_merged == 0 && CPostEffect::FeedsNext(); }
    bool DrawsItsPicture() const override { return m_merged == 0; }

    uint64_t m_materialKey;
    uint8_t m_merged = 0;  // the final composite tone-maps its own picture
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
    // The variant for frames whose picture values and extra strengths change nothing: only the grain is drawn.
    CMatPostGrain* m_neutral = nullptr;

private:
    // The material this frame draws with, given the picture values and this frame's grain values.
    CMatPostGrain* FrameMaterial() const;
};

}  // namespace Graphics
