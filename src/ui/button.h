#pragma once
// A push or latching button with a localised caption and an optional nine-slice frame. It is not a list row: its
// owner calls Layout after a resize, and UpdateInput and Render every frame. Main thread.

#include <cstdint>

#include "ui/sprite_frame.h"
#include "ui/text_style.h"
#include "ui/ui_object.h"
#include "ui/ui_types.h"
#include "util/local_text.h"

namespace UI {

class CUIText;

// Caption and frame style of one button state.
struct ButtonStateStyle {
    StateStyle caption;
    StateStyle frame;
};

class CUIButton : public CUIObject {
public:
    CUIButton();
    ~CUIButton() override = default;

    // Resolves the caption, then as Reset.
    void Init() override;
    // State 1 with its styles, last applied state -1.
    void Reset() override;

    // Copies the layout fields into the frame parameters and the caption style, then takes the hit quad and the
    // bounds from the placed frame, or from the caption's corners without one.
    void Layout();
    // True on the frame a press begins inside the button (a latching one only when it was not latched yet).
    bool UpdateInput();
    // Applies a changed state style, appends the frame's slices and adds the caption to the text batch.
    void Render() override;

    bool IsInside(Point2 drawingPoint) const;

    uint8_t m_latching = 0;
    int32_t m_state = kStateUnapplied;
    int32_t m_lastAppliedState = kStateUnapplied;
    uint64_t m_captionKey = 0;
    Point2 m_hitQuad[4];  // drawing space, counter-clockwise
    Rect m_bounds;
    uint32_t m_frameHAlign = kAlignEnd;
    uint32_t m_frameVAlign = kAlignEnd;
    uint32_t m_captionHAlign = kAlignCentre;
    uint32_t m_captionVAlign = kAlignCentre;
    float m_frameOffsetX = 0.0f;
    float m_frameOffsetY = 0.0f;
    float m_captionOffsetX = 0.0f;
    float m_captionOffsetY = 0.0f;
    float m_frameWidth = 12.0f;
    float m_frameHeight = 2.0f;
    float m_captionSize = 8.0f;
    TextStyle m_captionStyle;
    SpriteParams m_frameParams;
    ButtonStateStyle m_stateStyles[5];
    Util::CLocalText m_caption;
    CUIText* m_text = nullptr;
    CUISpriteFrame* m_frame = nullptr;

private:
    void ApplyCurrentStyle();
};

}  // namespace UI
