#pragma once
// A row that steps through a choice of localised texts, or of the integers min to max: a primary click steps
// forward and wraps to the first choice, a secondary click steps back. The caption sits on the left, the current
// choice right-aligned. Changing the index from code runs no callback. Main thread.

#include <cstdint>

#include "ui/select_text.h"
#include "ui/toggle_text_data.h"

namespace UI {

class CUIToggleText : public CUISelectText {
public:
    using CUIOption::Render;

    CUIToggleText() { m_takesSecondary = 1; }
    ~CUIToggleText() override = default;

    void Render(const Rect* pClip) override;
    bool OnPrimary() override;
    bool OnSecondary() override;

    uint64_t Count() const;
    // Keeps the index below the count, after an owner set it from stored settings.
    void ClampIndex();
    // The text of the current choice (empty when the index has none).
    std::u16string ValueText() const;

    uint64_t m_index = 0;
    uint8_t m_numeric = 0;
    int32_t m_min = 0;
    int32_t m_max = 1;
    IToggleTextData* m_list = nullptr;
};

}  // namespace UI
