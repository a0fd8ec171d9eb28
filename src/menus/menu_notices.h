#pragma once
// The notice overlay: one process-wide message over a black screen, independent of any menu or scene layer, shown
// for a given time. Pages put it up before a long blocking step (deleting a world, leaving a game): the message is
// drawn and presented first, then its per-frame callback runs at the start of every update while it is up, and its
// expiry callback runs once when the time has run out, after which the overlay hides itself. A notice of 0 s is
// therefore presented exactly once and its per-frame callback runs exactly once, right before the expiry callback.
//
// The scene runs Update after the current scene layer's update and RenderOverlay last in the 2-D pass. Main thread;
// the callbacks run inside Update and may block it.

#include <cstdint>
#include <functional>

#include "core/object.h"
#include "ui/label.h"
#include "ui/screen_quad.h"
#include "ui/ui_text.h"

namespace App {

// The message of the overlay: its timing, its two callbacks, the label and the black quad under it.
class CNoticeMessage : public IObject {
public:
    using Callback = std::function<void()>;

    CNoticeMessage();
    ~CNoticeMessage() override = default;

    // The label's style and the quad's material.
    void Init() override;
    // The per-frame callback once drawn; the count down; the expiry callback (once) when the count is below 0.
    void Update() override;
    // The quad, then the label's text into the batch; the message counts as drawn from now on.
    void RenderOverlay() override;

    uint8_t m_drawn = 0;
    float m_remaining = 0.0f;
    Callback m_perFrame;
    Callback m_expiry;
    UI::CUIText* m_text = nullptr;
    UI::CUILabel m_label;
    UI::CUIScreenQuad m_quad;
};

class CMenuNotices : public IObject {
public:
    static constexpr uint32_t kGlyphCapacity = 256;

    static CMenuNotices& Get();

    CMenuNotices();
    ~CMenuNotices() override = default;
    CMenuNotices(const CMenuNotices&) = delete;
    CMenuNotices& operator=(const CMenuNotices&) = delete;

    // Shows the message for the duration, replacing whatever was shown. The expiry callback (may be empty) runs
    // once, then the overlay hides.
    void Show(uint64_t messageKey, float duration, CNoticeMessage::Callback perFrame,
              CNoticeMessage::Callback expiry);

    // The overlay's own batch on the interface font, and the message.
    void Init() override;
    // The batch's upload buffers go.
    void Load() override { m_text.PostInit(); }
    void Update() override;
    void RenderOverlay() override;
    void Release() override { m_text.Release(); }

    bool IsShown() const { return m_state == kShown; }

    enum State : int32_t { kHidden = 0, kShown = 1 };

    int32_t m_state = kHidden;
    UI::CUIText m_text;
    CNoticeMessage m_message;
};

}  // namespace App
