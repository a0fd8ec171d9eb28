/*
 * Draws a localised text resolved at Init; Layout measures it even while hidden, so a hidden label
 * still gets bounds, and both need m_text.
 */
#include "ui/label.h"

#include "ui/ui_text.h"

namespace UI {

void CUILabel::Init()
{
    m_localText.SetKey(m_textKey);
}

void CUILabel::Layout(const Rect* pClip)
{
    if (m_text != nullptr) {
        m_bounds = m_text->ApplyStyle(m_style).MeasureBounds(TextOf(m_localText), pClip);
    }
}

void CUILabel::Render(const Rect* pClip)
{
    if (m_hidden == 0 && m_text != nullptr) {
        m_text->ApplyStyle(m_style).AddString(TextOf(m_localText), pClip);
    }
}

}  // namespace UI
