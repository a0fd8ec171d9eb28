#pragma once
// A clickable text with four looks (disabled, idle, hovered, pressed) and two callbacks: the base of toggles and
// check boxes, and the link rows of the menus. A press fires once, on the first frame it is held over the row; a
// press that was already held when the page was entered, or that began elsewhere, fires nothing. Main thread.

#include <cstdint>
#include <functional>

#include "ui/option.h"
#include "util/local_text.h"

namespace UI {

class CUISelectText : public CUIOption {
public:
    using CUIOption::Render;
    using Callback = std::function<void()>;

    CUISelectText();
    ~CUISelectText() override = default;

    void Init() override;
    // Latch set, state 1 with its style, last applied state -1.
    void Reset() override;
    void Update() override;
    // Measures the caption with the row style at scale 1, so the hit box stays put while the text grows.
    void Layout(const Rect* pClip) override;
    void Render(const Rect* pClip) override;
    bool IsEnabled() override { return m_state != kStateDisabled; }

    // A click on the row: answers whether it fired (a pressed row does not fire again).
    virtual bool OnPrimary();
    virtual bool OnSecondary();

    uint8_t m_clickLatch = 0;
    uint8_t m_takesSecondary = 0;
    const Rect* m_clip = nullptr;
    int32_t m_state = kStateUnapplied;
    int32_t m_lastAppliedState = kStateUnapplied;
    StateStyle m_stateStyles[4];
    uint64_t m_textKey = 0;
    Util::CLocalText m_localText;
    Callback m_primaryCallback;
    Callback m_secondaryCallback;

protected:
    // The caption with the state's style, nudged right while hovered or pressed.
    void RenderCaption(const Rect* pClip);
    // The rectangle of the row's right-hand part: {clip x, bounds y, bounds width, bounds height}.
    Rect ValueRect(const Rect* pClip) const;
};

}  // namespace UI
