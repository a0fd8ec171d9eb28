#pragma once
// Tooltips: a short text beside the pointer in a nine-slice frame while the pointer rests on something. An owner
// keeps a CUITooltip and, in each frame it is hovered, hands it to the one overlay; the overlay draws the tooltip of
// the frame in the scene's overlay pass and forgets it, so a tooltip disappears the first frame nobody hands it
// over. The frame is drawn at once; the text goes into a shared batch and is drawn above it. Main thread.

#include <cstdint>

#include "ui/sprite_frame.h"
#include "ui/text_style.h"
#include "ui/ui_object.h"
#include "util/local_text.h"

namespace UI {

class CUIText;

class CUITooltip : public CUIObject {
public:
    CUITooltip() : m_localText(this) {}
    ~CUITooltip() override = default;

    // The override when set, otherwise the localised text; null when neither has a text.
    const char16_t* Text() const { return m_overrideText != nullptr ? m_overrideText : m_localText.m_text; }

    Util::CLocalText m_localText;
    const char16_t* m_overrideText = nullptr;
};

class CUITooltipOverlay : public IObject {
public:
    // Pixels between the pointer and the frame's nearest corner.
    static constexpr float kPointerGap = 7.5f;

    static CUITooltipOverlay& Get();

    CUITooltipOverlay();
    ~CUITooltipOverlay() override = default;

    // Text size 6; the frame sprite (nine dynamic instances, "ui_frame_inv_64_rstencil") gets its renderer. The
    // text goes to shared batch 1 unless another batch was given.
    void Init() override;
    void Load() override { PostInit(); }
    void PostInit();
    void Release() override;
    // Draws the tooltip handed over this frame, then forgets it.
    void Render() override;

    // An owner's hand-over for this frame; the last one in a frame wins.
    void Show(CUITooltip* pTooltip) { m_current = pTooltip; }

    TextStyle m_textStyle;
    SpriteParams m_frameStyle;
    CUISpriteFrame m_frame;
    CUIText* m_text = nullptr;
    CUITooltip* m_current = nullptr;
};

}  // namespace UI
