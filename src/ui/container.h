#pragma once
// The one scrolling list of the toolkit: a vertical stack of rows inside a nine-slice frame, with a horizontal and a
// vertical scrollbar, one text batch shared by all rows, the interface sounds handed to every row, a focus ring
// through the rows and an optional highlight frame around a selected row. The rows are drawn clipped to the frame
// through the stencil: the frame's shape is written, the reference raised, the rows drawn with read-stencil
// materials, and the reference lowered again.
//
// The owner fills the row list with rows it keeps alive for the container's lifetime. Main thread.

#include <cstdint>
#include <vector>

#include "ui/option.h"
#include "ui/scrollbar.h"
#include "ui/sprite_frame.h"
#include "ui/ui_text.h"

namespace UI {

class CUIContainer : public CUIObject {
public:
    // A gap row the owner may put in the list any number of times; it draws nothing and takes no focus.
    class CUISeparator : public CUIOption {};

    static constexpr uint32_t kFrameInstances = 63;  // seven frames of nine slices
    static constexpr uint32_t kTextCapacity = 512;
    // Pixels kept between a row scrolled into view and the frame's edge.
    static constexpr float kScrollIntoViewMargin = 32.0f;

    CUIContainer();
    ~CUIContainer() override = default;

    void Init() override;
    // Upload buffers go, every row's post-initialisation runs, then Relayout.
    void PostInit() override;
    void Reset() override;
    void Update() override;
    void Release() override;

    // After the row list changed: hands out the batch and sounds, links the focus ring, then Layout.
    void Relayout();
    // After a resize or a change of row sizes: frame, content size, scrollbars, and a capturing or highlighted
    // row scrolled into view.
    void Layout();
    void Render() override;
    // Places row i with its text at (x, y) from the content's top-left; answers its bounds.
    Rect PlaceRow(size_t index, float x, float y);

    void SetFrameReadStencilMaterial(uint64_t key) { m_frame.m_sprite.SetReadStencilMaterial(key); }
    void SetFrameWriteStencilMaterial(uint64_t key) { m_frame.m_sprite.SetWriteStencilMaterial(key); }

    float m_gap = 0.0f;
    int32_t m_selectedRow = -1;
    uint8_t m_horizontalOn = 1;
    uint8_t m_verticalOn = 1;
    uint8_t m_fitWidth = 1;
    uint8_t m_fitHeight = 1;
    uint32_t m_hAlign = 0;
    uint32_t m_vAlign = 0;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_width = 10.0f;
    float m_height = 10.0f;
    float m_contentInsetX = 0.0f;
    float m_contentInsetY = 0.0f;
    float m_contentExtraX = 0.0f;
    float m_contentExtraY = 0.0f;
    float m_margins[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    Rect m_frameRect;
    Rect m_contentRect;
    std::vector<CUIOption*> m_rows;
    CUIText m_text;
    CUISpriteFrame m_frame;
    CUISpriteFrame* m_highlight = nullptr;
    Audio::CAudioSource* m_selectSound = nullptr;
    Audio::CAudioSource* m_backSound = nullptr;
    CUISeparator m_separator;
    CUIScrollbar m_horizontalBar;
    CUIScrollbar m_verticalBar;

private:
    SpriteParams FrameParams() const;
    // The vertical bar's thickness while it shows (its content overflows), else 0.
    float VerticalOverflowThickness() const;
    float HorizontalOverflowThickness() const;
    void ScrollIntoView(float top, float bottom);
};

}  // namespace UI
