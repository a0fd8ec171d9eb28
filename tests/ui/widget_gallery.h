#pragma once
// The widget gallery: a test page, not reachable from the game's menus, that shows every widget of the toolkit in
// each of its states on one screen, over a screen quad: a list of labels, select texts, toggles, check boxes and
// sliders; a list of text fields and key-binding rows; a list of data boxes that overflows into its scrollbar and
// clips its last row; a row of framed buttons and a bare caption button; and a tooltip. The states are set by
// hand, not by input, so every state shows at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/container.h"
#include "ui/data_box.h"
#include "ui/key_binding.h"
#include "ui/label.h"
#include "ui/screen_quad.h"
#include "ui/select_text.h"
#include "ui/slider.h"
#include "ui/sprite_frame.h"
#include "ui/text_field.h"
#include "ui/toggle_text.h"
#include "ui/tooltip.h"

namespace UITest {

class CWidgetGallery {
public:
    // The size the game's option rows use.
    static constexpr float kRowSize = 8.0f;

    CWidgetGallery();

    // Inside the start-up creation pass: every widget's renderers and texts.
    void Init();
    // After the upload: upload buffers go, the list lays out, every widget starts over, then the states are set.
    void PostInit();
    // The page's draw: the background quad, the list with the data boxes' frames clipped to it, the buttons,
    // the tooltip. The shared text batches are drawn by the caller afterwards.
    void Render();
    void Release();

    UI::CUIScreenQuad m_background;
    UI::CUIContainer m_list;
    UI::CUIContainer m_fieldList;
    UI::CUIContainer m_boxList;
    UI::CUILabel m_heading;
    UI::CUISelectText m_selects[4];
    UI::ToggleTextData<2> m_windowStyles;
    UI::CUIToggleText m_listToggle;
    UI::CUIToggleText m_numberToggle;
    UI::CUICheckbox m_checkboxes[3];
    UI::CUISlider m_sliders[3];
    UI::CUITextField m_fields[4];
    UI::CUIKeyBinding m_bindings[3];
    UI::CUIDataBox<2> m_boxes[3];
    UI::CUISpriteFrame m_boxFrames;
    UI::CUISpriteFrame m_buttonFrames;
    UI::CUIButton m_buttons[5];
    UI::CUIButton m_bareButton;
    UI::CUITooltip m_tooltip;

private:
    void SetUpList(UI::CUIContainer& list, float offsetX, float offsetY, float height, float inset);
    void SetTexts();
    void SetStates();
};

}  // namespace UITest
