#pragma once
// A select text with a boolean: a box at the row's right edge, ticked and cleared by a primary click. The box grows
// twice as much as the caption when the row is hovered or pressed. Main thread.

#include <cstdint>

#include "ui/select_text.h"
#include "ui/sprite.h"

namespace UI {

class CUICheckbox : public CUISelectText {
public:
    using CUIOption::Render;

    CUICheckbox() = default;
    ~CUICheckbox() override = default;

    void Init() override;
    void PostInit() override;
    void Release() override;
    void Layout(const Rect* pClip) override;
    void Render(const Rect* pClip) override;
    bool OnPrimary() override;
    // A check box takes no secondary click.
    bool OnSecondary() override { return false; }

    // Appends the box (and the tick when ticked) to the box sprite, placed in the row's right-hand part.
    void AppendBox(const Rect* pClip);

    uint8_t m_ticked = 0;
    SpriteParams m_boxParams;
    CUISprite m_box;
    Rect m_boxRect;  // where the box was last drawn, pointer space
};

}  // namespace UI
