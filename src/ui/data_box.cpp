/*
 * Runs a selectable row of text lines with optional values, on a frame it shares with other rows.
 * Update turns the pointer and mouse into a state and calls the callbacks, and Render copies that
 * state's style when it has changed, then appends the frame and the text. Render also stores the
 * placed frame rectangle, which positions the lines. The row only appends to the frame and the
 * batch; drawing them is left to the owner.
 */
#include "ui/data_box.h"

#include "ui/ui_input.h"
#include "ui/ui_sound.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

// One entry per state from disabled to pressed, the frame's style first and the text's second.
// Only the pressed text grows, to 1.015.
constexpr DataBoxStateStyle kDataBoxStyles[4] = {
    {{1.0f, 0.25f, 0.25f, 0.25f, 1.0f}, {1.0f, 0.5f, 0.5f, 0.5f, 1.0f}},
    {{1.0f, 0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.8f, 0.8f, 0.8f, 1.0f}},
    {{1.0f, 0.7f, 0.7f, 0.7f, 1.0f}, {1.0f, 0.9f, 0.9f, 0.9f, 1.0f}},
    {{1.0f, 0.8f, 0.8f, 0.8f, 1.0f}, {1.015f, 1.0f, 1.0f, 1.0f, 1.0f}},
};

}  // namespace

template <size_t N>
CUIDataBox<N>::CUIDataBox()
{
    for (int i = 0; i < 4; ++i) {
        m_stateStyles[i] = kDataBoxStyles[i];
    }
}

template <size_t N>
void CUIDataBox<N>::ApplyState()
{
    // A state outside the table, such as the unapplied one, would index past its ends.
    if (m_state < kStateDisabled || m_state > kStatePressed) {
        return;
    }
    const DataBoxStateStyle& style = m_stateStyles[m_state];
    ApplyStateStyle(m_style, style.frame);
    for (DataBoxLine& line : m_lines) {
        ApplyStateStyle(line.style, style.text);
    }
    m_lastAppliedState = m_state;
}

template <size_t N>
void CUIDataBox<N>::Reset()
{
    // Starts latched, so a button still held from before the reset does not count as a click until
    // it is released.
    m_clickLatch = 1;
    m_lastAppliedState = kStateUnapplied;
    m_frameRect = {};
    m_state = kStateIdle;
    ApplyState();
}

template <size_t N>
void CUIDataBox<N>::Release()
{
    if (m_frame != nullptr) {
        m_frame->Release();
    }
}

template <size_t N>
float CUIDataBox<N>::LineHeight(const TextStyle& style)
{
    if (m_text == nullptr || m_text->m_font == nullptr) {
        return 0.0f;
    }
    // The glyph scale is read after the style is applied, so it belongs to this style. This leaves
    // the batch on that style, and callers must apply their own before adding text.
    m_text->ApplyStyle(style);
    const FontMetrics metrics = m_text->m_font->GetMetrics();
    return static_cast<float>(metrics.maxAscent + metrics.maxDescent) * m_text->m_glyphScale;
}

template <size_t N>
void CUIDataBox<N>::Layout(const Rect* pClip)
{
    m_clip = pClip;
    float height = 2.0f * m_lineTop;
    for (const DataBoxLine& line : m_lines) {
        TextStyle measured = line.style;
        measured.scale = 1.0f;
        height += LineHeight(measured);
    }
    m_bounds.h = height;
}

template <size_t N>
void CUIDataBox<N>::Update()
{
    if (m_state == kStateDisabled) {
        return;
    }
    const Point2 pointer = PointerPosition();
    const MouseTerms mouse = ReadMouse();
    m_clickLatch = (m_clickLatch != 0 && mouse.leftDown) ? 1 : 0;
    const bool hovered = InsideClip(m_clip, pointer) && m_clickLatch == 0 && InHitBox(pointer);
    // Tested before the pressed state returns, because the first click of the pair has already
    // selected the row.
    if (hovered && mouse.leftDoubleClicked) {
        PlaySound(m_selectSound);
        if (m_doubleClickCallback) {
            m_doubleClickCallback(m_rowIndex);
        }
        return;
    }
    if (m_state == kStatePressed) {
        return;
    }
    if (!hovered) {
        // A press that begins elsewhere latches until release, so dragging onto the row with the
        // button held does not select it.
        m_clickLatch = (m_clickLatch != 0 || mouse.leftPressed) ? 1 : 0;
        m_state = kStateIdle;
    } else if (mouse.leftPressed) {
        PlaySound(m_selectSound);
        m_state = kStatePressed;
        if (m_clickCallback) {
            m_clickCallback(m_rowIndex);
        }
    } else {
        m_state = kStateHovered;
    }
}

template <size_t N>
void CUIDataBox<N>::Render(const Rect* pClip)
{
    m_clip = pClip;
    if (m_state != m_lastAppliedState) {
        ApplyState();
    }
    m_frameParams.hAlign = m_style.hAlign;
    m_frameParams.vAlign = m_style.vAlign;
    m_frameParams.rotation = m_style.rotation;
    m_frameParams.offsetX = m_style.offsetX;
    m_frameParams.offsetY = m_style.offsetY;
    m_frameParams.width = m_bounds.w / 10.0f;
    m_frameParams.height = m_bounds.h / 10.0f;
    m_frameParams.scale = m_style.scale;
    m_frameParams.colour = {m_style.r, m_style.g, m_style.b, m_style.a};
    if (m_frame != nullptr) {
        m_frame->m_params = m_frameParams;
        // Fills m_frameRect, so it must run before the lines are placed against it. Without a
        // frame the rectangle keeps its earlier value.
        m_frame->UpdateSlices(pClip, &m_frameRect);
    }
    if (m_text == nullptr) {
        return;
    }
    float y = m_lineTop;
    for (size_t i = 0; i < N; ++i) {
        DataBoxLine& line = m_lines[i];
        line.style.offsetX = m_lineInset;
        line.style.offsetY = y;
        m_text->ApplyStyle(line.style).AddString(line.text, &m_frameRect);
        const DataBoxValue& value = m_values[i];
        if (!value.text.empty()) {
            // A value shares its line's offsets and scale but has its own size and colour, so
            // state colours do not reach it.
            TextStyle style = line.style;
            style.hAlign = kAlignEnd;
            style.size = value.size;
            style.r = value.colour.r;
            style.g = value.colour.g;
            style.b = value.colour.b;
            style.a = value.colour.a;
            m_text->ApplyStyle(style).AddString(value.text, &m_frameRect);
        }
        y += LineHeight(line.style);
    }
}

// The method bodies are visible only here, so another line count needs its own instantiation or it
// will not link.
template class CUIDataBox<2>;

}  // namespace UI
