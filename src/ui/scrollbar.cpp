/*
 * Turns wheel, drag and track presses into a knob position in pixels, and that position into a
 * scroll offset. UpdateTrack derives the track and knob geometry from the frame and content
 * lengths; Update then tests the pointer against it, moves the knob and lets ValueFromKnob clamp
 * it and set m_value. Input moves the knob after it was placed, so its drawn place follows at the
 * next UpdateTrack. Render borrows the container's frame sprite to append both parts.
 */
#include "ui/scrollbar.h"

#include <algorithm>

#include "ui/option.h"
#include "ui/ui_input.h"

namespace UI {

namespace {

constexpr StateStyle kScrollbarStyles[3] = {{1.0f, 0.9f, 0.9f, 0.9f, 1.0f}, {1.05f, 0.95f, 0.95f, 0.95f, 1.0f},
                                            {1.1f, 1.0f, 1.0f, 1.0f, 1.0f}};
// Used twice: as the content length that counts as empty, and as the knob travel below which
// nothing is divided by it.
constexpr float kEmptyContent = 1e-5f;

DrawRect ToDrawRect(const FramePlacement& placement)
{
    return {placement.left, placement.top, placement.right, placement.bottom};
}

}  // namespace

CUIScrollbar::CUIScrollbar()
{
    for (int i = 0; i < 3; ++i) {
        m_stateStyles[i] = kScrollbarStyles[i];
    }
}

float CUIScrollbar::FrameLength() const
{
    if (m_frameRect == nullptr) {
        return 0.0f;
    }
    return m_orientation == kVertical ? m_frameRect->h : m_frameRect->w;
}

void CUIScrollbar::ApplyKnobStyle()
{
    // m_state is kStateUnapplied until the first Reset or Update and must not index the styles.
    if (m_state < kIdle || m_state > kKnobPressed) {
        return;
    }
    const StateStyle& entry = m_stateStyles[m_state];
    m_knobScale = entry.scale;
    m_knobParams.colour = {entry.r, entry.g, entry.b, entry.a};
    m_lastAppliedState = m_state;
}

void CUIScrollbar::Reset()
{
    m_lastAppliedState = kStateUnapplied;
    m_value = 0.0f;
    m_knobPosition = 0.0f;
    m_state = kIdle;
    ApplyKnobStyle();
    // Marked unapplied again so that the next Render applies the style and rebuilds the geometry,
    // whatever state Update finds.
    m_lastAppliedState = kStateUnapplied;
    Update();
}

void CUIScrollbar::UpdateTrack()
{
    if (m_frameSprite != nullptr) {
        m_trackParams = m_frameSprite->m_params;
    }
    const float frameLength = FrameLength();
    m_trackLength = frameLength - m_otherThickness;
    // Empty content counts as fully visible, which avoids a division by zero and makes Render skip
    // the bar.
    m_visibleFraction =
        m_contentLength <= kEmptyContent ? 1.0f : std::clamp(frameLength / m_contentLength, 0.0f, 1.0f);
    if (m_visibleFraction >= 1.0f) {
        m_value = 0.0f;
        m_knobPosition = 0.0f;
    }
    // Each bar runs along its own edge of the frame, from the corner opposite the other bar.
    m_trackParams.offsetX = 0.0f;
    m_trackParams.offsetY = 0.0f;
    m_trackParams.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    if (m_orientation == kVertical) {
        m_trackParams.hAlign = kAlignEnd;
        m_trackParams.vAlign = kAlignStart;
        m_trackParams.width = m_thickness * 0.1f;
        m_trackParams.height = m_trackLength * 0.1f;
    } else {
        m_trackParams.hAlign = kAlignStart;
        m_trackParams.vAlign = kAlignEnd;
        m_trackParams.width = m_trackLength * 0.1f;
        m_trackParams.height = m_thickness * 0.1f;
    }
    m_trackParams.scale = 1.0f;

    // The copy below would replace the knob's state colour with the track's white.
    const Colour knobColour = m_knobParams.colour;
    m_knobParams = m_trackParams;
    m_knobParams.colour = knobColour;
    const float knobLength = m_trackLength * 0.1f * m_visibleFraction;
    // Sprite sizes are in units of 10 pixels, hence the 0.1 and 10. A 400-pixel track with half
    // the content visible gives a 20-unit knob, fraction 0.5 and 200 pixels of travel.
    m_knobFraction = m_trackLength > 0.0f ? std::max(knobLength, m_knobInset * 0.1f) * 10.0f / m_trackLength : 1.0f;
    // The size shrinks by the whole inset and the offset grows by half of it, which centres the
    // gap: at scale 1, 6 pixels less and a shift of 3.
    const float inset = m_knobInset * m_knobScale * 0.1f;
    const float shift = m_knobScale * m_knobInset * 0.5f;
    if (m_orientation == kVertical) {
        m_knobParams.height = knobLength;
        m_knobParams.offsetY = m_knobPosition;
    } else {
        m_knobParams.width = knobLength;
        m_knobParams.offsetX = m_knobPosition;
    }
    m_knobParams.width -= inset;
    m_knobParams.height -= inset;
    m_knobParams.offsetX += shift;
    m_knobParams.offsetY += shift;
}

void CUIScrollbar::ValueFromKnob()
{
    // Travel turns negative when the track is shorter than the inset; the max keeps the upper
    // bound from falling below 0, which std::clamp does not allow.
    m_knobPosition = std::clamp(m_knobPosition, 0.0f, std::max(KnobTravel(), 0.0f));
    if (KnobTravel() > kEmptyContent) {
        m_value = (m_contentLength - m_trackLength) * m_knobPosition / KnobTravel();
    }
}

void CUIScrollbar::Refresh()
{
    UpdateTrack();
    ValueFromKnob();
}

void CUIScrollbar::Update()
{
    UpdateTrack();
    if (m_frameSprite != nullptr) {
        m_trackHit = ToDrawRect(m_frameSprite->Place(m_trackParams, m_frameRect));
        m_knobHit = ToDrawRect(m_frameSprite->Place(m_knobParams, m_frameRect));
    }
    const Point2 pointer = PointerPosition();
    const Point2 p = ToDrawingSpace(pointer);
    const MouseTerms mouse = ReadMouse();
    m_dragging = (m_dragging != 0 && mouse.leftDown) ? 1 : 0;
    const bool overKnob = m_dragging != 0 || m_knobHit.Contains(p);
    const bool overTrack = !overKnob && m_trackHit.Contains(p);

    if (m_frameRect != nullptr && m_frameRect->Contains(pointer)) {
        // Scaling by the visible fraction keeps the content's step steady: with a 400-pixel frame
        // and track over 800 of content, a delta of 1 moves the knob 20 pixels and the value 40.
        m_knobPosition -= WheelDelta() * m_visibleFraction * m_wheelStep;
    }
    if (overKnob) {
        if (m_dragging != 0 || mouse.leftPressed) {
            m_state = kKnobPressed;
            if (mouse.leftPressed) {
                m_dragStartPointer = p;
                m_dragStartKnob = m_knobPosition;
                m_dragging = 1;
            }
        } else {
            m_state = kOverKnob;
        }
    } else {
        m_state = kIdle;
        if (overTrack && mouse.leftPressed && m_frameRect != nullptr) {
            const float along = m_orientation == kVertical ? pointer.y - m_frameRect->y : pointer.x - m_frameRect->x;
            // Centres the knob on the pointer: 250 pixels along a 400-pixel track with fraction
            // 0.5 gives 150. No drag starts here; that takes a new press on the knob.
            m_knobPosition = along - m_knobFraction * m_trackLength / 2.0f;
        }
    }
    if (m_dragging != 0) {
        if (m_orientation == kVertical) {
            // Drawing space has y up, so moving the pointer down by 20 adds 20 to the position.
            // Starting from the stored press also overrides wheel movement during a drag.
            m_knobPosition = m_dragStartKnob - (p.y - m_dragStartPointer.y);
        } else {
            m_knobPosition = m_dragStartKnob + (p.x - m_dragStartPointer.x);
        }
    }
    ValueFromKnob();
}

void CUIScrollbar::Render()
{
    if (m_visibleFraction >= 1.0f || m_frameSprite == nullptr) {
        return;
    }
    // The knob's inset depends on the style's scale, so a new state needs new geometry too.
    if (m_state != m_lastAppliedState) {
        ApplyKnobStyle();
        UpdateTrack();
    }
    // The sprite belongs to the container, so its own parameters are put back after the track and
    // then the knob are appended.
    const SpriteParams frame = m_frameSprite->m_params;
    m_frameSprite->m_params = m_trackParams;
    m_frameSprite->UpdateSlices(m_frameRect);
    m_frameSprite->m_params = m_knobParams;
    m_frameSprite->UpdateSlices(m_frameRect);
    m_frameSprite->m_params = frame;
}

}  // namespace UI
