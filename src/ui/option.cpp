/*
 * Supplies behaviour that rows share: handing on focus, hit testing, measuring captions and
 * copying state looks. MeasureCaption writes the bounds that InHitBox later tests. The free
 * functions let rows with several parts keep their states in plain arrays.
 */
#include "ui/option.h"

#include "ui/sprite.h"
#include "ui/ui_text.h"
#include "util/local_text.h"

namespace UI {

void CUIOption::Update()
{
    PassFocus();
}

void CUIOption::PassFocus()
{
    if (m_focusRequest == 0) {
        return;
    }
    CUIOption* pStart = m_next;
    for (CUIOption* pRow = pStart; pRow != nullptr;) {
        if (pRow->IsEnabled()) {
            pRow->Focus();
            break;
        }
        pRow = pRow->m_next;
        if (pRow == pStart) {
            break;
        }
    }
    // Cleared last: when the walk comes back to this row, the default Focus raises the request on
    // it again, and without this the ring would be walked once more at the next Update.
    m_focusRequest = 0;
}

bool CUIOption::InHitBox(Point2 p) const
{
    return p.x >= m_bounds.x - m_hitMargins[0] && p.x <= m_bounds.x + m_bounds.w + m_hitMargins[2] &&
           p.y >= m_bounds.y - m_hitMargins[1] && p.y <= m_bounds.y + m_bounds.h + m_hitMargins[3];
}

void CUIOption::MeasureCaption(std::u16string_view caption, const Rect* pClip)
{
    if (m_text == nullptr) {
        return;
    }
    TextStyle measured = m_style;
    measured.scale = 1.0f;
    m_bounds = m_text->ApplyStyle(measured).MeasureBounds(caption, pClip);
}

bool SetPartStates(std::span<int32_t> states, int32_t state, uint32_t part, uint32_t allParts)
{
    bool changed = false;
    // A part index past the span that is not allParts matches nothing, so the answer is false.
    for (uint32_t p = 0; p < states.size(); ++p) {
        if ((part == allParts || part == p) && states[p] != state) {
            states[p] = state;
            changed = true;
        }
    }
    return changed;
}

std::u16string_view TextOf(const Util::CLocalText& text)
{
    return text.m_text != nullptr ? std::u16string_view(text.m_text, text.m_length) : std::u16string_view();
}

void ApplyStateStyle(TextStyle& style, const StateStyle& entry)
{
    style.scale = entry.scale;
    style.r = entry.r;
    style.g = entry.g;
    style.b = entry.b;
    style.a = entry.a;
}

}  // namespace UI

namespace UI {

void ApplyStateStyle(SpriteParams& params, const StateStyle& entry)
{
    params.scale = entry.scale;
    params.colour = {entry.r, entry.g, entry.b, entry.a};
}

}  // namespace UI
