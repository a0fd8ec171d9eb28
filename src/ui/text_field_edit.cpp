// The editing half of the text field: keys, typed characters, the clipboard, undo, the filter, normalisation and
// the caret's place.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/frame_context.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "ui/text_field.h"

namespace UI {

namespace {

constexpr uint8_t kKeyShift = 16;
constexpr uint8_t kKeyCtrl = 17;
constexpr uint8_t kKeyLeft = 37;
constexpr uint8_t kKeyRight = 39;
constexpr uint8_t kKeyDelete = 46;
constexpr uint8_t kKeyA = 65;
constexpr uint8_t kKeyC = 67;
constexpr uint8_t kKeyV = 86;
constexpr uint8_t kKeyX = 88;
constexpr uint8_t kKeyZ = 90;
// These two are characters compared with the typed text, while the numbers above are keys asked of
// the input device.
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;

// A character above U+FFFF takes a high unit followed by a low one: U+1F600 is D83D DE00.
bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// C0 controls, DEL and the C1 controls: never part of a field's text.
bool IsControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

// The next character of a unit sequence: one unit, or a whole surrogate pair. An unpaired surrogate is a
// character of length 1 that the caller refuses.
size_t CharacterLength(std::u16string_view units, size_t at)
{
    if (at + 1 < units.size() && IsHighSurrogate(units[at]) && IsLowSurrogate(units[at + 1])) {
        return 2;
    }
    return 1;
}

bool IsUnpairedSurrogate(std::u16string_view character)
{
    return character.size() == 1 && (IsHighSurrogate(character[0]) || IsLowSurrogate(character[0]));
}

}  // namespace

// A character must pass both the class flags and the mode. Units above 0x7E belong to no class, so
// for them only the mode decides; HandleChars judges a surrogate pair by its first unit.
bool CUITextField::FilterChar(char16_t c) const
{
    const uint32_t classes = m_characterClasses;
    if (c <= 0x20 && (classes & kClassSpaceControl) == 0) {
        return false;
    }
    if ((IsUpper(c) && (classes & kClassUpper) == 0) || (IsLower(c) && (classes & kClassLower) == 0) ||
        (IsDigit(c) && (classes & kClassDigit) == 0)) {
        return false;
    }
    const bool symbol = c >= 0x21 && c <= 0x7E && !IsUpper(c) && !IsLower(c) && !IsDigit(c);
    if (symbol) {
        const bool either = (classes & (kClassSymbolA | kClassSymbolB)) != 0;
        const bool both = (classes & kClassSymbolA) != 0 && (classes & kClassSymbolB) != 0;
        // The underscore needs either symbol class, every other ASCII symbol needs both.
        if (c == u'_' ? !either : !both) {
            return false;
        }
    }
    switch (m_mode) {
    case kModeText: return c >= 0x20;
    case kModeInteger: return IsDigit(c) || c == u'+' || c == u'-';
    case kModeDecimal: return IsDigit(c) || c == u'+' || c == u'-' || c == u'.';
    // Unlike text mode, password mode refuses the space even when its class is allowed.
    case kModePassword: return c > 0x20;
    default: return true;
    }
}

// Rewrites the number character by character and never converts it to a value, so long input
// cannot overflow. Leading zeros and a plus go, a minus stays: "-007" becomes "-7" and, in decimal
// mode, "+3.500" becomes "3.5". The result is left untouched when the answer is false.
bool CUITextField::NormaliseNumber(std::u16string_view text, bool decimal, std::u16string& result)
{
    std::u16string kept;
    bool significant = false;
    bool signSeen = false;
    bool pointSeen = false;
    for (char16_t c : text) {
        if (!significant) {
            if (c == u'+' || c == u'-') {
                if (signSeen) {
                    return false;
                }
                signSeen = true;
                if (c == u'-') {
                    kept.push_back(c);
                }
            } else if (c == u'0') {
                continue;
            } else if (c >= u'1' && c <= u'9') {
                significant = true;
                kept.push_back(c);
            } else if (decimal && c == u'.') {
                significant = true;
                pointSeen = true;
                // A point before any significant digit gets its zero back: "-.5" becomes "-0.5".
                kept += u"0.";
            } else {
                return false;
            }
        } else if (IsDigit(c)) {
            kept.push_back(c);
        } else if (decimal && c == u'.' && !pointSeen) {
            pointSeen = true;
            kept.push_back(c);
        } else {
            return false;
        }
    }
    // Empty text, a lone sign and plain zeros succeed with an empty result, which HandleChars then
    // replaces with the default text.
    if (!significant) {
        result.clear();
        return true;
    }
    if (decimal) {
        if (!pointSeen) {
            kept += u".0";
        } else if (kept.back() == u'.') {
            kept.push_back(u'0');
        } else {
            // Trailing zeros go, but one stays after the point: "12.500" becomes "12.5" and
            // "12.000" becomes "12.0".
            while (kept.size() >= 2 && kept.back() == u'0' && kept[kept.size() - 2] != u'.') {
                kept.pop_back();
            }
        }
    }
    result = std::move(kept);
    return true;
}

bool CUITextField::Normalise()
{
    if (m_mode != kModeInteger && m_mode != kModeDecimal) {
        return true;
    }
    std::u16string result;
    if (!NormaliseNumber(m_textValue, m_mode == kModeDecimal, result)) {
        return false;
    }
    SetTextValue(std::move(result));
    return true;
}

void CUITextField::RebuildMask()
{
    if (m_mode == kModePassword) {
        // One star per UTF-16 unit, so an index means the same place in the mask and in the text.
        m_mask.assign(m_textValue.size(), u'*');
    } else {
        m_mask.clear();
    }
}

// Edits go through here rather than assigning m_textValue, so that the mask is rebuilt and the
// indexes are clamped. Clamping is all it does for the caret: an edit before the caret must move
// it itself.
void CUITextField::SetTextValue(std::u16string text)
{
    m_textValue = std::move(text);
    RebuildMask();
    // The caret and the selection always index the shown text.
    const uint64_t length = Shown().size();
    m_caret = std::min(m_caret, length);
    m_selectionStart = std::min(m_selectionStart, length);
    m_selectionEnd = std::min(m_selectionEnd, length);
}

// Callers put the caret in its final place first. Equal x positions are what stops Render from
// drawing a highlight.
void CUITextField::ClearSelection()
{
    m_selectionStart = m_caret;
    m_selectionEnd = m_caret;
    m_selectionStartX = 0.0f;
    m_selectionEndX = 0.0f;
}

// Has to run before the text changes, as it saves the text as it stands. A run of one kind shares
// one copy: typing "abc" into an empty field saves the empty text once, and a following delete
// saves "abc".
void CUITextField::BeginEditKind(int32_t kind)
{
    if (m_lastEditKind != kind) {
        m_lastEditKind = kind;
        m_undo = m_textValue;
        if (kind == kEditTyping) {
            m_undoSwapped = 0;
        }
    }
}

void CUITextField::Erase(uint64_t from, uint64_t to)
{
    // An empty or reversed range leaves the text alone. Otherwise from must lie within the text,
    // and both ends on character borders, so that no pair is split.
    if (to <= from) {
        return;
    }
    std::u16string text = m_textValue;
    text.erase(from, to - from);
    SetTextValue(std::move(text));
}

void CUITextField::DeleteSelection()
{
    const uint64_t low = std::min(m_selectionStart, m_selectionEnd);
    const uint64_t high = std::max(m_selectionStart, m_selectionEnd);
    // Both ends were read beforehand, so the caret can move to the low one, where the remaining
    // text closes up.
    m_caret = low;
    Erase(low, high);
    ClearSelection();
}

size_t CUITextField::InsertAtCaret(std::u16string_view units)
{
    std::u16string text = m_textValue;
    size_t inserted = 0;
    uint64_t caret = m_caret;
    for (size_t at = 0; at < units.size();) {
        const size_t length = CharacterLength(units, at);
        const std::u16string_view character = units.substr(at, length);
        at += length;
        if (IsUnpairedSurrogate(character) || (length == 1 && IsControl(character[0]))) {
            continue;
        }
        // Stops at the first character that does not fit, so what goes in is never a mix with
        // gaps. With limit 5 and text "abcd", inserting "x", a newline and "y" adds x, skips the
        // newline and stops at y, answering 1.
        if (text.size() + length > m_maxLength) {
            break;
        }
        text.insert(caret, character);
        caret += length;
        inserted += length;
    }
    m_caret = caret;
    SetTextValue(std::move(text));
    return inserted;
}

void CUITextField::SelectAll()
{
    m_selectionStart = 0;
    m_selectionEnd = Shown().size();
    m_caret = m_selectionEnd;
    // The same inset that CaretX adds, so a full selection lines up with one made by dragging.
    m_selectionStartX = m_lineUnits * m_textInsetRatio;
    m_selectionEndX = m_selectionStartX + WidthOf(Shown().size());
}

void CUITextField::Copy() const
{
    if (m_platform == nullptr || !HasSelection()) {
        return;
    }
    const uint64_t low = std::min(m_selectionStart, m_selectionEnd);
    const uint64_t high = std::max(m_selectionStart, m_selectionEnd);
    m_platform->SetClipboardText(std::u16string_view(Shown()).substr(low, high - low));
}

void CUITextField::Paste()
{
    if (HasSelection()) {
        // The copy for undo comes before the deletion, so a paste that starts a new typing run can
        // be undone together with the text it replaced.
        BeginEditKind(kEditTyping);
        DeleteSelection();
    } else if (m_textValue.size() >= m_maxLength) {
        // A full field with nothing selected returns before the undo copy is replaced.
        return;
    } else {
        BeginEditKind(kEditTyping);
    }
    if (m_platform == nullptr) {
        return;
    }
    const std::optional<std::u16string> clipboard = m_platform->GetClipboardText();
    if (clipboard.has_value()) {
        InsertAtCaret(*clipboard);
    }
}

uint64_t CUITextField::NextStop(uint64_t index) const
{
    // Steps through the real text even in password mode, because the mask holds no surrogates and
    // would allow a stop inside a pair.
    const std::u16string_view text = m_textValue;
    if (index >= text.size()) {
        return text.size();
    }
    return index + CharacterLength(text, index);
}

uint64_t CUITextField::PreviousStop(uint64_t index) const
{
    const std::u16string_view text = m_textValue;
    if (index == 0) {
        return 0;
    }
    // From index 2 in D83D DE00 this steps back to 0, past the whole character.
    if (index >= 2 && IsLowSurrogate(text[index - 1]) && IsHighSurrogate(text[index - 2])) {
        return index - 2;
    }
    return index - 1;
}

bool CUITextField::RepeatKey(uint8_t key, int direction)
{
    if (m_input == nullptr || !m_input->KeyDown(key)) {
        return false;
    }
    int moves = 0;
    if (m_input->KeyPressed(key)) {
        moves = 1;
        m_keyRepeatTimer = 0.0f;
    } else {
        const float delay = m_input->GetRepeatDelay();
        const float interval = m_input->GetRepeatInterval();
        m_keyRepeatTimer += FrameDelta();
        // With delay 0.5 and interval 0.1, the first repeat comes at 0.5 and drops the timer to
        // 0.4, so the next follows 0.1 later. A long frame yields several moves, and the interval
        // test prevents an endless loop at zero.
        while (m_keyRepeatTimer >= delay && interval > 0.0f) {
            ++moves;
            m_keyRepeatTimer -= interval;
        }
    }
    for (int i = 0; i < moves; ++i) {
        m_caret = direction > 0 ? NextStop(m_caret) : PreviousStop(m_caret);
    }
    // True means the key fired, even if the caret was already at the end of the text and stayed
    // there.
    return moves > 0;
}

void CUITextField::HandleKeys()
{
    if (m_input == nullptr) {
        return;
    }
    const bool shift = m_input->KeyDown(kKeyShift);
    const bool ctrl = m_input->KeyDown(kKeyCtrl);
    // Pressing Shift fixes the selection's start at the caret before the arrows below can move it.
    if (m_input->KeyPressed(kKeyShift) && !HasSelection()) {
        m_selectionStart = m_caret;
        m_selectionEnd = m_caret;
        m_selectionStartX = CaretX(m_caret);
        m_selectionEndX = m_selectionStartX;
    }
    bool arrowMoved = false;
    for (const auto& [key, direction] : {std::pair<uint8_t, int>{kKeyRight, 1}, {kKeyLeft, -1}}) {
        if (!RepeatKey(key, direction)) {
            continue;
        }
        arrowMoved = true;
        m_blinkTime = 0.0f;
        // Without Shift the step is replaced by a jump to the selection's edge: with 2 to 5
        // selected, Right goes to 5 and Left to 2.
        if (!shift && HasSelection()) {
            m_caret = direction > 0 ? std::max(m_selectionStart, m_selectionEnd)
                                    : std::min(m_selectionStart, m_selectionEnd);
            ClearSelection();
        }
    }

    const std::u16string before = m_textValue;
    HandleChars();
    if (m_input->KeyPressed(kKeyDelete)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (m_caret < m_textValue.size()) {
            BeginEditKind(kEditDeleting);
            Erase(m_caret, NextStop(m_caret));
        }
    } else if (ctrl) {
        if (m_input->KeyPressed(kKeyA)) {
            SelectAll();
        } else if (m_input->KeyPressed(kKeyC)) {
            Copy();
        } else if (m_input->KeyPressed(kKeyV)) {
            Paste();
        } else if (m_input->KeyPressed(kKeyX)) {
            Copy();
            BeginEditKind(kEditDeleting);
            DeleteSelection();
        } else if (m_input->KeyPressed(kKeyZ)) {
            // Text and undo copy change places, so a second Ctrl+Z brings the undone text back.
            std::u16string previous = m_undo;
            m_undo = m_textValue;
            SetTextValue(std::move(previous));
            ClearSelection();
            const bool wasSwapped = m_undoSwapped != 0;
            // The two branches alternate between kEditNone and kEditRedone. Neither equals typing
            // or deleting, so the next edit takes a fresh undo copy.
            if (!wasSwapped && m_lastEditKind != kEditNone) {
                m_lastEditKind = kEditNone;
                m_undoSwapped = 1;
            } else if (wasSwapped && m_lastEditKind != kEditRedone) {
                m_lastEditKind = kEditRedone;
                m_undoSwapped = 0;
            }
        }
    }
    UpdateCaret(false);
    // The selection follows Shift and an arrow only if no edit happened in this frame; after an
    // edit, the old start may no longer fit the text.
    if (shift && arrowMoved && m_textValue == before) {
        m_selectionEnd = m_caret;
        m_selectionEndX = CaretX(m_caret);
    }
}

void CUITextField::HandleChars()
{
    if (m_input == nullptr) {
        return;
    }
    const std::u16string_view typed(m_input->Typed(), m_input->TypedCount());
    // Editing is tested for each character: Enter normally ends it, and whatever was typed after
    // Enter in the same frame is dropped.
    for (size_t at = 0; at < typed.size() && IsEditing();) {
        const size_t length = CharacterLength(typed, at);
        const std::u16string_view character = typed.substr(at, length);
        at += length;
        const char16_t c = character[0];
        if (c == kBackspace) {
            if (HasSelection()) {
                DeleteSelection();
            } else if (m_caret > 0) {
                BeginEditKind(kEditDeleting);
                const uint64_t start = PreviousStop(m_caret);
                const uint64_t end = m_caret;
                // Moved before erasing, since the clamp would not do it: in "abc" with the caret
                // at 2, erasing b leaves "ac", and the caret belongs at 1, not after c.
                m_caret = start;
                Erase(start, end);
            }
            continue;
        }
        if (c == kEnter) {
            // Text that is no number falls back to the last committed text; the callback below
            // still runs.
            if (!Normalise()) {
                SetTextValue(m_committedText);
            } else {
                if (m_textValue.empty() && !m_defaultText.empty()) {
                    SetTextValue(m_defaultText);
                }
                m_committedText = m_textValue;
            }
            CaretToEnd();
            if (m_commitCallback) {
                // Runs while the text is already final but before BeginEdit changes the part
                // states.
                m_commitCallback();
            }
            BeginEdit(kAllParts);
            continue;
        }
        if (c < 0x20 || IsControl(c) || IsUnpairedSurrogate(character) || !FilterChar(c)) {
            continue;
        }
        if (m_textValue.size() + length > m_maxLength) {
            continue;
        }
        if (HasSelection()) {
            DeleteSelection();
        }
        BeginEditKind(kEditTyping);
        InsertAtCaret(character);
    }
}

float CUITextField::Advance(char16_t unit) const
{
    if (m_editText.m_font == nullptr) {
        return 0.0f;
    }
    const GlyphRecord& glyph = *m_editText.m_font->GetGlyph(unit);
    // A glyph the font lacks is skipped when drawn, so it takes no room here either.
    if (IsMissing(glyph)) {
        return 0.0f;
    }
    return static_cast<float>(glyph.advance) * m_editText.m_glyphScale * m_editText.m_style.scale;
}

float CUITextField::WidthOf(uint64_t count)
{
    const std::u16string& shown = Shown();
    // Measures with the style Render draws with, so caret and glyphs agree; this is why the method
    // is not const. A count past the end measures the whole text.
    m_editText.ApplyStyle(m_editStyle);
    return m_editText.MeasureString(std::u16string_view(shown).substr(0, std::min<uint64_t>(count, shown.size())))
        .width;
}

float CUITextField::CaretX(uint64_t index)
{
    // A position before scrolling; Render adds m_scroll. With 5 line units and ratio 0.46875 the
    // inset is 2.34375.
    return m_lineUnits * m_textInsetRatio + WidthOf(index);
}

void CUITextField::CaretFromPointer(Point2 pointer)
{
    const std::u16string& shown = Shown();
    const float interval = m_input != nullptr ? m_input->GetRepeatInterval() : 0.0f;
    const float d = pointer.x - m_textRect.x;
    auto areaX = [this](uint64_t index) { return m_scroll + WidthOf(index); };
    // The pointer is left of the area and the character before the caret is at least partly hidden
    // there: the caret then steps once per repeat interval instead of jumping, and UpdateCaret
    // scrolls after it. The test for index 0 must precede the lookup of the character before the
    // caret.
    if (d < 0.0f && m_caret != 0 && areaX(m_caret) - Advance(shown[m_caret - 1]) < 0.0f) {
        m_dragScrollTimer += FrameDelta();
        while (m_caret != 0 && interval > 0.0f && m_dragScrollTimer >= interval) {
            m_caret = PreviousStop(m_caret);
            m_dragScrollTimer -= interval;
        }
        return;
    }
    if (d > m_textRect.w && m_caret < shown.size() && areaX(m_caret) + Advance(shown[m_caret]) > m_textRect.w) {
        m_dragScrollTimer += FrameDelta();
        while (m_caret < shown.size() && interval > 0.0f && m_dragScrollTimer >= interval) {
            m_caret = NextStop(m_caret);
            m_dragScrollTimer -= interval;
        }
        return;
    }
    // Back inside the area, the next drag past an edge starts its timing from zero.
    m_dragScrollTimer = 0.0f;
    // Walk toward the pointer while each step brings the caret strictly closer; a tie keeps the caret where it is.
    float distance = std::fabs(areaX(m_caret) - d);
    // With stops at 0, 10 and 20, the caret at 20 and the pointer at 14, the distance falls from 6
    // to 4 at stop 10; stop 0 would be 14 away, so the walk ends. The second loop covers a pointer
    // to the right.
    while (m_caret > 0) {
        const uint64_t left = PreviousStop(m_caret);
        const float leftDistance = std::fabs(areaX(left) - d);
        if (leftDistance >= distance) {
            break;
        }
        m_caret = left;
        distance = leftDistance;
    }
    while (m_caret < shown.size()) {
        const uint64_t right = NextStop(m_caret);
        const float rightDistance = std::fabs(areaX(right) - d);
        if (rightDistance >= distance) {
            break;
        }
        m_caret = right;
        distance = rightDistance;
    }
}

void CUITextField::UpdateCaret(bool forced)
{
    // Only the index is compared, so a caller that changed widths or styles has to force the
    // update.
    if (!forced && static_cast<int64_t>(m_caret) == m_lastCaret) {
        return;
    }
    const float c = m_lineUnits * 5.0f - m_caretWidthRatio * 0.5f * m_lineUnits;
    const float w = WidthOf(m_caret);
    // While dragging there is no extra margin; otherwise the scroll leaves some text visible
    // beyond the caret.
    const float margin = m_mouseSelecting != 0 ? 0.0f : m_scrollMargin;
    const float m = m_scroll + w - c;
    const float limit = m_textRect.w - m_caretWidthRatio * m_lineUnits - c;
    // Before the field is first drawn its text area has no width: the scroll waits for the real one (the draw
    // measures again once it knows it) instead of pushing the text out of view.
    if (m_textRect.w > 0.0f) {
        if (m < -c) {
            // Here the caret lies left of the area. With scroll -100, width 60 and margin 30, m +
            // c is -40 and the new scroll is -30, which puts the caret 30 inside. The minimum with
            // zero stops the text from leaving a gap at its start.
            m_scroll = std::min(0.0f, m_scroll - (m + c) + margin);
        } else if (m > limit) {
            // Past the right edge: for 5 line units, area width 300, scroll 0 and text width 400,
            // m exceeds the limit by 104.6875, so the scroll becomes -134.6875 with a margin of
            // 30.
            m_scroll = m_scroll - (m - limit) - margin;
        }
    }
    // Computed last, because it needs the scroll as just corrected.
    m_caretOffset = w - c + m_scroll;
    m_lastCaret = static_cast<int64_t>(m_caret);
}

}  // namespace UI
