#pragma once
// The materials of the effects that draw geometry of their own: the source-signal spheres and the block-break
// cube (driven by their post effects) and the corrupted-source creature body. Main thread.

#include <cstdint>

#include "graphics/material.h"

namespace Graphics {

// Buffer 0: view-projection, camera rotation · inverse projection, camera forward, 0.01, 3.0 (root constants);
// buffer 1: four random words drawn anew at every Apply and the reciprocal viewport size (dynamic).
class CMatSourceSignal final : public CWorldMaterial {
public:
    CMatSourceSignal();
    void Setup() override;
    void Create() override;
    void Update() override;
    void Apply() override;
    void OnResize(App::CPanel* pPanel) override;

    alignas(16) float m_data[40] = {};
    alignas(16) float m_frameBlock[64] = {};
    uint8_t* m_block = nullptr;
    uint8_t* m_frame = nullptr;
};

// Buffer 0: view-projection, camera rotation · inverse projection, the struck block's centre relative to the eye,
// the break progress and the block's extent (root constants); buffer 1: the reciprocal viewport size (dynamic).
// Variant 1: two buffers and four texture slots (the depth, the G-buffer's normal x and y, the crack cube, the
// normal's z and w).
class CMatBlockBreak final : public CWorldMaterial {
public:
    static constexpr uint32_t kProgressOffset = 140;
    static constexpr uint32_t kExtentOffset = 144;

    void Setup() override;
    void Create() override;
    void Apply() override;
    void OnResize(App::CPanel* pPanel) override;

    // The struck block's centre, set by the block-break effect before each draw.
    float m_position[3] = {};
    alignas(16) float m_data[40] = {};
    alignas(16) float m_frameBlock[64] = {};
    uint8_t* m_block = nullptr;
    uint8_t* m_frame = nullptr;
};

// Buffer 0: the object's world matrix, the view-projection and the eye (root constants); buffer 1: a colour
// whose alpha the creature sets to its opacity before it draws.
class CMatLostSource final : public CWorldMaterial {
public:
    CMatLostSource();
    void Setup() override;
    void Create() override;
    void Apply() override;

    alignas(16) float m_data[40] = {};
    uint8_t* m_block = nullptr;
    float* m_colour = nullptr;
};

}  // namespace Graphics
