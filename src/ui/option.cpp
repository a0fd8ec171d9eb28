#include "ui/option.h"

#include "ui/sprite.h"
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
    m_focusRequest = 0;
}

bool CUIOption::InHitBox(Point2 p) const
{
    return p.x >= m_bounds.x - m_hitMargins[0] && p.x <= m_bounds.x + m_bounds.w + m_hitMargins[2] &&
           p.y >= m_bounds.y - m_hitMargins[1] && p.y <= m_bounds.y + m_bounds.h + m_hitMargins[3];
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
