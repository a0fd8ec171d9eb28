/*
 * Stacks rows in a frame, scrolls them and draws them clipped. Relayout prepares the rows and ends
 * in Layout, which sizes the frame and content and feeds the content lengths to the scrollbars.
 * Update moves the bars before the rows, and Render places every visible row again from the bars'
 * values, so the bounds that Update tests come from the last placement. The frame, both bars and
 * the rows share one frame sprite and one text batch, which makes the order of the draws matter.
 */
#include "ui/container.h"

#include <algorithm>

#include "graphics/graphics_api.h"
#include "ui/ui_input.h"

namespace UI {

CUIContainer::CUIContainer()
{
    m_text.m_capacity = kTextCapacity;
    m_horizontalBar.m_orientation = CUIScrollbar::kHorizontal;
    m_verticalBar.m_orientation = CUIScrollbar::kVertical;
    // The bars keep pointers to this container's own frame and rectangle, so they hold only while
    // the container stays at its address.
    for (CUIScrollbar* pBar : {&m_horizontalBar, &m_verticalBar}) {
        pBar->m_frameSprite = &m_frame;
        pBar->m_frameRect = &m_frameRect;
    }
}

void CUIContainer::Init()
{
    // Seven frames of nine slices: 63 / 9 = 7. The container's frame and the parts of both bars
    // share them.
    m_frame.m_frameCount = kFrameInstances / 9;
    m_frame.Init();
    m_text.m_capacity = kTextCapacity;
    m_text.Init();
    m_horizontalBar.m_frameSprite = &m_frame;
    m_verticalBar.m_frameSprite = &m_frame;
    m_horizontalBar.m_orientation = CUIScrollbar::kHorizontal;
    m_verticalBar.m_orientation = CUIScrollbar::kVertical;
}

void CUIContainer::PostInit()
{
    m_frame.PostInit();
    m_text.PostInit();
    for (CUIOption* pRow : m_rows) {
        pRow->PostInit();
    }
    Relayout();
}

void CUIContainer::Reset()
{
    m_horizontalBar.Reset();
    m_verticalBar.Reset();
    for (CUIOption* pRow : m_rows) {
        pRow->Reset();
    }
}

void CUIContainer::Release()
{
    // Rows go first, while the text batch they point to has not been released yet.
    for (CUIOption* pRow : m_rows) {
        pRow->Release();
    }
    m_text.Release();
    m_frame.Release();
}

float CUIContainer::VerticalOverflowThickness() const
{
    return m_verticalBar.m_visibleFraction < 1.0f ? m_verticalBar.m_thickness : 0.0f;
}

float CUIContainer::HorizontalOverflowThickness() const
{
    return m_horizontalBar.m_visibleFraction < 1.0f ? m_horizontalBar.m_thickness : 0.0f;
}

SpriteParams CUIContainer::FrameParams() const
{
    SpriteParams params;
    params.hAlign = m_hAlign;
    params.vAlign = m_vAlign;
    params.offsetX = m_offsetX;
    params.offsetY = m_offsetY;
    params.width = m_width;
    params.height = m_height;
    return params;
}

// Writes the row's text offset relative to the frame, its bounds in pointer space and whether it
// is active. The height is read back from the row's bounds, so the row's own Layout must have set
// it beforehand.
Rect CUIContainer::PlaceRow(size_t index, float x, float y)
{
    CUIOption& row = *m_rows[index];
    const float rowOffsetY = m_contentInsetY + y;
    row.m_style.offsetX = m_contentInsetX + x;
    row.m_style.offsetY = rowOffsetY;
    row.m_hitMargins[0] = 0.0f;
    // Half the gap is added above and below, so the hit areas of neighbouring rows meet in the
    // middle of the gap.
    row.m_hitMargins[1] = m_gap / 2.0f;
    row.m_hitMargins[2] = 0.0f;
    row.m_hitMargins[3] = m_gap / 2.0f;
    const float bar = VerticalOverflowThickness();
    const float height = row.m_bounds.h;
    row.m_bounds = {m_frameRect.x, m_frameRect.y + rowOffsetY, m_frameRect.w - bar, height};
    // The row must reach into the frame by more than half a gap. With a gap of 10 and a frame 100
    // high, a row starting at 95 is inactive because 95 + 5 is not below 100, and one starting at
    // 94 is active.
    row.m_active = (m_frameRect.w > 0.0f && m_frameRect.w - bar > 0.0f && rowOffsetY + m_gap / 2.0f < m_frameRect.h &&
                    rowOffsetY + height - m_gap / 2.0f > 0.0f)
                       ? 1
                       : 0;
    return row.m_bounds;
}

void CUIContainer::Relayout()
{
    std::vector<CUIOption*> ring;
    float y = -m_verticalBar.m_value;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CUIOption* pRow = m_rows[i];
        if (pRow->m_hidden != 0) {
            continue;
        }
        // Separators are recognised by address, so only this container's own m_separator stays out
        // of the ring and gets no batch or sounds.
        if (pRow != &m_separator) {
            pRow->m_text = &m_text;
            pRow->m_selectSound = m_selectSound;
            pRow->m_backSound = m_backSound;
            ring.push_back(pRow);
        }
        pRow->Layout(nullptr);
        y += PlaceRow(i, -m_horizontalBar.m_value, y).h;
    }
    // Links each row to the one after it and the last to the first: three rows give 0 to 1, 1 to
    // 2, 2 to 0. With fewer than two rows the existing links are left as they are.
    if (ring.size() >= 2) {
        for (size_t j = 0; j < ring.size(); ++j) {
            ring[j]->m_next = ring[(j + 1) % ring.size()];
        }
    }
    Layout();
}

// Takes the row's edges in pixels from the frame's top. In a frame 200 high, a bottom of 230 at
// scroll value 50 gives 50 + 230 - 200 + 32 = 112. A row that fits changes nothing, and one that
// overruns both edges is aligned by its bottom.
void CUIContainer::ScrollIntoView(float top, float bottom)
{
    CUIScrollbar& bar = m_verticalBar;
    if (m_frameRect.h < bottom) {
        bar.m_value = bar.m_value + bottom - m_frameRect.h + kScrollIntoViewMargin;
    } else if (top < 0.0f) {
        bar.m_value = bar.m_value + top - kScrollIntoViewMargin;
    } else {
        return;
    }
    const float scrollable = bar.m_contentLength - bar.m_trackLength;
    // The knob follows the value as a share of the scrollable length; content exactly as long as
    // the track would otherwise divide by zero.
    const float knob = scrollable != 0.0f ? bar.m_value / scrollable * bar.KnobTravel() : 0.0f;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    bar.m_knobPosition = std::clamp(knob, 0.0f, std::max(bar.KnobTravel(), 0.0f));
    bar.Refresh();
}

void CUIContainer::Layout()
{
    const Rect viewport = CurrentViewport();
    // Sizes are in units of ten pixels, offsets in pixels. A viewport 1080 high with margins of
    // 100 above and 60 below gives a height of 92 and a centre moved down by 20.
    if (m_fitHeight != 0) {
        m_vAlign = kAlignCentre;
        m_offsetY = (m_margins[1] - m_margins[3]) / 2.0f;
        m_height = (viewport.h - m_margins[1] - m_margins[3]) * 0.1f;
    }
    if (m_fitWidth != 0) {
        m_hAlign = kAlignCentre;
        m_offsetX = (m_margins[0] - m_margins[2]) / 2.0f;
        m_width = (viewport.w - m_margins[0] - m_margins[2]) * 0.1f;
    }
    m_frameRect = m_frame.Place(FrameParams(), nullptr).pointerRect;

    float width = m_contentExtraX + m_contentInsetX;
    float height = m_contentExtraY + m_contentInsetY;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CUIOption* pRow = m_rows[i];
        if (pRow->m_hidden != 0) {
            continue;
        }
        pRow->Layout(nullptr);
        const Rect placed = PlaceRow(i, width, height);
        width = std::max(width, placed.w);
        height += placed.h;
        if (i + 1 != m_rows.size()) {
            height += m_gap;
        }
    }
    m_contentRect = {0.0f, 0.0f, width, height};
    m_horizontalBar.m_contentLength = width;
    m_verticalBar.m_contentLength = height;
    m_horizontalBar.Refresh();
    m_verticalBar.Refresh();

    for (size_t i = 0; i < m_rows.size(); ++i) {
        CUIOption* pRow = m_rows[i];
        if (pRow->m_hidden != 0) {
            continue;
        }
        const bool highlighted = m_highlight != nullptr && static_cast<int32_t>(i) == m_selectedRow;
        if (pRow->IsCapturing() || highlighted) {
            const float top = pRow->m_bounds.y - m_frameRect.y;
            ScrollIntoView(top, top + pRow->m_bounds.h);
            // Only the first capturing or highlighted row is followed; a second one would pull the
            // scroll value away again.
            break;
        }
    }
}

void CUIContainer::Update()
{
    // Row bounds still reflect the scroll value from before the bars moved. Subtracting the change
    // corrects them: a row 50 below the frame's top, after 30 of scrolling in this call, is
    // treated as being at 20.
    const float rememberedValue = m_verticalBar.m_value;
    if (m_horizontalOn != 0) {
        m_horizontalBar.Update();
    }
    if (m_verticalOn != 0) {
        m_verticalBar.Update();
    }
    for (CUIOption* pRow : m_rows) {
        if (pRow->m_hidden != 0) {
            continue;
        }
        // A row outside the frame takes no input, but it still gets the chance to hand focus on,
        // so focus does not stop at a row that cannot be seen.
        if (pRow->m_active != 0) {
            pRow->Update();
        } else {
            pRow->PassFocus();
        }
        if (pRow->IsCapturing()) {
            const float top = pRow->m_bounds.y - m_frameRect.y - (m_verticalBar.m_value - rememberedValue);
            ScrollIntoView(top, top + pRow->m_bounds.h);
        }
    }
}

void CUIContainer::Render()
{
    const float horizontalBar = m_horizontalOn != 0 ? HorizontalOverflowThickness() : 0.0f;
    const float verticalBar = m_verticalOn != 0 ? VerticalOverflowThickness() : 0.0f;
    // The stencil leaves out the strips under the bars. For a centred frame and a vertical bar 20
    // thick, the width drops by 2 units and the centre moves 10 pixels left, so the left edge
    // stays and the right edge gives way by 20.
    SpriteParams stencil = FrameParams();
    stencil.height -= horizontalBar * 0.1f;
    stencil.offsetY -= horizontalBar / 2.0f;
    stencil.width -= verticalBar * 0.1f;
    stencil.offsetX -= verticalBar / 2.0f;
    m_frame.m_params = stencil;
    m_frame.UpdateSlices(nullptr);
    m_frame.m_sprite.Draw(kSpriteWriteStencil, false);
    Graphics::CGraphicsAPI* pBackend = Backend();
    // Each push needs the pop at the end of Render, or later drawing would compare against the
    // wrong reference.
    if (pBackend != nullptr) {
        pBackend->PushStencilRef();
    }

    // The slices are built again at full size, because the visible frame also surrounds the bars.
    m_frame.m_params = FrameParams();
    m_frame.UpdateSlices(nullptr);
    if (m_horizontalOn != 0) {
        m_horizontalBar.m_otherThickness = VerticalOverflowThickness();
        m_horizontalBar.Render();
    }
    if (m_verticalOn != 0) {
        m_verticalBar.m_otherThickness = HorizontalOverflowThickness();
        m_verticalBar.Render();
    }
    // Drawn after both bars have rendered, since they hold a pointer to this same frame.
    m_frame.m_sprite.Draw(kSpritePlain, true);

    float t = -m_verticalBar.m_value;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CUIOption* pRow = m_rows[i];
        if (pRow->m_hidden != 0) {
            continue;
        }
        // Must come before the active test, because PlaceRow decides it from the current scroll
        // value.
        const Rect placed = PlaceRow(i, -m_horizontalBar.m_value, t);
        if (pRow->m_active != 0) {
            pRow->Render(&m_frameRect);
        }
        t += placed.h + m_gap;
        if (m_highlight != nullptr && static_cast<int32_t>(i) == m_selectedRow) {
            // Copied after the row has rendered, so the highlight takes the style the row has in
            // this frame.
            SpriteParams& highlight = m_highlight->m_params;
            highlight.hAlign = pRow->m_style.hAlign;
            highlight.vAlign = pRow->m_style.vAlign;
            highlight.rotation = pRow->m_style.rotation;
            highlight.offsetX = pRow->m_style.offsetX;
            highlight.offsetY = pRow->m_style.offsetY;
            highlight.scale = pRow->m_style.scale;
            highlight.colour = {pRow->m_style.r, pRow->m_style.g, pRow->m_style.b, pRow->m_style.a};
            highlight.width = pRow->m_bounds.w / 10.0f;
            highlight.height = pRow->m_bounds.h / 10.0f;
            m_highlight->UpdateSlices(&m_frameRect);
        }
    }
    // One draw for the text of all rows. It has to happen before the reference is popped, as its
    // material reads the stencil.
    m_text.Draw(m_text.m_readStencilMaterial);
    if (pBackend != nullptr) {
        pBackend->PopStencilRef();
    }
}

}  // namespace UI
