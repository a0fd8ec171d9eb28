/*
 * Builds a page of widgets whose states are forced by hand, and draws it. Init wires the member
 * widgets into three lists and gives them materials, ranges and texts; PostInit resets and lays
 * them out and puts each in its state; Render then draws lists, buttons and tooltip in a fixed
 * order. Widgets are matched by array index across Init, SetTexts and SetStates, so a change to
 * one slot usually has to be made in all three. Data boxes and framed buttons share one frame
 * sprite per group, and the button captions go through a text batch from the shared UI resources.
 */
#include "widget_gallery.h"

#include <string_view>

#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"

namespace UITest {

namespace {

// Materials are chosen by the hash of their name, so a name has to match the resource's spelling
// exactly.
uint64_t Key(std::string_view name)
{
    return HashName(name);
}

// Texts the gallery writes straight into widgets: there is no localisation table behind them.
void Say(Util::CLocalText& text, const char16_t* pText)
{
    // The length is counted up to the terminator, so pText must not be null; u"Button" gives 6.
    text.m_text = pText;
    text.m_length = std::u16string_view(pText).size();
}

}  // namespace

CWidgetGallery::CWidgetGallery() : m_background(Key("screen_quad_colored"), {0.10f, 0.12f, 0.16f, 1.0f})
{
}

// The lists and buttons keep the addresses of members, so the gallery must stay where it is in
// memory once this has run. Rows are appended without clearing the lists first.
void CWidgetGallery::Init()
{
    m_background.Init();

    SetUpList(m_list, 20.0f, 20.0f, 50.0f, 20.0f);
    SetUpList(m_fieldList, 660.0f, 20.0f, 27.0f, 20.0f);
    // Data boxes fill their row's width: their list has no inset.
    SetUpList(m_boxList, 660.0f, 310.0f, 16.0f, 0.0f);
    // The order of these calls is the order of the rows: heading, four select texts, two toggles,
    // three check boxes, separator and three sliders, 14 rows in all.
    std::vector<UI::CUIOption*>& rows = m_list.m_rows;
    rows.push_back(&m_heading);
    for (UI::CUISelectText& select : m_selects) {
        rows.push_back(&select);
    }
    rows.push_back(&m_listToggle);
    rows.push_back(&m_numberToggle);
    for (UI::CUICheckbox& box : m_checkboxes) {
        rows.push_back(&box);
    }
    // The separator is the list's own member but is entered as a row, so it also gets the row size
    // and the Init call of the loop below.
    rows.push_back(&m_list.m_separator);
    for (UI::CUISlider& slider : m_sliders) {
        rows.push_back(&slider);
    }
    std::vector<UI::CUIOption*>& fieldRows = m_fieldList.m_rows;
    for (UI::CUITextField& field : m_fields) {
        // The text fields get a write-stencil material as the lists do; the key bindings below get
        // only the stencil-reading one.
        field.m_frame.m_sprite.SetMaterial(Key("ui_frame_hollow_64_rstencil"));
        field.m_frame.SetWriteStencilMaterial(Key("ui_frame_64_wstencil"));
        field.m_frameWidth = 27.0f;
        fieldRows.push_back(&field);
    }
    // The slots match their captions in SetTexts: field 2 is the password and field 3 the number.
    m_fields[2].m_mode = UI::CUITextField::kModePassword;
    m_fields[3].m_mode = UI::CUITextField::kModeInteger;
    for (UI::CUIKeyBinding& binding : m_bindings) {
        binding.m_frame.m_sprite.SetMaterial(Key("ui_frame_hollow_64_rstencil"));
        binding.m_cellWidth = 13.0f;
        fieldRows.push_back(&binding);
    }
    // One sprite holds the frames of all the data boxes, so this count has to follow the size of
    // m_boxes.
    m_boxFrames.m_frameCount = 3;
    m_boxFrames.m_sprite.SetMaterial(Key("ui_frame_hollow_64_rstencil"));
    m_boxFrames.Init();
    for (UI::CUIDataBox<2>& box : m_boxes) {
        box.m_frame = &m_boxFrames;
        m_boxList.m_rows.push_back(&box);
    }
    // One toggle picks from a list of texts. The other is numeric and counts from m_min, so the
    // index 8 set in SetStates stands for 4 + 8 = 12.
    m_listToggle.m_list = &m_windowStyles;
    m_numberToggle.m_numeric = 1;
    m_numberToggle.m_min = 4;
    m_numberToggle.m_max = 36;
    // The range has to be in place before SetStates gives this slider the value 90, which lies (90
    // - 50) / 75, or about 53 %, of the way along. The other two keep their default range.
    m_sliders[1].m_min = 50.0f;
    m_sliders[1].m_max = 125.0f;
    m_sliders[1].m_precision = 0;
    // Each row gets its size before its Init, and the rows are initialised before the list that
    // holds them.
    for (UI::CUIContainer* pList : {&m_list, &m_fieldList, &m_boxList}) {
        for (UI::CUIOption* pRow : pList->m_rows) {
            pRow->m_style.size = kRowSize;
            pRow->Init();
        }
        pList->Init();
    }

    m_buttonFrames.m_frameCount = 5;
    // The buttons stand outside the lists, so their frames use the plain material and not a
    // stencil-reading one.
    m_buttonFrames.m_sprite.SetMaterial(Key("ui_frame_64"));
    m_buttonFrames.Init();
    // All six buttons write their captions into this shared batch, so the captions appear only
    // when the batch itself is drawn.
    UI::CUIText* pBatch = &UI::CUIResources::Get().m_texts[1];
    for (size_t i = 0; i < 5; ++i) {
        UI::CUIButton& button = m_buttons[i];
        button.m_frame = &m_buttonFrames;
        button.m_text = pBatch;
        button.m_frameHAlign = UI::kAlignStart;
        button.m_frameVAlign = UI::kAlignEnd;
        // A step of 200 puts the frames at 20, 220, 420, 620 and 820.
        button.m_frameOffsetX = 20.0f + 200.0f * static_cast<float>(i);
        button.m_frameOffsetY = 40.0f;
        button.m_frameWidth = 18.0f;
        button.m_frameHeight = 3.5f;
        button.m_captionSize = kRowSize;
        button.Init();
    }
    // Only the button shown as latched gets this flag; its state is set later, in SetStates.
    m_buttons[3].m_latching = 1;
    // This button is given no frame, so it is placed by the caption's alignment and offsets
    // instead of the frame's.
    m_bareButton.m_text = pBatch;
    m_bareButton.m_captionHAlign = UI::kAlignStart;
    m_bareButton.m_captionVAlign = UI::kAlignEnd;
    m_bareButton.m_captionOffsetX = 1040.0f;
    m_bareButton.m_captionOffsetY = 60.0f;
    m_bareButton.m_captionSize = kRowSize;
    m_bareButton.Init();

    // The overlay is a single shared object, so the text colour set here holds for other users of
    // it too.
    UI::CUITooltipOverlay& tooltips = UI::CUITooltipOverlay::Get();
    tooltips.Init();
    // The game's tooltip text is white; on this page it is dark, so the picture can be read on the light tooltip
    // frame.
    tooltips.m_textStyle.r = 0.05f;
    tooltips.m_textStyle.g = 0.08f;
    tooltips.m_textStyle.b = 0.11f;
    SetTexts();
}

// Gives a list its fixed place and size, its margins and its materials. The inset serves as both
// the horizontal inset and the extra width, while the vertical values are the same for all lists.
void CWidgetGallery::SetUpList(UI::CUIContainer& list, float offsetX, float offsetY, float height, float inset)
{
    // Fitting is switched off because width and height are given by hand; the data boxes' list
    // needs its small fixed height to overflow.
    list.m_fitWidth = 0;
    list.m_fitHeight = 0;
    list.m_offsetX = offsetX;
    list.m_offsetY = offsetY;
    list.m_width = 60.0f;
    list.m_height = height;
    list.m_gap = 14.0f;
    list.m_contentInsetX = inset;
    list.m_contentInsetY = 10.0f;
    list.m_contentExtraX = inset;
    list.m_contentExtraY = 10.0f;
    list.m_frame.m_sprite.SetMaterial(Key("ui_frame_hollow_64"));
    list.SetFrameReadStencilMaterial(Key("ui_frame_hollow_64_rstencil"));
    list.SetFrameWriteStencilMaterial(Key("ui_frame_64_wstencil"));
    UI::CUIResources::Get().ApplyFont(UI::kTextDefault, list.m_text);
}

// Each caption names the state that SetStates gives to the same index, so the two have to be
// changed together.
void CWidgetGallery::SetTexts()
{
    Say(m_heading.m_localText, u"Labels, select texts, toggles and check boxes");
    Say(m_selects[0].m_localText, u"Select text: idle");
    Say(m_selects[1].m_localText, u"Select text: hovered");
    Say(m_selects[2].m_localText, u"Select text: pressed");
    Say(m_selects[3].m_localText, u"Select text: disabled");
    Say(m_listToggle.m_localText, u"Window style");
    Say(*m_windowStyles.GetText(0), u"Framed window");
    Say(*m_windowStyles.GetText(1), u"Borderless window");
    Say(m_numberToggle.m_localText, u"View distance");
    Say(m_checkboxes[0].m_localText, u"Check box: ticked");
    Say(m_checkboxes[1].m_localText, u"Check box: hovered");
    Say(m_checkboxes[2].m_localText, u"Check box: disabled");
    Say(m_sliders[0].m_caption, u"Slider: idle");
    Say(m_sliders[1].m_caption, u"Slider: knob pressed");
    Say(m_sliders[2].m_caption, u"Slider: disabled");
    Say(m_fields[0].m_caption, u"Text field: idle");
    Say(m_fields[1].m_caption, u"Text field: editing");
    Say(m_fields[2].m_caption, u"Password: selected");
    Say(m_fields[3].m_caption, u"Number: disabled");
    Say(m_bindings[0].m_caption, u"Key binding");
    Say(m_bindings[1].m_caption, u"Binding: capturing");
    Say(m_bindings[2].m_caption, u"Binding: disabled");
    for (UI::CUIButton& button : m_buttons) {
        Say(button.m_caption, u"Button");
    }
    Say(m_buttons[0].m_caption, u"Idle button");
    Say(m_buttons[1].m_caption, u"Hovered");
    Say(m_buttons[2].m_caption, u"Pressed");
    Say(m_buttons[3].m_caption, u"Latched");
    Say(m_buttons[4].m_caption, u"Disabled");
    Say(m_bareButton.m_caption, u"Caption button");
    m_tooltip.m_overrideText = u"A tooltip beside the pointer";
    const char16_t* names[3] = {u"Verdant Hollow", u"Iron Reach", u"Glass Shore"};
    const char16_t* seeds[3] = {u"Seed 1902", u"Seed 77", u"Seed 4096"};
    for (size_t i = 0; i < 3; ++i) {
        UI::CUIDataBox<2>& box = m_boxes[i];
        // The index follows the order in which Init added the boxes to their list.
        box.m_rowIndex = static_cast<int32_t>(i);
        box.m_lines[0].text = names[i];
        box.m_lines[0].style.size = kRowSize;
        box.m_lines[1].text = seeds[i];
        // The second line and the value are one unit smaller than the first line, 7 against 8.
        box.m_lines[1].style.size = kRowSize - 1.0f;
        box.m_values[0].text = i == 0 ? u"Data box: idle" : i == 1 ? u"Data box: hovered" : u"Data box: selected";
        box.m_values[0].size = kRowSize - 1.0f;
        box.m_values[0].colour = {0.6f, 0.85f, 1.0f, 1.0f};
    }
}

// The order matters: Reset starts the widgets over and would wipe states set earlier, so SetStates
// comes after it. The lists are laid out last, when texts, values and states are final.
void CWidgetGallery::PostInit()
{
    m_boxFrames.PostInit();
    m_buttonFrames.PostInit();
    UI::CUITooltipOverlay::Get().PostInit();
    for (UI::CUIContainer* pList : {&m_list, &m_fieldList, &m_boxList}) {
        pList->PostInit();
        pList->Reset();
    }
    for (UI::CUIButton& button : m_buttons) {
        button.Reset();
        button.Layout();
    }
    m_bareButton.Reset();
    m_bareButton.Layout();
    for (UI::CUIDataBox<2>& box : m_boxes) {
        box.Reset();
    }
    SetStates();
    m_list.Layout();
    m_fieldList.Layout();
    m_boxList.Layout();
}

// Simple widgets take one state for the whole, while sliders and key bindings are set part by
// part.
void CWidgetGallery::SetStates()
{
    m_selects[1].m_state = UI::kStateHovered;
    m_selects[2].m_state = UI::kStatePressed;
    m_selects[3].m_state = UI::kStateDisabled;
    m_listToggle.m_index = 1;
    m_numberToggle.m_index = 8;
    m_checkboxes[0].m_ticked = 1;
    m_checkboxes[1].m_state = UI::kStateHovered;
    m_checkboxes[2].m_ticked = 1;
    m_checkboxes[2].m_state = UI::kStateDisabled;
    m_sliders[0].SetValue(0.35f);
    m_sliders[1].SetValue(90.0f);
    // The knob is pressed while the slider's text is only hovered, so one slider shows two states
    // at once.
    m_sliders[1].SetPartState(UI::kStatePressed, UI::CUISlider::kPartKnob);
    m_sliders[1].SetPartState(UI::kStateHovered, UI::CUISlider::kPartText);
    m_sliders[2].SetValue(0.8f);
    m_sliders[2].SetPartState(UI::kStateDisabled, UI::CUISlider::kAllParts);
    m_fields[0].SetText(u"Orrivane");
    m_fields[1].SetText(u"Caret after this");
    m_fields[1].Focus();
    m_fields[2].SetText(u"hunter2");
    m_fields[2].Focus();
    m_fields[3].SetText(u"16555");
    m_fields[3].Disable();
    m_bindings[0].m_primaryBinding = {App::kDeviceKey, 32};
    m_bindings[0].m_secondaryBinding = {App::kDevicePad, 0};
    m_bindings[1].m_primaryBinding = {App::kDeviceMouse, 0};
    // A binding that is capturing has its secondary cell and its caption latched; the primary cell
    // keeps the state Reset left.
    m_bindings[1].SetPartState(UI::kStateLatched, UI::CUIKeyBinding::kPartSecondaryFrame);
    m_bindings[1].SetPartState(UI::kStateLatched, UI::CUIKeyBinding::kPartSecondaryText);
    m_bindings[1].SetPartState(UI::kStateLatched, UI::CUIKeyBinding::kPartCaption);
    m_bindings[2].m_primaryBinding = {App::kDeviceKey, 'Q'};
    m_bindings[2].SetPartState(UI::kStateDisabled, UI::CUIKeyBinding::kAllParts);
    m_boxes[1].m_state = UI::kStateHovered;
    // A data box has no separate state for being selected: the box captioned as selected uses the
    // pressed one.
    m_boxes[2].m_state = UI::kStatePressed;
    m_buttons[1].m_state = UI::kStateHovered;
    m_buttons[2].m_state = UI::kStatePressed;
    m_buttons[3].m_state = UI::kStateLatched;
    m_buttons[4].m_state = UI::kStateDisabled;
}

// The background goes first so that it lies behind the rest, and the tooltip is drawn after the
// widgets it may overlap.
void CWidgetGallery::Render()
{
    m_background.Render();
    m_list.Render();
    m_fieldList.Render();
    m_boxList.Render();
    // The data boxes' frames, clipped to their list the way their rows' text is.
    Graphics::CGraphicsAPI* pBackend = UI::Backend();
    // The push and pop must stay paired, or the buttons and the tooltip would be drawn with the
    // wrong stencil reference.
    pBackend->PushStencilRef();
    m_boxFrames.m_sprite.Draw(UI::kSpritePlain, true);
    pBackend->PopStencilRef();
    for (UI::CUIButton& button : m_buttons) {
        button.Render();
    }
    // Drawn once, after the loop, because the five buttons share this sprite.
    m_buttonFrames.m_sprite.Draw(UI::kSpritePlain, true);
    m_bareButton.Render();
    // The tooltip is handed to the overlay on each call, before the overlay renders, without
    // waiting for a pointer to hover.
    UI::CUITooltipOverlay::Get().Show(&m_tooltip);
    UI::CUITooltipOverlay::Get().Render();
}

// The lists are released before the frame sprite that the data boxes point to.
void CWidgetGallery::Release()
{
    m_list.Release();
    m_fieldList.Release();
    m_boxList.Release();
    m_boxFrames.Release();
    m_buttonFrames.Release();
    UI::CUITooltipOverlay::Get().Release();
}

}  // namespace UITest
