#pragma once
// A deferred quad: one render texture with up to eight colour targets and a depth buffer (the G-buffer of the 3-D
// pass, or the screen target the interface is drawn into), the ordered list of post effects that read it, and,
// when it draws to the screen, the "deferred_quad" material with which it copies the last effect's result into
// whatever target is bound. The owner builds the chain, fills in the configuration, then drives Init, Load, the
// frame's RenderPostEffects and Render, OnResize and Release. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "graphics/graphics_format.h"

namespace Graphics {

class CMaterial;
class CPostEffect;
class CRenderTexture;
class CVkRenderTexture;

class CDeferredQuad : public IObject {
public:
    void Init() override;
    void Load() override;
    // With draw-to-screen set: the chain's last picture drawn into the bound target.
    void Render() override;
    void OnResize(App::CPanel* pPanel) override;
    void Release() override;

    // The quad's render texture becomes the target of the draws that follow, cleared as the flags ask, until
    // EndRender.
    void BeginRender(uint32_t clearFlags);
    void EndRender();
    // Runs the chain once: every effect's Prepare, then each effect's Render with the last effect that produced
    // an image as its previous; with draw-to-screen set, the last effect that would produce one is left to Render.
    void RenderPostEffects();
    // After the effects' settings changed (the GPU idle): the targets nothing draws into or reads beyond their
    // clear colour shrink at the next frame, and those needed again grow back.
    void SettleTargets();

    uint8_t m_drawToScreen = 1;
    uint8_t m_fitToWindow = 1;
    uint8_t m_depth = 1;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int32_t m_lastOutput = -1;
    int32_t m_deferred = -1;  // the effect Render draws into the bound target, if any
    uint32_t m_targetCount = 1;
    GraphicsFormat m_targetFormats[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    GraphicsFormat m_depthFormat = kFormatD32Float;
    float m_clearColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    // As the render texture's: the targets later passes also read through unordered-access views.
    uint8_t m_unorderedTargets = 0;
    CMaterial* m_screenMaterial = nullptr;
    CVkRenderTexture* m_renderTexture = nullptr;
    std::vector<CPostEffect*> m_effects;
    std::string m_name;  // the render texture's, for the pass-timing read-out

private:
    CPostEffect* PreviousOutput() const;
    // The effect Render would draw into the bound target, or -1.
    int32_t DeferredEffect() const;
};

// The G-buffer's colour targets: the albedo, the emitted light and the normal's two packed words (see GBuffer.hlsli).
inline constexpr uint32_t kGBufferTargetCount = 4;
// Gives a G-buffer its four targets and makes targets 2 and 3 the normal's packed words: 32-bit integer targets that
// later passes also read through unordered-access views. The owner sets the formats of targets 0 and 1.
//
// All four clear to one value, the clear colour: the software rasteriser clears the targets within its tiles, on its
// own threads, only where every target of a pass clears to the same value, and otherwise clears each target and the
// depth buffer whole on the thread that submits. An integer target reads the colour's bits, so its first channel
// becomes the float whose bits are two halves of 1: where nothing was drawn both words hold the normal (1, 1, 1) with
// w 1. The float targets' red channel there is never read: their alpha, 0, keeps such pixels out of the lighting.
void SetGBufferNormalTargets(CDeferredQuad& quad);
void SetGBufferNormalTargets(CRenderTexture& target);

}  // namespace Graphics
