#pragma once
// The post materials that read depth and normals in screen space: ambient occlusion, edge detection and the
// corrupted field. Main thread.

#include "graphics/material.h"

namespace Graphics {

// Buffer 0 (root constants): the far-plane rays. Buffer 1 (dynamic): the fog record, 0.015625, 1, 1, 0.01, the
// effect's tuning pair, the viewport size, then the depth ratio and one minus it.
class CMatPostSSAO final : public CWorldMaterial {
public:
    static constexpr uint32_t kTuningOffset = 32;

    static CMatPostSSAO* Allocate();
    void Setup() override;
    void Create() override;
    void Update() override;
    void OnResize(App::CPanel* pPanel) override;

    alignas(16) float m_data[12] = {};
    alignas(16) float m_frameBlock[64] = {};
    uint8_t* m_block = nullptr;
    uint8_t* m_frame = nullptr;
};

// Buffer 0 (dynamic): the texel size, the depth ratio and one minus it, the view-space far-plane rays and the
// fog record. The effect overwrites the texel size with its pass's before each draw.
class CMatPostEdgeDetect final : public CWorldMaterial {
public:
    CMatPostEdgeDetect();
    void Setup() override;
    void Create() override;
    void Update() override;
    void OnResize(App::CPanel* pPanel) override;

    alignas(16) float m_frameBlock[64] = {};
    uint8_t* m_frame = nullptr;
};

// Buffer 0 (root constants): a marker that a world runs, the fog record, the camera's position, inverse
// projection, world matrix and their product, all written when it is applied.
class CMatPostField final : public CWorldMaterial {
public:
    CMatPostField();
    void Setup() override;
    void Create() override;
    void Apply() override;

    alignas(16) float m_data[60] = {};
    uint8_t* m_block = nullptr;
};

}  // namespace Graphics
