/*
 * Polls two job counters each update, turns them into a percentage and draws either that figure or
 * a waiting text. Update writes m_percent and the dot count, and Render chooses its text from
 * them, so both follow the same reading.
 */
#include "menus/ls_progress.h"

#include <cmath>
#include <string>

#include "menus/form_values.h"
#include "menus/menu_widgets.h"
#include "ui/option.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace App {

CLSProgress::CLSProgress(IObject* pMenu)
    : CMenuLayer(pMenu, kLoadingProgress, nullptr), m_waitingText(pMenu), m_caption(pMenu)
{
}

void CLSProgress::Init()
{
    m_style = UI::TextStyle{};
    m_style.hAlign = UI::kAlignCentre;
    m_style.vAlign = UI::kAlignCentre;
    m_text = &LargeBatch();
    m_waitingText.SetKey(kWaitingKey);
    m_caption.SetKey(kCaptionKey);
}

bool CLSProgress::Update(int32_t* pNext, ConfirmInfo* /*pRequest*/)
{
    const LoadCounters counters = m_readCounters ? m_readCounters() : LoadCounters{};
    // With 3 of 12 jobs pending this gives 100 * (1 - 0.25) = 75. A total of 0 would divide by
    // zero, so it counts as 0 percent and can't pass for a finished load.
    m_percent = counters.m_total != 0
                    ? 100.0f * (1.0f - static_cast<float>(counters.m_pending) / static_cast<float>(counters.m_total))
                    : 0.0f;
    if (m_percent >= 100.0f) {
        *pNext = kLoadingDone;
        return true;
    }
    if (m_percent == 0.0f) {
        m_dotTimer += UI::FrameDelta();
        if (m_dotTimer > 1.0f) {
            m_dots = (m_dots + 1) % 4;
            // Subtracting 1 instead of clearing keeps the overshoot: at 1.02 s the next dot starts
            // from 0.02. The count cycles through 0 to 3.
            m_dotTimer -= 1.0f;
        }
    }
    return false;
}

void CLSProgress::Render()
{
    if (m_text == nullptr) {
        return;
    }
    if (m_percent != 0.0f) {
        m_style.offsetY = -25.0f;
        m_text->ApplyStyle(m_style).AddString(UI::TextOf(m_caption));
        m_style.offsetY = 25.0f;
        // Rounding can show 100% early: 1 of 300 pending is 99.67, while Update still waits for
        // the full 100.
        m_text->ApplyStyle(m_style).AddString(DecimalText(static_cast<uint64_t>(std::lround(m_percent))) + u"%");
        return;
    }
    m_style.offsetY = 0.0f;
    m_text->ApplyStyle(m_style).AddString(std::u16string(UI::TextOf(m_waitingText)) + std::u16string(m_dots, u'.'));
}

}  // namespace App
