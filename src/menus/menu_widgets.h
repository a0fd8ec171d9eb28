#pragma once
// The set-ups that many menu pages share: the two shared text batches the menus draw into, the scrolling list that
// fills the screen between the title and the buttons, framed and caption-only buttons, labels, form fields and the
// version line. Main thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/hash_name.h"
#include "ui/text_style.h"

namespace UI {
class CUIButton;
class CUIContainer;
class CUILabel;
class CUIOption;
class CUISpriteFrame;
class CUIText;
class CUITextField;
}  // namespace UI

namespace App {

// The shared batches: the small one for most texts, the large one for titles.
UI::CUIText& SmallBatch();
UI::CUIText& LargeBatch();

// The materials of the menus' frames.
inline constexpr uint64_t kFrameMaterial = HashName(std::string_view("ui_frame_hollow_64"));
inline constexpr uint64_t kFrameReadStencilMaterial = HashName(std::string_view("ui_frame_hollow_64_rstencil"));
inline constexpr uint64_t kFrameWriteStencilMaterial = HashName(std::string_view("ui_frame_64_wstencil"));
inline constexpr uint64_t kHighlightMaterial = HashName(std::string_view("ui_frame_hollow_thick_64_rstencil"));

// A list fitted to the viewport with margins 50, 100, 50, 100 and the menus' frame materials, its own batch bound
// to the interface font; the content insets and extras are the same pair on both axes. Its Init still has to run.
void SetUpMenuList(UI::CUIContainer& list, float gap, float contentInset);

// The list of a page of selectable rows (worlds, servers): no gap or insets, the rows' shared frame with room for
// 32 rows and the highlight around the selected one, drawn with the read-stencil frame materials. PostInitRowList
// is its post-initialisation step, ReleaseRowList its release.
void SetUpRowList(UI::CUIContainer& list, UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight);
void PostInitRowList(UI::CUIContainer& list, UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight);
void ReleaseRowList(UI::CUIContainer& list, UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight);
// The rows' frames and, with a selection, the highlight, between their own stencil push and pop so that they are
// clipped to the list's frame like the rows' text.
void DrawRowFrames(UI::CUISpriteFrame& rowFrames, UI::CUISpriteFrame& highlight, bool selected);
// A list's post-initialisation step with the interface sounds handed to it.
void PostInitMenuList(UI::CUIContainer& list);
// A form's rows appended to its list in order, each initialised except the list's own separator, which may stand
// between groups more than once.
void AddFormRows(UI::CUIContainer& list, std::span<UI::CUIOption* const> rows);

// A label in the batch with the alignment, size and insets, white.
void SetUpLabel(UI::CUILabel& label, uint64_t key, UI::CUIText& batch, uint32_t hAlign, uint32_t vAlign, float size,
                float offsetX, float offsetY);

// A button drawn inside a nine-slice frame of the sprite, centred on the screen at the vertical offset (growing
// downward), caption size 8 in the small batch; resolved and laid out.
void SetUpFramedButton(UI::CUIButton& button, uint64_t key, UI::CUISpriteFrame& frames, float offsetY, float width,
                       float height);

// A caption-only button on the bottom edge, anchored left or right at the inset, 35 pixels up, caption size 8 in
// the small batch, its hovered caption a little larger (1.025); resolved and laid out.
void SetUpCaptionButton(UI::CUIButton& button, uint64_t key, uint32_t hAlign, float offsetX);

// Places caption buttons anchored bottom-right one after the other leftward: each one's inset is the previous
// one's inset, plus the previous one's laid-out width, plus the gap before it.
void PlaceLeftward(UI::CUIButton* const buttons[], const float gaps[], uint32_t count);

// Enabled (idle where it was disabled) or disabled.
void EnableButton(UI::CUIButton& button, bool enabled);

// A form field of the menus: caption, mode, character classes, length limit and default text, its frame drawn with
// the read-stencil frame and the write-stencil frame material.
void SetUpTextField(UI::CUITextField& field, uint64_t captionKey, int32_t mode, uint32_t classes, uint64_t maxLength,
                    const char16_t* pDefaultText = u"");

// A field's caption from another key (the form pages change captions with their mode).
void SetFieldCaption(UI::CUITextField& field, uint64_t key);

// The program's version, drawn with the style into the batch.
void DrawVersionText(const UI::TextStyle& style, UI::CUIText& batch);
// The version style of the pages that show it at the bottom right (insets 20 and 15) or the top right (50, 35).
UI::TextStyle VersionStyle(uint32_t vAlign, float offsetX, float offsetY);

}  // namespace App
