#pragma once
// The two effects that shade the lit picture from the G-buffer's normals and depth without producing a picture of
// their own: ambient occlusion (one R32_FLOAT pass, drawn as a strip of 4 vertices, its quality and size chosen by
// the ambient-occlusion setting) and edge detection (one R8 pass, switched by the edge-detection setting). The
// final composite reads their outputs; a disabled pass is cleared once to its clear colour (1: no shading).
//
// A lighting that works the shading out for its own pixels takes an effect's work over (merged): the effect then
// keeps its setting, which the lighting reads, and draws nothing. The lighting takes the edges over always and the
// occlusion at full size; the half-size occlusion still draws its own pass. Main thread.

#include <cstdint>

#include "graphics/post_effect.h"

namespace Graphics {

class CMatPostSSAO;

class CPostSSAO final : public CPostEffect {
public:
    CPostSSAO();
    void Init() override;
    void ApplySettings() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    // Its images are read by name, never as the previous picture.
    bool FeedsNext() const override { return false; }
    bool DrawsItsPicture() const override { return m_merged == 0; }

    // The ambient-occlusion setting applied last (0 while the pass is off), and its tuning pair.
    uint8_t Setting() const { return m_passes[0].enabled != 0 ? m_setting : 0; }
    const float* Tuning() const;

    uint8_t m_merged = 0;  // the lighting works the occlusion out itself

private:
    uint8_t m_setting = 0;
};

class CPostEdgeDetect final : public CPostEffect {
public:
    CPostEdgeDetect();
    void Init() override;
    void Load() override;
    void ApplySettings() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    // Its images are read by name, never as the previous picture.
    bool FeedsNext() const override { return false; }
    bool DrawsItsPicture() const override { return m_merged == 0; }

    uint64_t m_materialKey;
    CMaterial* m_material = nullptr;
    uint8_t m_merged = 0;  // the lighting works the edges out itself
};

}  // namespace Graphics
