/*
 * Steps an index through a span of integers or a list of texts and draws the chosen one on the
 * row. The click handlers move the index and wrap it against Count, then run their callback, so a
 * callback already sees the new index. ValueText turns the index into the string that Render adds
 * to the text batch.
 */
#include "ui/toggle_text.h"

#include <algorithm>
#include <string>

#include "ui/ui_sound.h"
#include "ui/ui_text.h"

namespace UI {

uint64_t CUIToggleText::Count() const
{
    if (m_numeric != 0) {
        // Widened to 64 bits before subtracting, so the full int32 span cannot overflow. Both ends
        // count: 3 to 5 gives 3 choices.
        const int64_t count = static_cast<int64_t>(m_max) - m_min + 1;
        return count > 0 ? static_cast<uint64_t>(count) : 0;
    }
    return m_list != nullptr ? m_list->Count() : 0;
}

void CUIToggleText::ClampIndex()
{
    const uint64_t count = Count();
    m_index = std::min(m_index, count == 0 ? 0 : count - 1);
}

bool CUIToggleText::OnPrimary()
{
    if (m_state == kStatePressed) {
        return false;
    }
    PlaySound(m_selectSound);
    m_state = kStatePressed;
    ++m_index;
    if (m_index >= Count()) {
        m_index = 0;
    }
    if (m_primaryCallback) {
        m_primaryCallback();
    }
    return true;
}

bool CUIToggleText::OnSecondary()
{
    if (m_state == kStatePressed) {
        return false;
    }
    PlaySound(m_backSound);
    m_state = kStatePressed;
    // From index 0 it steps back to the last choice: with 5 choices, 5 - 1 = 4.
    m_index = (m_index == 0 ? Count() : m_index) - 1;
    if (m_secondaryCallback) {
        m_secondaryCallback();
    }
    return true;
}

std::u16string CUIToggleText::ValueText() const
{
    if (m_numeric != 0) {
        const std::string digits = std::to_string(static_cast<int64_t>(m_min) + static_cast<int64_t>(m_index));
        return std::u16string(digits.begin(), digits.end());
    }
    // An index the list does not hold shows nothing rather than reading past the list.
    if (m_list == nullptr || m_index >= m_list->Count()) {
        return {};
    }
    return std::u16string(TextOf(*m_list->GetText(m_index)));
}

void CUIToggleText::Render(const Rect* pClip)
{
    RenderCaption(pClip);
    if (m_text == nullptr) {
        return;
    }
    TextStyle style = m_style;
    // Changes a copy, so the row's own style keeps its alignment and offset.
    style.hAlign = kAlignEnd;
    style.offsetY = 0.0f;
    const Rect valueRect = ValueRect(pClip);
    m_text->ApplyStyle(style).AddString(ValueText(), &valueRect);
}

}  // namespace UI
