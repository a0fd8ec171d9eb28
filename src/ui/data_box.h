#pragma once
// A selectable list row of N lines of plain text, each with an optional right-aligned value, inside a frame shared
// by every row of the list. A click selects the row and reports its index; a double click reports it again through
// a second callback. Selection is the owner's: a selected row stays selected until the owner sets it back. The
// program lists worlds and servers with two lines. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/option.h"
#include "ui/sprite_frame.h"

namespace UI {

struct DataBoxLine {
    TextStyle style;
    std::u16string text;
};

struct DataBoxValue {
    float size = 0.0f;
    Colour colour;
    std::u16string text;
};

struct DataBoxStateStyle {
    StateStyle frame;
    StateStyle text;
};

template <size_t N>
class CUIDataBox : public CUIOption {
public:
    using CUIOption::Render;
    using Callback = std::function<void(int32_t rowIndex)>;

    CUIDataBox();
    ~CUIDataBox() override = default;

    void Reset() override;
    void Update() override;
    // The shared frame's renderer is released.
    void Release() override;
    // Row height from the lines' font heights at scale 1, with the line top above and below.
    void Layout(const Rect* pClip) override;
    void Render(const Rect* pClip) override;

    int32_t m_rowIndex = 0;
    uint8_t m_clickLatch = 0;
    float m_lineInset = 20.0f;
    float m_lineTop = 10.0f;
    const Rect* m_clip = nullptr;
    int32_t m_state = kStateUnapplied;
    int32_t m_lastAppliedState = kStateUnapplied;
    DataBoxStateStyle m_stateStyles[4];
    DataBoxValue m_values[N];
    DataBoxLine m_lines[N];
    Rect m_frameRect;
    SpriteParams m_frameParams;
    CUISpriteFrame* m_frame = nullptr;
    Callback m_clickCallback;
    Callback m_doubleClickCallback;

private:
    void ApplyState();
    float LineHeight(const TextStyle& style);
};

}  // namespace UI
