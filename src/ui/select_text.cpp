/*
 * Runs a clickable text row as a small state machine. Update compares the pointer with the bounds
 * and clip left by the last Layout or Render, and picks idle, hovered or a press; RenderCaption
 * turns a changed state into a style. The click latch blocks presses that did not begin on the
 * row, and the pressed state itself keeps a held button from firing on successive frames.
 */
#include "ui/select_text.h"

#include "ui/ui_input.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

// Indexed by m_state: disabled, idle, hovered, pressed.
constexpr StateStyle kSelectTextStyles[4] = {Grey(1.0f, 0.5f), Grey(1.0f, 0.9f), Grey(1.025f, 1.0f),
                                             Grey(1.03f, 1.0f)};

// Pixels the caption moves right while the row is hovered or pressed.
constexpr float kHoverNudge = 1.5f;

}  // namespace

CUISelectText::CUISelectText() : m_localText(this)
{
    for (int i = 0; i < 4; ++i) {
        m_stateStyles[i] = kSelectTextStyles[i];
    }
}

void CUISelectText::Init()
{
    m_localText.SetKey(m_textKey);
}

void CUISelectText::Reset()
{
    // A button still held from before must be released before the row reacts. Reset also turns a
    // disabled row idle.
    m_clickLatch = 1;
    m_lastAppliedState = kStateUnapplied;
    m_state = kStateIdle;
    ApplyStateStyle(m_style, m_stateStyles[kStateIdle]);
}

void CUISelectText::Update()
{
    CUIOption::Update();
    if (m_state == kStateDisabled) {
        return;
    }
    const Point2 pointer = PointerPosition();
    const ClickTerms clicks = ReadClicks();
    const bool primaryHeld = clicks.primaryHeld;
    const bool primaryPressed = clicks.primaryPressed;
    const bool secondaryHeld = m_takesSecondary != 0 && clicks.secondaryHeld;
    const bool secondaryPressed = m_takesSecondary != 0 && clicks.secondaryPressed;
    const bool insideClip = InsideClip(m_clip, pointer);
    // Once set, the latch lasts until the accepted buttons are up; the secondary button counts
    // only for rows that take it.
    m_clickLatch = (m_clickLatch != 0 && (primaryHeld || secondaryHeld)) ? 1 : 0;
    if (insideClip && m_clickLatch == 0 && InHitBox(pointer)) {
        if (primaryHeld) {
            OnPrimary();
        } else if (secondaryHeld) {
            OnSecondary();
        } else {
            m_state = kStateHovered;
        }
        return;
    }
    // A press that starts outside sets the latch, so sliding onto the row with the button down
    // fires nothing.
    m_clickLatch = (m_clickLatch != 0 || primaryPressed || secondaryPressed) ? 1 : 0;
    m_state = kStateIdle;
}

void CUISelectText::Layout(const Rect* pClip)
{
    // The pointer is kept, not a copy, so the rectangle must live until the next Update has used
    // it.
    m_clip = pClip;
    MeasureCaption(TextOf(m_localText), pClip);
}

void CUISelectText::RenderCaption(const Rect* pClip)
{
    m_clip = pClip;
    if (m_state != m_lastAppliedState && m_state >= kStateDisabled && m_state <= kStatePressed) {
        ApplyStateStyle(m_style, m_stateStyles[m_state]);
        m_lastAppliedState = m_state;
    }
    if (m_text == nullptr) {
        return;
    }
    // The nudge goes on a copy; added to m_style it would pile up frame after frame.
    TextStyle style = m_style;
    if (m_state == kStateHovered || m_state == kStatePressed) {
        style.offsetX += kHoverNudge;
    }
    m_text->ApplyStyle(style).AddString(TextOf(m_localText), pClip);
}

void CUISelectText::Render(const Rect* pClip)
{
    RenderCaption(pClip);
}

Rect CUISelectText::ValueRect(const Rect* pClip) const
{
    const float x = pClip != nullptr ? pClip->x : CurrentViewport().x;
    return {x, m_bounds.y, m_bounds.w, m_bounds.h};
}

bool CUISelectText::OnPrimary()
{
    if (m_state == kStatePressed) {
        return false;
    }
    PlaySound(m_selectSound);
    // Set before the callback, so a state the callback chooses, for instance through Reset, is not
    // overwritten.
    m_state = kStatePressed;
    if (m_primaryCallback) {
        m_primaryCallback();
    }
    return true;
}

bool CUISelectText::OnSecondary()
{
    if (m_state == kStatePressed) {
        return false;
    }
    PlaySound(m_backSound);
    m_state = kStatePressed;
    if (m_secondaryCallback) {
        m_secondaryCallback();
    }
    return true;
}

}  // namespace UI
