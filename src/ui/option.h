#pragma once
// The base of every row that can stand in a scrolling list: its text style, hit box, place in the focus ring and
// interface sounds. A container hands its rows its text batch and sounds, places them and updates and draws only
// the active ones; rows drawn on their own get a null clip rectangle.
//
// Main thread; no locks.

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/text_style.h"
#include "ui/ui_object.h"
#include "ui/ui_types.h"

namespace Audio {
class CAudioSource;
}

namespace Util {
class CLocalText;
}

namespace UI {

class CUIText;
struct SpriteParams;

class CUIOption : public CUIObject {
public:
    using IObject::Render;

    // The default row update: passes a requested focus along the ring.
    void Update() override;
    // Measures the row into its bounds; the clip is the owning container's visible area.
    virtual void Layout(const Rect* /*pClip*/) {}
    virtual void Render(const Rect* /*pClip*/) {}
    // The row holds input this frame (an edited text field, a key-binding cell waiting for input).
    virtual bool IsCapturing() { return false; }
    // The row can take focus.
    virtual bool IsEnabled() { return false; }
    virtual void Focus() { RequestFocus(); }
    virtual void RequestFocus() { m_focusRequest = 1; }

    // When a focus request is pending: from the next row along the ring to the first enabled row (this row may be
    // reached again), focus it, and clear the request. A ring without an enabled row is walked once; the request
    // is then dropped.
    void PassFocus();
    // Inside the bounds grown by the hit margins.
    bool InHitBox(Point2 pointer) const;
    // A clickable row's caption into its bounds, measured at scale 1 so the hit box stays put while hovered or
    // pressed text grows.
    void MeasureCaption(std::u16string_view caption, const Rect* pClip);

    uint8_t m_active = 1;
    TextStyle m_style;
    float m_hitMargins[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    Rect m_bounds{0.0f, 0.0f, 10.0f, 10.0f};
    CUIText* m_text = nullptr;
    CUIOption* m_next = nullptr;
    Audio::CAudioSource* m_selectSound = nullptr;
    Audio::CAudioSource* m_backSound = nullptr;
    uint8_t m_focusRequest = 0;
    uint8_t m_hidden = 0;
};

// No clip rectangle, or the pointer inside it.
inline bool InsideClip(const Rect* pClip, Point2 pointer)
{
    return pClip == nullptr || pClip->Contains(pointer);
}

// The resolved text of a localised text (empty when unresolved).
std::u16string_view TextOf(const Util::CLocalText& text);

// Sets one part's state, or every part's when part is allParts; answers whether any changed.
bool SetPartStates(std::span<int32_t> states, int32_t state, uint32_t part, uint32_t allParts);

// Copies an entry's scale and colour into a style or a sprite's placement block.
void ApplyStateStyle(TextStyle& style, const StateStyle& entry);
void ApplyStateStyle(SpriteParams& params, const StateStyle& entry);

}  // namespace UI
