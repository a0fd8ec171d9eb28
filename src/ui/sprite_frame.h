#pragma once
// A stretchable nine-slice frame drawn from one sprite: corners keep their size, edges and the centre stretch.
// Each UpdateSlices appends the nine instances of one frame; several frames may be appended to the same sprite and
// drawn in one call, which is the owner's.
//
// Main thread.

#include <cstdint>

#include "ui/sprite.h"

namespace UI {

// Slice sizes in 10-pixel units and slice centres in pixels relative to the centre slice (x right, y up).
struct FrameSlices {
    float columns[3] = {};
    float rows[3] = {};
    float columnCentres[3] = {};
    float rowCentres[3] = {};
};

struct FramePlacement {
    Point2 centre;              // drawing space
    Rect pointerRect;           // pointer space {x, y, w, h}
    float left = 0.0f;          // drawing space, y up
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class CUISpriteFrame : public CUIObject {
public:
    CUISpriteFrame() = default;
    ~CUISpriteFrame() override = default;

    // The sprite becomes instanced and textured with nine instances per frame and is initialised.
    void Init() override;
    void PostInit() override;
    void Release() override;

    void SetWriteStencilMaterial(uint64_t key) { m_sprite.SetWriteStencilMaterial(key); }
    // Slices of a frame of w × h units (already scaled); the frame is never smaller than its borders.
    FrameSlices ComputeSlices(float width, float height) const;
    // Places a frame of the parameters against the rectangle (the viewport when null).
    FramePlacement Place(const SpriteParams& params, const Rect* pRect = nullptr) const;
    // Places the frame from its parameters and appends its nine slices while the sprite has room; the output
    // receives the frame's pointer-space rectangle.
    void UpdateSlices(const Rect* pRect = nullptr, Rect* pOut = nullptr);

    // Handed to the sprite's renderer. The slices are rewritten every time a frame is drawn, so its instances are
    // dynamic unless an owner says otherwise.
    uint8_t m_singleInstanceBuffer = 0;
    uint8_t m_dynamicInstances = 1;
    int32_t m_frameCount = 1;
    float m_borders[4] = {1.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f};  // uL, vT, uR, vB
    SpriteParams m_params;
    CUISprite m_sprite;
};

}  // namespace UI
