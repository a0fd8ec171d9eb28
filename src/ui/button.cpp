/*
 * Runs a button as a small state machine and turns its state into style, placement and a clickable
 * area. UpdateInput changes m_state by testing the pointer against the quad that the last Layout
 * stored. Render notices that m_state differs from m_lastAppliedState, applies the new style and
 * lays out again before drawing. The quad comes from the frame if there is one, otherwise from the
 * measured caption.
 */
#include "ui/button.h"

#include <algorithm>
#include <cmath>

#include "ui/option.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

// Indexed by m_state through m_stateStyles, so the rows must stay in the order of the state
// constants.
constexpr ButtonStateStyle kButtonStyles[5] = {
    {Grey(1.0f, 0.5f), Grey(1.0f, 1.0f)},
    {Grey(1.0f, 0.9f), Grey(1.0f, 1.0f)},
    {Grey(1.0125f, 0.95f), Grey(1.0125f, 1.0f)},
    {Grey(1.05f, 1.0f), Grey(1.05f, 1.0f)},
    {Grey(1.05f, 0.975f), Grey(1.05f, 1.0f)},
};

// Twice the signed area of the quad: positive when it winds counter-clockwise with y up.
float SignedArea(const Point2 quad[4])
{
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const Point2& p = quad[k];
        const Point2& q = quad[(k + 1) % 4];
        // The unit square (0,0), (1,0), (1,1), (0,1) adds 0, 1, 1 and 0, giving 2; the reverse
        // order gives -2.
        sum += p.x * q.y - q.x * p.y;
    }
    return sum;
}

}  // namespace

CUIButton::CUIButton() : m_caption(this)
{
    for (int i = 0; i < 5; ++i) {
        m_stateStyles[i] = kButtonStyles[i];
    }
}

void CUIButton::Init()
{
    m_caption.SetKey(m_captionKey);
    Reset();
}

void CUIButton::Reset()
{
    // Marks the style as not applied, so the next Render lays the button out even though its state
    // is idle.
    m_lastAppliedState = kStateUnapplied;
    m_state = kStateIdle;
    ApplyStateStyle(m_captionStyle, m_stateStyles[kStateIdle].caption);
    ApplyStateStyle(m_frameParams, m_stateStyles[kStateIdle].frame);
}

void CUIButton::ApplyCurrentStyle()
{
    // Keeps a state outside the table from indexing m_stateStyles.
    if (m_state < kStateDisabled || m_state > kStateLatched) {
        return;
    }
    UI::ApplyStateStyle(m_captionStyle, m_stateStyles[m_state].caption);
    UI::ApplyStateStyle(m_frameParams, m_stateStyles[m_state].frame);
    m_lastAppliedState = m_state;
}

void CUIButton::Layout()
{
    // Placement is copied from the button's own fields on every layout, so a changed field takes
    // effect only at the next Layout, and edits made straight to these two structures are
    // overwritten.
    m_frameParams.hAlign = m_frameHAlign;
    m_frameParams.vAlign = m_frameVAlign;
    m_frameParams.offsetX = m_frameOffsetX;
    m_frameParams.offsetY = m_frameOffsetY;
    m_frameParams.width = m_frameWidth;
    m_frameParams.height = m_frameHeight;
    m_captionStyle.hAlign = m_captionHAlign;
    m_captionStyle.vAlign = m_captionVAlign;
    m_captionStyle.size = m_captionSize;
    m_captionStyle.offsetX = m_captionOffsetX;
    m_captionStyle.offsetY = m_captionOffsetY;

    if (m_frame != nullptr) {
        const FramePlacement placement = m_frame->Place(m_frameParams, nullptr);
        m_bounds = placement.pointerRect;
        // Left top, left bottom, right bottom, right top is counter-clockwise with y up, the order
        // IsInside needs.
        m_hitQuad[0] = {placement.left, placement.top};
        m_hitQuad[1] = {placement.left, placement.bottom};
        m_hitQuad[2] = {placement.right, placement.bottom};
        m_hitQuad[3] = {placement.right, placement.top};
        return;
    }
    if (m_text == nullptr) {
        return;
    }
    Point2 corners[4];
    m_text->ApplyStyle(m_captionStyle).MeasureCorners(
        m_caption.m_text != nullptr ? std::u16string_view(m_caption.m_text) : std::u16string_view(), corners);
    // A mirrored caption winds the other way; the quad is always kept counter-clockwise.
    if (SignedArea(corners) < 0.0f) {
        // Swapping corners 1 and 3 reverses the winding while 0 and 2 stay diagonal, which the
        // bounds below depend on.
        m_hitQuad[0] = corners[0];
        m_hitQuad[1] = corners[3];
        m_hitQuad[2] = corners[2];
        m_hitQuad[3] = corners[1];
    } else {
        for (int k = 0; k < 4; ++k) {
            m_hitQuad[k] = corners[k];
        }
    }
    const Point2& first = m_hitQuad[0];
    const Point2& third = m_hitQuad[2];
    // Minimum and absolute difference work for either diagonal: (30, 10) and (10, 50) give x 10, y
    // 10, width 20, height 40.
    m_bounds = {std::min(first.x, third.x), std::min(first.y, third.y), std::abs(third.x - first.x),
                std::abs(third.y - first.y)};
}

bool CUIButton::IsInside(Point2 p) const
{
    for (int k = 0; k < 4; ++k) {
        const Point2& corner = m_hitQuad[k];
        const Point2& next = m_hitQuad[(k + 1) % 4];
        const float dx = next.x - corner.x;
        const float dy = next.y - corner.y;
        // The cross product is negative when the point lies to the right of an edge, which is
        // outside a counter-clockwise convex quad. Points exactly on an edge count as inside.
        if (dx * (p.y - corner.y) - dy * (p.x - corner.x) < 0.0f) {
            return false;
        }
    }
    return true;
}

// Answers true only in the frame when a press is accepted, so the caller can act on it once. A
// disabled button ignores the pointer altogether.
bool CUIButton::UpdateInput()
{
    if (m_state == kStateDisabled) {
        return false;
    }
    const Point2 p = ToDrawingSpace(PointerPosition());
    const ClickTerms clicks = ReadClicks();
    if (!IsInside(p)) {
        if (m_state == kStateLatched) {
            if (clicks.primaryHeld) {
                m_state = kStateIdle;  // a click elsewhere releases a latched button
            }
        } else if (!clicks.primaryHeld) {
            // While the button is held the state stays, so a press dragged off the button still
            // looks pressed until release.
            m_state = kStateIdle;
        }
        return false;
    }
    if (clicks.primaryPressed) {
        if (m_latching != 0 && m_state != kStateLatched) {
            m_state = kStateLatched;
            return true;
        }
        if (m_latching == 0 && m_state != kStatePressed) {
            m_state = kStatePressed;
            return true;
        }
        // A press on a button that is already latched changes nothing and is not reported again.
        return false;
    }
    // Waiting for release means that dragging in from outside with the button held does not
    // highlight it.
    if (!clicks.primaryHeld && m_state != kStateLatched) {
        m_state = kStateHovered;
    }
    return false;
}

void CUIButton::Render()
{
    if (m_state != m_lastAppliedState) {
        // The style goes first because Layout may measure the caption with it.
        ApplyCurrentStyle();
        Layout();
    }
    if (m_frame != nullptr) {
        m_frame->m_params = m_frameParams;
        m_frame->UpdateSlices(nullptr);
    }
    if (m_text != nullptr && m_caption.m_text != nullptr) {
        // With a frame the caption is placed in the button's bounds; without one it gets no
        // rectangle, since the bounds were themselves measured from the caption.
        m_text->ApplyStyle(m_captionStyle).AddString(m_caption.m_text, m_frame != nullptr ? &m_bounds : nullptr);
    }
}

}  // namespace UI
