#pragma once
// The two effects that shade the lit picture from the G-buffer's normals and depth without producing a picture of
// their own: ambient occlusion (one R32_FLOAT pass, drawn as a strip of 4 vertices, its quality and size chosen by
// the ambient-occlusion setting) and edge detection (one R8 pass, switched by the edge-detection setting). The
// final composite reads their outputs; a disabled pass is cleared once to its clear colour (1: no shading).
// Main thread.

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

    uint64_t m_materialKey;
    CMaterial* m_material = nullptr;
};

}  // namespace Graphics
