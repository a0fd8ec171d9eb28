#pragma once
// A post effect: a fixed list of full-screen passes, each drawing one material into its own single-target render
// texture. An effect's output is the first colour texture of its first pass's target; its Render answers true
// when that texture holds a new image this frame that the next effect should take as its previous input. Effects
// with options read the video settings in ApplySettings; an owner that configures an effect itself sets its
// fixed-settings flag so the settings never reach it.
//
// Main thread: Init and Load in the start-up passes, Render inside the frame's render callback; ApplySettings
// only after the GPU has gone idle, because recreating a target replaces an image the GPU may still read.

#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "graphics/graphics_format.h"

namespace Graphics {

class CMaterial;
class CRenderTexture;
class CTexture;
class CVkDrawCondition;
class CVkRenderTexture;

class CPostEffect : public IObject {
public:
    struct Pass {
        uint8_t enabled = 1;
        uint8_t finished = 0;  // the target was cleared without drawing and needs no further clearing
        uint8_t dirty = 0;     // recreate this pass's target at the next Prepare
        // Nothing is drawn into the target this frame or read from it but its clear colour (the pass is off, or
        // its picture goes straight into another target): the target is kept at the smallest size, where a
        // read of its clear colour gives the same value.
        uint8_t idle = 0;
        uint32_t width = 0;    // the reference size >> shift, whenever the target is made or resized
        uint32_t height = 0;
        uint32_t shift = 0;
        GraphicsFormat format = kFormatR32G32B32A32Float;
        // Further targets of the pass, which its material writes beside the first in the same draw and which are
        // cleared with it; the first kFormatUnknown ends them.
        GraphicsFormat moreFormats[2] = {kFormatUnknown, kFormatUnknown};
        // One bit a target (the first, then the further ones): the targets that later passes read texel by texel
        // through unordered-access views.
        uint8_t unorderedTargets = 0;
        // The pass's draw writes every texel of its targets (one opaque full-screen triangle): it needs no clear
        // before it, which would only fill the targets once more.
        uint8_t coversTarget = 0;
        float clearColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        CMaterial* material = nullptr;
    };

    explicit CPostEffect(uint32_t passCount);

    void Init() override;
    void Load() override;
    void Prepare() override;
    void OnResize(App::CPanel* pPanel) override;
    void Release() override;

    virtual void ApplySettings() {}
    // Marks every pass idle that is switched off (all of them with pass 0 off) or that the effect draws elsewhere, and the target of each pass
    // whose idleness changed for remaking at the next Prepare. Only with the GPU idle, as ApplySettings.
    void SettleIdleTargets(bool drawsElsewhere);
    // Draws every enabled pass with its material, cleared first unless its draw covers it; a disabled pass is
    // cleared once. True when pass 0 drew.
    virtual bool Render(CPostEffect* pPrevious, CRenderTexture* pSource);
    // Whether Render will answer true: an image for the next effect (effects that only feed others answer false).
    virtual bool FeedsNext() const { return m_passCount > 0 && m_passes[0].enabled != 0; }
    // Whether pass 0 draws into its own target when it draws (an effect whose picture another makes answers false).
    virtual bool DrawsItsPicture() const { return true; }
    // The word that this frame's picture set where one of its pixels shines above the bloom's threshold, or none
    // where the effect did not draw one this frame or keeps no such word.
    virtual CVkDrawCondition* BrightPixels() { return nullptr; }
    // The word this frame's output was drawn under, or none where it was drawn unconditionally: while the word is
    // clear, the output holds nothing but the zeros it was cleared to.
    virtual CVkDrawCondition* OutputCondition() const { return nullptr; }
    // Clears pass i's target to its clear colour without drawing; finished := 1.
    virtual void FinishPass(uint32_t pass);
    virtual void FinishPassIfOpen(uint32_t pass);
    void RecreatePass(uint32_t pass);

    // The first colour texture of the first pass's target.
    CTexture* Output() const { return OutputOf(0); }
    CTexture* OutputOf(uint32_t pass) const;
    CVkRenderTexture* TargetOf(uint32_t pass) const { return pass < m_targets.size() ? m_targets[pass] : nullptr; }

    uint32_t m_vertexCount = 3;
    uint8_t m_viewsReady = 0;
    uint8_t m_dirty = 0;
    uint8_t m_fixedSettings = 0;
    uint8_t m_fitToWindow = 1;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_passCount = 0;
    std::vector<Pass> m_passes;
    std::vector<CVkRenderTexture*> m_targets;
    std::string m_name;  // its passes are "name.0", "name.1" … in the pass-timing read-out
    // Set for the one Render that draws pass 0 straight into the target bound by the caller instead of its own
    // (the last effect of a chain that would only be copied there).
    uint8_t m_drawIntoBound = 0;

protected:
    // Begins rendering into pass i's target (clearing it or not), applies the material, draws the full-screen
    // triangle and ends. With a draw condition and an otherwise material, that material draws in the same pass too,
    // where the condition's word is clear (exactly one of the two draws is made).
    void DrawPass(uint32_t pass, bool clear, CMaterial* pOtherwise = nullptr);

    // While set, DrawPass's draws are conditional on this word (clears are not): the device skips them while it is
    // zero.
    CVkDrawCondition* m_drawCondition = nullptr;

private:
    void ConfigureTarget(uint32_t pass);
    void MeasurePass(uint32_t pass);
};

}  // namespace Graphics
