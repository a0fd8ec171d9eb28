/*
 * Holds the set-up, drawing and release steps that menu pages share for lists, rows, labels,
 * buttons, text fields and the version text. A row list goes through SetUpRowList, AddFormRows and
 * PostInitRowList, is drawn with the help of DrawRowFrames and ends in ReleaseRowList. The helpers
 * keep no state: they write into widgets the caller owns, and those widgets point at each other
 * and at the text batches in CUIResources.
 */
#include "menus/menu_widgets.h"

#include "core/version.h"
#include "graphics/graphics_api.h"
#include "menus/menu_sounds.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/sprite_frame.h"
#include "ui/text_field.h"
#include "ui/ui_input.h"
#include "ui/ui_resources.h"
#include "ui/ui_text.h"

namespace App {

namespace {

constexpr uint32_t kSmallBatch = 0;
constexpr uint32_t kLargeBatch = 5;
constexpr float kCaptionSize = 8.0f;
constexpr float kBottomInset = 35.0f;
constexpr float kHoveredCaptionScale = 1.025f;
constexpr int32_t kRowFrames = 32;

}  // namespace

// Returns the shared batch itself, not a copy, so text from every user of it ends up in the same
// place and each must apply its own style before adding a string.
UI::CUIText& SmallBatch()
{
    return UI::CUIResources::Get().m_texts[kSmallBatch];
}

UI::CUIText& LargeBatch()
{
    return UI::CUIResources::Get().m_texts[kLargeBatch];
}

// Only fills in fields; the caller still has to run list.Init(), as SetUpRowList does. The one
// contentInset value serves as both inset and extra on both axes.
void SetUpMenuList(UI::CUIContainer& list, float gap, float contentInset)
{
    list.m_gap = gap;
    list.m_hAlign = UI::kAlignCentre;
    list.m_vAlign = UI::kAlignCentre;
    list.m_fitWidth = 1;
    list.m_fitHeight = 1;
    list.m_margins[0] = 50.0f;
    list.m_margins[1] = 100.0f;
    list.m_margins[2] = 50.0f;
    list.m_margins[3] = 100.0f;
    list.m_contentInsetX = contentInset;
    list.m_contentInsetY = contentInset;
    list.m_contentExtraX = contentInset;
    list.m_contentExtraY = contentInset;
    list.m_frame.m_sprite.SetMaterial(kFrameMaterial);
    list.SetFrameReadStencilMaterial(kFrameReadStencilMaterial);
    list.SetFrameWriteStencilMaterial(kFrameWriteStencilMaterial);
    UI::CUIResources::Get().ApplyFont(UI::kTextDefault, list.m_text);
}

// Counts and materials are set before each Init, and the list is initialised last, with its
// highlight already attached. The list stores the highlight's address, so the highlight must stay
// alive and in place as long as the list uses it.
void SetUpRowList(UI::CUIContainer& list, UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight)
{
    rowFrames.m_frameCount = kRowFrames;
    rowFrames.m_sprite.SetMaterial(kFrameReadStencilMaterial);
    rowFrames.Init();
    highlight.m_frameCount = 1;
    highlight.m_sprite.SetMaterial(kHighlightMaterial);
    highlight.Init();
    SetUpMenuList(list, 0.0f, 0.0f);
    list.m_highlight = &highlight;
    list.Init();
}

void PostInitMenuList(UI::CUIContainer& list)
{
    // The sources are read once at this point, so the list keeps whatever the audio engine holds
    // now and does not follow a later change there.
    list.m_selectSound = SelectSource();
    list.m_backSound = BackSource();
    list.PostInit();
}

void PostInitRowList(UI::CUIContainer& list, UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight)
{
    rowFrames.PostInit();
    highlight.PostInit();
    PostInitMenuList(list);
}

// Appends without clearing, so a second call adds the rows again. Only pointers are stored: the
// row objects must outlive the list's use of them.
void AddFormRows(UI::CUIContainer& list, std::span<UI::CUIOption* const> rows)
{
    for (UI::CUIOption* pRow : rows) {
        list.m_rows.push_back(pRow);
        // The separator is a member of the list itself, not a row of the page, so it is appended
        // but not initialised here.
        if (pRow != &list.m_separator) {
            pRow->Init();
        }
    }
}

void ReleaseRowList(UI::CUIContainer& list, UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight)
{
    // The list goes first because it still points at the highlight.
    list.Release();
    rowFrames.Release();
    highlight.Release();
}

void DrawRowFrames(UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight, bool selected)
{
    Graphics::CGraphicsAPI* pBackend = UI::Backend();
    if (pBackend != nullptr) {
        // Push and pop hang on the same unchanged pointer, so they stay balanced with or without a
        // backend. Both draws belong between them to share one stencil reference, and the
        // highlight follows the row frames.
        pBackend->PushStencilRef();
    }
    rowFrames.m_sprite.Draw(UI::kSpritePlain, true);
    if (selected) {
        highlight.m_sprite.Draw(UI::kSpritePlain, true);
    }
    if (pBackend != nullptr) {
        pBackend->PopStencilRef();
    }
}

void SetUpLabel(UI::CUILabel& label, uint64_t key, UI::CUIText& batch, uint32_t hAlign, uint32_t vAlign, float size,
                float offsetX, float offsetY)
{
    label.m_textKey = key;
    label.m_text = &batch;
    // Starting from a fresh style drops anything set on the label earlier, so a label can be set
    // up again without leftovers.
    label.m_style = UI::TextStyle{};
    label.m_style.hAlign = hAlign;
    label.m_style.vAlign = vAlign;
    label.m_style.size = size;
    label.m_style.offsetX = offsetX;
    label.m_style.offsetY = offsetY;
    label.Init();
}

// The frame set is held by pointer and can serve several buttons; it must outlive them. Layout
// comes last, once the key, batch and sizes are in place.
void SetUpFramedButton(UI::CUIButton& button, uint64_t key, UI::CUISpriteFrame& frames, float offsetY, float width,
                       float height)
{
    button.m_captionKey = key;
    button.m_text = &SmallBatch();
    button.m_frame = &frames;
    button.m_frameHAlign = UI::kAlignCentre;
    button.m_frameVAlign = UI::kAlignCentre;
    button.m_frameOffsetY = offsetY;
    button.m_frameWidth = width;
    button.m_frameHeight = height;
    button.m_captionSize = kCaptionSize;
    button.Init();
    button.Layout();
}

void SetUpCaptionButton(UI::CUIButton& button, uint64_t key, uint32_t hAlign, float offsetX)
{
    button.m_captionKey = key;
    button.m_text = &SmallBatch();
    // Without a frame the button is just its caption, so frame and caption get the same alignment.
    // The closing Layout matters to PlaceLeftward, which reads the resulting bounds.
    button.m_frame = nullptr;
    button.m_frameHAlign = hAlign;
    button.m_frameVAlign = UI::kAlignEnd;
    button.m_captionHAlign = hAlign;
    button.m_captionVAlign = UI::kAlignEnd;
    button.m_captionOffsetX = offsetX;
    button.m_captionOffsetY = kBottomInset;
    button.m_captionSize = kCaptionSize;
    button.m_stateStyles[UI::kStateHovered].caption.scale = kHoveredCaptionScale;
    button.Init();
    button.Layout();
}

// Chains caption buttons from the first one, which must already be laid out and is not moved. An
// offset of 50, a width of 120 and a gap of 30 put the next button at 200. gaps[0] is not read,
// and a count of 0 or 1 does nothing.
void PlaceLeftward(UI::CUIButton* const buttons[], const float gaps[], uint32_t count)
{
    for (uint32_t i = 1; i < count; ++i) {
        const UI::CUIButton& previous = *buttons[i - 1];
        UI::CUIButton& button = *buttons[i];
        button.m_captionOffsetX = previous.m_captionOffsetX + previous.m_bounds.w + gaps[i];
        // Layout has to run inside the loop, as the next button is placed from this one's bounds.
        button.Layout();
    }
}

void EnableButton(UI::CUIButton& button, bool enabled)
{
    if (!enabled) {
        // Enabling touches only a disabled button. One that is hovered or in another live state
        // keeps it, so this can be called every frame.
        button.m_state = UI::kStateDisabled;
    } else if (button.m_state == UI::kStateDisabled) {
        button.m_state = UI::kStateIdle;
    }
}

// Fills in fields without calling Init, so the caller has to initialise the field afterwards.
void SetUpTextField(UI::CUITextField& field, uint64_t captionKey, int32_t mode, uint32_t classes, uint64_t maxLength,
                    const char16_t* pDefaultText)
{
    field.m_captionKey = captionKey;
    field.m_mode = mode;
    field.m_characterClasses = classes;
    field.m_maxLength = maxLength;
    field.m_defaultText = pDefaultText;
    field.m_frame.m_sprite.SetMaterial(kFrameReadStencilMaterial);
    field.m_frame.SetWriteStencilMaterial(kFrameWriteStencilMaterial);
}

void SetFieldCaption(UI::CUITextField& field, uint64_t key)
{
    field.m_captionKey = key;
    // The caption text has its own key, so changing m_captionKey alone would leave it on the old
    // one.
    field.m_caption.SetKey(key);
}

UI::TextStyle VersionStyle(uint32_t vAlign, float offsetX, float offsetY)
{
    UI::TextStyle style;
    style.hAlign = UI::kAlignEnd;
    style.vAlign = vAlign;
    style.size = 6.5f;
    style.offsetX = offsetX;
    style.offsetY = offsetY;
    return style;
}

void DrawVersionText(const UI::TextStyle& style, UI::CUIText& batch)
{
    batch.ApplyStyle(style).AddString(VersionToString(kProgramVersion));
}

}  // namespace App
