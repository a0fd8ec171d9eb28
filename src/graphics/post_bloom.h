#pragma once
// The bloom: eleven float passes. Passes 2k and 2k - 1 (k = 1 to 5) form pyramid level k, pass 2k holding the level
// and pass 2k - 1 the intermediate of its separable blur; pass 0 holds the glow, the levels added up, at the first
// level's size. The bloom setting chooses how deep and how large the pyramid is; the final composite reads the
// glow through its link.
//
// Every step waits for the one before it and costs its pixels, so the steps that can be merged without changing the
// glow are. The bright pass (what shines above 1 in the previous picture, at the setting's bright size) is never
// stored: it is made where the first level's down-sample reads it. Where it has the first level's size, that level
// is not stored either but made where level 2's down-sample reads it (passes 1 and 2 are then off); where it is
// twice as large, level 1 is drawn into pass 2, as making it for each of level 2's pixels would take more reads
// than the step saves, unless level 2 is small. The levels added up go straight into pass 0 with the final weight:
// the composite's filtering sampler reads them there as it read the copy a last step made of them at the bright
// size, because that copy sat texel for texel on the composite's pixels or was itself the same picture. A small
// level (an item icon's) merges its down-sample, or the combine of the level below, into its horizontal blur.
// Where the previous effect marks its pixels above the threshold (the game's lighting), every draw is conditional
// on that mark: in a frame where nothing shines above 1 the device skips them all, and the glow keeps the zeros its
// clear gave it, the very glow the draws would have made.
// Main thread.

#include <cstdint>

#include "graphics/post_effect.h"
#include "graphics/vk_draw_condition.h"

namespace Graphics {

class CMatPostBloom;
class CMatPostBlurMerged;
class CMatPostBrightDown;
class CMatPostScaled;

class CPostBloom final : public CPostEffect {
public:
    static constexpr uint32_t kPassCount = 11;
    static constexpr uint32_t kLevels = 5;

    CPostBloom();
    void ApplySettings() override;
    // For owners that fix their effects' settings: as setting 3 with four levels at shifts 1 to 4 over a
    // full-size bright pass, level weights from 0.6, and a final weight of 1.5.
    void ApplyFixedSettings();
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    // The previous effect's bright pixels, while this frame's glow was drawn only where one of them shone (and only
    // in the list that drew it).
    CVkDrawCondition* OutputCondition() const override
    {
        return m_glowCondition != nullptr && m_glowCondition->ClearedInThisList() ? m_glowCondition : nullptr;
    }
    // Its images are read by name, never as the previous picture.
    bool FeedsNext() const override { return false; }

    uint32_t m_level = 3;
    uint32_t m_brightShift = 1;  // the bright pass's size: the reference size >> this
    float m_weightStep = 0.2f;
    float m_baseWeight = 1.0f;
    float m_finalWeight = 1.0f;
    // The bright pass and level 1, and the bright pass and levels 1 and 2 (over a bright picture of level 1's size
    // and of twice it), from the previous picture.
    CMatPostBrightDown* m_brightLevel1 = nullptr;
    CMatPostBrightDown* m_brightLevel2 = nullptr;
    CMatPostBrightDown* m_brightLevel2Wide = nullptr;
    // The horizontal blur of a small level with its down-sample, and with its combine.
    CMatPostBlurMerged* m_blurDown = nullptr;
    CMatPostBlurMerged* m_blurCombine = nullptr;
    CMatPostBloom* m_combine = nullptr;
    CMatPostScaled* m_horizontalBlur = nullptr;
    CMatPostScaled* m_verticalBlur = nullptr;
    CMatPostScaled* m_downSample = nullptr;

private:
    // Every pass enabled and unfinished with the given shifts; the levels from firstOff on switched off.
    void Configure(uint32_t level, uint32_t brightShift, const uint32_t levelShifts[kLevels], uint32_t firstOff,
                   float finalWeight);
    void LookUpMaterials();
    // Pass p's material := m, m's texture := the colour of target t, then p drawn (cleared or not). Only a draw that
    // adds to its target needs the clear: an opaque one covers its whole target (the viewport is the target), and a
    // clear costs the software rasteriser a pass over every tile of it.
    void DrawFrom(uint32_t pass, uint32_t source, CMaterial* pMaterial, bool clear);
    void Blur(uint32_t level);
    // Level k down-sampled from the source pass and blurred, or the source combined into it and blurred.
    void DownAndBlur(uint32_t level, uint32_t source);
    void CombineAndBlur(uint32_t level, uint32_t source, float weight);
    // Whether the pass's target is so small that merging a step into its blur costs less than the step.
    bool Small(uint32_t pass) const;
    uint32_t Scale(uint32_t pass) const { return 1u << m_passes[pass].shift; }
    CVkDrawCondition* m_glowCondition = nullptr;
};

}  // namespace Graphics
