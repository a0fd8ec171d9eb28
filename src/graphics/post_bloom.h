#pragma once
// The bloom: eleven float passes. Pass 0 is the bright pass and, at the end, the glow; passes 2k and 2k - 1
// (k = 1 to 5) form pyramid level k, pass 2k holding the level and pass 2k - 1 the intermediate of its separable
// blur. The bloom setting chooses how deep and how large the pyramid is; the final composite reads the glow
// through its link. Main thread.

#include <cstdint>

#include "graphics/post_effect.h"

namespace Graphics {

class CMatPostBloom;
class CMatPostScaled;

class CPostBloom final : public CPostEffect {
public:
    static constexpr uint32_t kPassCount = 11;
    static constexpr uint32_t kLevels = 5;

    CPostBloom();
    void ApplySettings() override;
    // For owners that fix their effects' settings: as setting 3 with two levels at shifts 1 and 2 over a
    // full-size bright pass, and a final weight of 1.5.
    void ApplyFixedSettings();
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    // Its images are read by name, never as the previous picture.
    bool FeedsNext() const override { return false; }

    uint32_t m_level = 3;
    float m_weightStep = 0.2f;
    float m_baseWeight = 1.0f;
    float m_finalWeight = 1.0f;
    CMatPostBloom* m_brightPass = nullptr;
    CMatPostBloom* m_combine = nullptr;
    CMatPostScaled* m_horizontalBlur = nullptr;
    CMatPostScaled* m_verticalBlur = nullptr;
    CMatPostScaled* m_downSample = nullptr;

private:
    // Every pass enabled and unfinished with the given shifts; the levels from firstOff on switched off.
    void Configure(uint32_t level, uint32_t brightShift, const uint32_t levelShifts[kLevels], uint32_t firstOff,
                   float finalWeight);
    void LookUpMaterials();
    // Pass p's material := m, m's texture := the colour of target t, then p drawn (cleared or not).
    void DrawFrom(uint32_t pass, uint32_t source, CMaterial* pMaterial, bool clear);
    void Blur(uint32_t level);
    uint32_t Scale(uint32_t pass) const { return 1u << m_passes[pass].shift; }
};

}  // namespace Graphics
