/*
 * Runs one timed message over the whole screen. Show arms the text, time and callbacks, Update
 * counts down and fires them, and RenderOverlay draws and marks the message as drawn. m_state
 * gates both Update and RenderOverlay, so a hidden overlay costs only a check.
 */
#include "menus/menu_notices.h"

#include <utility>

#include "menus/menu.h"
#include "menus/menu_widgets.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"

namespace App {

CNoticeMessage::CNoticeMessage() : m_quad(kScreenQuadMaterial, {0.0f, 0.0f, 0.0f, 1.0f}) {}

void CNoticeMessage::Init()
{
    m_label.m_text = m_text;
    m_label.m_style = UI::TextStyle{};
    m_label.m_style.hAlign = UI::kAlignCentre;
    m_label.m_style.vAlign = UI::kAlignCentre;
    m_label.m_style.size = 8.0f;
    m_quad.Init();
}

void CNoticeMessage::Update()
{
    // Blocking work in the callback must wait until RenderOverlay has run once, or the screen
    // would freeze before the message appears.
    if (m_drawn != 0 && m_perFrame) {
        m_perFrame();
    }
    // Zero still passes this test, so a 0 s notice outlives its first update: 0 becomes -0.016,
    // the message is drawn, and the next update runs both callbacks.
    if (m_remaining >= 0.0f) {
        m_remaining -= UI::FrameDelta();
        return;
    }
    if (m_expiry) {
        // Taken out before it runs, so it runs once even when it shows another notice.
        Callback expiry = std::move(m_expiry);
        m_expiry = nullptr;
        expiry();
    }
}

void CNoticeMessage::RenderOverlay()
{
    m_quad.Render();
    m_label.Render(nullptr);
    m_drawn = 1;
}

CMenuNotices& CMenuNotices::Get()
{
    static CMenuNotices notices;
    return notices;
}

CMenuNotices::CMenuNotices()
{
    m_text.m_capacity = kGlyphCapacity;
    m_message.m_text = &m_text;
}

void CMenuNotices::Init()
{
    UI::CUIResources::Get().ApplyFont(UI::kTextDefault, m_text);
    m_text.m_capacity = kGlyphCapacity;
    m_text.Init();
    m_message.m_text = &m_text;
    m_message.Init();
}

// Replacing a notice that is still up drops its expiry callback without running it.
void CMenuNotices::Show(uint64_t messageKey, float duration, CNoticeMessage::Callback perFrame,
                        CNoticeMessage::Callback expiry)
{
    m_state = kShown;
    m_message.m_label.m_textKey = messageKey;
    m_message.m_label.Init();
    m_message.m_remaining = duration;
    m_message.m_perFrame = std::move(perFrame);
    // The wrapper keeps m_expiry set even when the caller passes an empty callback; otherwise
    // nothing would return the state to kHidden.
    m_message.m_expiry = [this, expiry = std::move(expiry)] {
        if (expiry) {
            expiry();
        }
        m_state = kHidden;
    };
    m_message.m_drawn = 0;
}

void CMenuNotices::Update()
{
    if (m_state == kShown) {
        m_message.Update();
    }
}

void CMenuNotices::RenderOverlay()
{
    if (m_state == kShown) {
        m_message.RenderOverlay();
    }
    // The label has only filled the batch; drawing it after the quad puts the text on top.
    if (m_state != kHidden) {
        m_text.Draw(m_text.m_material);
    }
}

}  // namespace App
