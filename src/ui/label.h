#pragma once
// A row that shows one localised text. Main thread.

#include <cstdint>

#include "ui/option.h"
#include "util/local_text.h"

namespace UI {

class CUILabel : public CUIOption {
public:
    using CUIOption::Render;

    CUILabel() : m_localText(this) {}
    ~CUILabel() override = default;

    // Resolves the key into the text.
    void Init() override;
    // Measures the text with the row style, its own scale included, into the bounds.
    void Layout(const Rect* pClip) override;
    // Unless hidden, adds the text to the batch against the clip (the viewport when null).
    void Render(const Rect* pClip) override;

    uint64_t m_textKey = 0;
    Util::CLocalText m_localText;
};

}  // namespace UI
