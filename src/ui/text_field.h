#pragma once
// The one-line text entry: an optional caption on the left and a framed edit area on the right with a blinking
// caret, mouse and keyboard selection, the clipboard, one level of undo, a filter of allowed characters, a length
// limit, a password mask, and integer or decimal modes that normalise the text when Enter commits it. In a
// container, Tab moves the editing to the next field of the focus ring.
//
// The text is UTF-16; a surrogate pair counts as two units of the length limit and is inserted, stepped over and
// erased whole, so the field never holds half a pair. Control characters and unpaired surrogates from the keyboard,
// the input method or the clipboard are never stored. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/option.h"
#include "ui/sprite.h"
#include "ui/sprite_frame.h"
#include "ui/ui_text.h"
#include "util/local_text.h"

namespace App {
class CPlatform;
class CInput;
class CFrameContext;
}  // namespace App

namespace UI {

class CUITextField : public CUIOption {
public:
    using CUIOption::Render;
    using Callback = std::function<void()>;

    enum Mode : int32_t { kModeText = 0, kModeInteger = 1, kModeDecimal = 2, kModePassword = 3 };
    enum Part : uint32_t { kPartCaption = 0, kPartFrame = 1, kPartText = 2, kAllParts = 4 };
    enum EditKind : int32_t { kEditNone = 0, kEditRedone = 1, kEditTyping = 2, kEditDeleting = 3 };
    // Character classes.
    static constexpr uint32_t kClassUpper = 1;
    static constexpr uint32_t kClassLower = 2;
    static constexpr uint32_t kClassDigit = 4;
    static constexpr uint32_t kClassSymbolA = 8;
    static constexpr uint32_t kClassSymbolB = 16;
    static constexpr uint32_t kClassSpaceControl = 32;

    CUITextField();
    ~CUITextField() override = default;

    void Init() override;
    void PostInit() override;
    void Release() override;
    void Reset() override;
    void Update() override;
    void Layout(const Rect* pClip) override;
    void Render(const Rect* pClip) override;
    bool IsCapturing() override { return m_partStates[kPartFrame] == kStateLatched; }
    bool IsEnabled() override { return m_partStates[kPartFrame] != kStateDisabled; }
    // Begins editing with the caret at the end (no sound).
    void Focus() override;
    // Ends editing (unless always editing) and asks the next row of the ring to take focus.
    void RequestFocus() override;

    // The text, the undo copy and the committed text become the given text; no callback runs.
    void SetText(std::u16string_view text);
    // One part or every part (kAllParts): to editing when always editing, else to idle with the selection cleared.
    bool BeginEdit(uint32_t part);
    void Disable();
    bool IsEditing() const { return m_partStates[kPartFrame] == kStateLatched; }

    bool FilterChar(char16_t c) const;
    // Integer and decimal modes rewrite the text in its plain form; false (text unchanged) when it is not a number.
    bool Normalise();
    static bool NormaliseNumber(std::u16string_view text, bool decimal, std::u16string& result);

    // The mask in password mode, the text otherwise: what is shown, measured, selected and copied.
    const std::u16string& Shown() const { return m_mode == kModePassword ? m_mask : m_textValue; }
    bool HasSelection() const { return m_selectionStart != m_selectionEnd; }
    // The caret blinks with a period of a second, shown for the first half, while editing.
    bool CaretShown() const;

    float m_caretWidthRatio = 0.9375f;
    float m_textInsetRatio = 0.46875f;
    uint8_t m_clickLatch = 0;
    uint8_t m_mouseSelecting = 0;
    uint8_t m_captionShown = 1;
    uint8_t m_alwaysEditing = 0;
    const Rect* m_clip = nullptr;
    int32_t m_partStates[3] = {kStateUnapplied, kStateUnapplied, kStateUnapplied};
    int32_t m_lastAppliedStates[3] = {kStateUnapplied, kStateUnapplied, kStateUnapplied};
    StateStyle m_stateStyles[5][3];
    int32_t m_mode = kModeText;
    uint32_t m_characterClasses = 63;
    uint64_t m_captionKey = 0;
    Util::CLocalText m_caption;
    uint8_t m_reservedFlag = 0;
    float m_frameWidth = 50.0f;
    float m_textMargin = 7.5f;
    Rect m_frameRect;
    Rect m_textRect;
    SpriteParams m_frameParams;
    TextStyle m_editStyle;
    CUISpriteFrame m_frame;
    uint64_t m_maxLength = 64;
    float m_scroll = 0.0f;
    int32_t m_lastEditKind = kEditNone;
    uint8_t m_undoSwapped = 0;
    Colour m_caretColour{0.5f, 0.5f, 0.5f, 1.0f};
    Colour m_selectionColour{0.5f, 0.5f, 0.5f, 0.5f};
    CUIText m_editText;
    std::u16string m_textValue;
    std::u16string m_mask;
    std::u16string m_undo;
    std::u16string m_defaultText;
    std::u16string m_committedText;
    uint64_t m_caret = 0;
    int64_t m_lastCaret = -1;
    float m_lineUnits = 0.1f;
    float m_caretOffset = 0.0f;
    float m_scrollMargin = 30.0f;
    float m_blinkTime = 0.0f;
    float m_dragScrollTimer = 0.0f;
    float m_keyRepeatTimer = 0.0f;
    CUISprite m_caretSprite;
    CUISprite m_selectionSprite;
    uint64_t m_selectionStart = 0;
    uint64_t m_selectionEnd = 0;
    float m_selectionStartX = 0.0f;
    float m_selectionEndX = 0.0f;
    Callback m_commitCallback;
    App::CPlatform* m_platform = nullptr;
    App::CInput* m_input = nullptr;
    App::CFrameContext* m_frameContext = nullptr;

private:
    // Editing.
    void HandleKeys();
    void HandleChars();
    // Moves the caret one character in the direction with the platform's key repeat; true when it moved.
    bool RepeatKey(uint8_t key, int direction);
    void Paste();
    void Copy() const;
    void SelectAll();
    void DeleteSelection();
    void ClearSelection();
    // Inserts at the caret while the length stays within the limit; answers the units inserted.
    size_t InsertAtCaret(std::u16string_view units);
    void Erase(uint64_t from, uint64_t to);
    void SetTextValue(std::u16string text);
    void RebuildMask();
    // Takes an undo copy when the last edit was of another kind.
    void BeginEditKind(int32_t kind);

    // Caret placement.
    void CaretFromPointer(Point2 pointer);
    void UpdateCaret(bool forced);
    float WidthOf(uint64_t count);
    float CaretX(uint64_t index);
    float Advance(char16_t unit) const;
    uint64_t NextStop(uint64_t index) const;
    uint64_t PreviousStop(uint64_t index) const;
    void CaretToEnd();

    void SetPart(uint32_t part, int32_t state);
    void ApplyPartStyles();
    float FrameDelta() const;
};

}  // namespace UI
