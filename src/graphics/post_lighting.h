#pragma once
// The deferred lighting effect: one pass that reads the G-buffer's four targets and depth, the block-break and
// source-signal outputs (its links) and the two sky gradients. Main thread.
//
// With the ambient occlusion and the edges linked (the game chain), the lighting also works out the shading the
// final composite applies, so those effects need no full-size pass of their own: the edges go into its picture's
// alpha as the 8-bit value the edge pass would have stored, and the full-size occlusion into a second target of its
// pass, as the occlusion pass would have drawn it (the half-size occlusion still draws its own pass). Its material
// follows the occlusion setting. For a composite without glow whose occlusion it can give exactly (none, or the
// half-size pass's), it offers a material that lights and finishes the picture in one pass; while the final
// composite draws with that, the lighting is merged and draws nothing itself. While it works out the occlusion, a
// second pass drawn before its own copies the G-buffer's depth into a 32-bit integer target, which it reads with the
// G-buffer's packed normals through unordered-access views (the software rasteriser reads such a texel far more
// cheaply); otherwise that pass is off and its target kept at the smallest size.
// The game's lighting materials whose picture the bloom reads mark a word where a pixel shines above the bloom's
// threshold; the bloom skips its draws while the word is clear, as they would draw nothing but zeros.

#include <cstdint>

#include "graphics/post_effect.h"
#include "graphics/vk_draw_condition.h"

namespace Graphics {

class CMatPostLighting;
class CPostEdgeDetect;
class CPostSSAO;
class CTexture;

class CPostLighting final : public CPostEffect {
public:
    CPostLighting();
    void Init() override;
    void Load() override;
    void ApplySettings() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    bool FeedsNext() const override { return m_merged == 0 && CPostEffect::FeedsNext(); }
    bool DrawsItsPicture() const override { return m_merged == 0; }
    void Release() override;
    // Cleared and handed to the game's lighting materials that leave the picture to the bloom, as they draw.
    CVkDrawCondition* BrightPixels() override;

    // The picture of the ambient occlusion the final composite reads: the lighting's second target while the
    // lighting works it out, else the occlusion effect's own.
    CTexture* OcclusionOutput() const;
    // The material that lights, shades and finishes the picture in one pass for the current occlusion setting, or
    // none.
    CMatPostLighting* FinishingMaterial() const { return m_finishing; }
    // What one of the lighting's materials reads this frame: the source's targets and depth, the half-size
    // occlusion, the pass's size and whether the edges are on.
    void BindFrameInputs(CMaterial* pMaterial, CRenderTexture* pSource, uint32_t width, uint32_t height) const;
    // The eye distance beyond which a surface changes no pixel this lighting shades, given the fog record (start,
    // end, 1 when on): there the fog shows the sky's colour in its place, to the bit, its occlusion adds to no
    // neighbour's and a neighbour's edge against it is the whole edge, as against the sky. Infinity while the fog is
    // off, or with the half-size occlusion, which reads the depth through the filtering sampler and so mixes far
    // surfaces into near ones. That drawing such a surface hides no sky object is the environment's to say. Nothing
    // after the 3-D pass other than this lighting reads that far: the cracks lie within reach, and no source signal
    // sphere is ever added (its glow measures each ray up to the scene, so were one added, the surfaces behind it
    // would have to stay).
    float UnseenBeyond(const float fog[4]) const;

    uint64_t m_materialKey;
    CPostEffect* m_blockBreak = nullptr;
    CPostEffect* m_sourceSignal = nullptr;
    CPostSSAO* m_occlusion = nullptr;
    CPostEdgeDetect* m_edges = nullptr;
    uint8_t m_merged = 0;  // the final composite lights its own picture

private:
    bool Shades() const { return m_occlusion != nullptr && m_edges != nullptr; }
    // The inputs that stay: the linked effects' outputs, the gradients, the random normals and the blue noise.
    void BindStaticInputs(CMaterial* pMaterial) const;

    CMatPostLighting* m_finishing = nullptr;
    uint8_t m_computesOcclusion = 0;
    CVkDrawCondition m_brightPixels;
};

}  // namespace Graphics
