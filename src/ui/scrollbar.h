#pragma once
// One scrollbar of a container: a track and a knob drawn as nine-slice frames through the container's frame
// sprite. The knob follows a drag, jumps under the pointer when the track is pressed, and moves with the wheel;
// its position along the track gives the content's scroll offset. Main thread.

#include <cstdint>

#include "ui/sprite_frame.h"
#include "ui/ui_object.h"

namespace UI {

// A rectangle in drawing space, y up.
struct DrawRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool Contains(Point2 p) const { return p.x >= left && p.x <= right && p.y <= top && p.y >= bottom; }
};

class CUIScrollbar : public CUIObject {
public:
    enum Orientation : uint32_t { kHorizontal = 0, kVertical = 1 };
    enum State : int32_t { kIdle = 0, kOverKnob = 1, kKnobPressed = 2 };

    CUIScrollbar();
    ~CUIScrollbar() override = default;

    // Back to the start: value and knob 0, idle knob style, then one Update.
    void Reset() override;
    // Pointer, wheel and drag input.
    void Update() override;
    // Appends the track's and the knob's slices to the frame sprite (nothing while the content fits).
    void Render() override;

    // The geometry after the content length, the frame or the knob moved.
    void UpdateTrack();
    // UpdateTrack, then the knob is clamped and the value follows it.
    void Refresh();
    // The range the knob travels, in pixels.
    float KnobTravel() const { return (1.0f - m_knobFraction) * m_trackLength; }

    int32_t m_state = kStateUnapplied;
    int32_t m_lastAppliedState = kStateUnapplied;
    float m_value = 0.0f;
    float m_contentLength = 0.0f;
    float m_thickness = 30.0f;
    float m_trackLength = 30.0f;
    float m_otherThickness = 0.0f;
    float m_wheelStep = 40.0f;
    float m_knobInset = 6.0f;
    float m_knobScale = 1.0f;
    float m_knobFraction = 1.0f;
    float m_knobPosition = 0.0f;
    float m_visibleFraction = 1.0f;
    Point2 m_dragStartPointer;
    float m_dragStartKnob = 0.0f;
    uint8_t m_dragging = 0;
    uint32_t m_orientation = kVertical;
    const Rect* m_frameRect = nullptr;
    DrawRect m_trackHit;
    DrawRect m_knobHit;
    SpriteParams m_trackParams;
    SpriteParams m_knobParams;
    StateStyle m_stateStyles[3];
    CUISpriteFrame* m_frameSprite = nullptr;

private:
    float FrameLength() const;
    void ApplyKnobStyle();
    void ValueFromKnob();
};

}  // namespace UI
