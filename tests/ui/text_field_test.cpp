/*
 * Drives the text field as a user would, through keys, typed UTF-16 units, the pointer and the
 * clipboard, one simulated frame at a time. A test sets the mode and limits first, then calls
 * Start, which initialises, lays out, fills and focuses the field; Typed and Chord queue input and
 * run a frame, in which Update reads it and Render follows. Focus, caret, selection and scroll
 * carry over from frame to frame, so the order of steps within a test matters. Number
 * normalisation is checked on its own, without a field or a frame.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ui/select_text.h"
#include "ui/text_field.h"
#include "ui/ui_resources.h"
#include "ui_test_env.h"

namespace {

// Key codes follow the Windows virtual-key numbering, in which a letter's code is its upper-case
// ASCII value. That is why chords can pass 'A' or 'V' directly.
constexpr uint8_t kTab = 9;
constexpr uint8_t kShift = 16;
constexpr uint8_t kCtrl = 17;
constexpr uint8_t kLeft = 37;
constexpr uint8_t kRight = 39;
constexpr uint8_t kDelete = 46;

// A field without caption across the top-left of the viewport: its frame {0, 102, 500, 26}, its text area from
// x 7.5, 485 wide. The keyboard repeats after half a second, then every eighth of one; frames last an eighth.
class TextFieldTest : public UITest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_device.m_repeatDelay = 0.5f;
        m_device.m_repeatInterval = 0.125f;
        // The base SetUp sets a sixtieth of a second, so this must come after it. Eighths are
        // exact in binary floating point, so the sums meet the repeat and blink limits without
        // rounding.
        SetDelta(0.125f);
    }

    void Start(UI::CUITextField& field, std::u16string_view text = u"", bool focus = true)
    {
        field.m_captionShown = 0;
        field.Init();
        field.Reset();
        field.m_bounds = {0.0f, 100.0f, 800.0f, 30.0f};
        field.Layout(nullptr);
        field.Render(nullptr);
        // An empty text leaves the field's own starting value in place, such as the "0.0" of a
        // decimal field. A test that wants the field empty calls SetText itself.
        if (!text.empty()) {
            field.SetText(text);
        }
        if (focus) {
            field.Focus();
        }
    }

    void Step(UI::CUITextField& field)
    {
        Frame([&] {
            field.Update();
            field.Render(nullptr);
        });
    }
    void Typed(UI::CUITextField& field, std::u16string_view units)
    {
        // The units are queued before the frame begins, so one Update sees them all together.
        Type(units);
        Step(field);
    }
    // The keys go down together for one frame and come up before the next.
    void Chord(UI::CUITextField& field, std::initializer_list<uint8_t> keys)
    {
        for (uint8_t key : keys) {
            Key(key, true);
        }
        Step(field);
        for (uint8_t key : keys) {
            Key(key, false);
        }
    }

    UI::CUITextField m_field;
};

TEST_F(TextFieldTest, LengthLimitHoldsForTypingAndPasting)
{
    m_field.m_maxLength = 5;
    Start(m_field);
    Typed(m_field, u"abcdefg");
    EXPECT_EQ(m_field.m_textValue, u"abcde");
    m_platform.m_clipboard = u"xyz";
    // The field already holds five units, so nothing of the paste fits. In the second field three
    // places are left and the paste is cut to "123" instead of being refused whole.
    Chord(m_field, {kCtrl, 'V'});
    EXPECT_EQ(m_field.m_textValue, u"abcde");

    UI::CUITextField other;
    other.m_maxLength = 5;
    Start(other, u"ab");
    m_platform.m_clipboard = u"123456";
    Chord(other, {kCtrl, 'V'});
    EXPECT_EQ(other.m_textValue, u"ab123");
    EXPECT_EQ(other.m_caret, 5u);
}

TEST_F(TextFieldTest, FilterTakesOnlyAllowedClassesAndModes)
{
    std::u16string printable;
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        printable.push_back(c);
    }
    struct Case {
        uint32_t classes;
        int32_t mode;
        std::u16string typed;
        std::u16string kept;
    };
    // The classes form a bit mask: 1 and 2 together admit letters, 4 digits, 8 the underscore, 16
    // other punctuation and 32 the space, so 63 admits everything printable. The mode narrows this
    // further: a number field keeps signs and digits wherever they stand, only a decimal one keeps
    // the point, and a password refuses the space even under 63.
    const Case cases[] = {
        {4, UI::CUITextField::kModeText, u"a1 B2", u"12"},
        {63, UI::CUITextField::kModeText, printable, printable},
        {3, UI::CUITextField::kModeText, u"a_b-c", u"abc"},
        {8, UI::CUITextField::kModeText, u"a_b-c", u"_"},
        {24, UI::CUITextField::kModeText, u"a_b-c!", u"_-!"},
        {31, UI::CUITextField::kModeText, u"a b", u"ab"},
        {63, UI::CUITextField::kModeInteger, u"+-12.5x", u"+-125"},
        {63, UI::CUITextField::kModeDecimal, u"+-12.5x", u"+-12.5"},
        {63, UI::CUITextField::kModePassword, u"a b", u"ab"},
        {63, UI::CUITextField::kModeText, u"\u00E9\u0085\u007F", u"\u00E9"},  // no DEL nor C1 controls
    };
    for (const Case& c : cases) {
        UI::CUITextField field;
        field.m_characterClasses = c.classes;
        field.m_mode = c.mode;
        // The 95 printable characters must fit, so that only the filter can remove any.
        field.m_maxLength = 200;
        Start(field);
        // Number modes may start with a value of their own, which would mix with the typed text.
        field.SetText(u"");
        // The device keeps 63 typed units a frame.
        for (size_t at = 0; at < c.typed.size(); at += 32) {
            Typed(field, std::u16string_view(c.typed).substr(at, 32));
        }
        EXPECT_EQ(field.m_textValue, c.kept) << c.classes << "/" << c.mode;
    }
}

TEST_F(TextFieldTest, PasswordShowsMaskCopiesMaskAndUndoesText)
{
    m_field.m_mode = UI::CUITextField::kModePassword;
    Start(m_field, u"xy");
    Typed(m_field, u"abc");
    EXPECT_EQ(m_field.m_textValue, u"xyabc");
    EXPECT_EQ(m_field.Shown(), u"*****");
    Chord(m_field, {kCtrl, 'A'});
    Chord(m_field, {kCtrl, 'C'});
    // Copying takes what is shown, so the password itself never reaches the clipboard.
    EXPECT_EQ(m_platform.m_clipboard, u"*****");
    // The three letters typed in one frame are undone as one step, and the mask shrinks with the
    // text. A second Ctrl+Z brings them back rather than going further into the past.
    Chord(m_field, {kCtrl, 'Z'});
    EXPECT_EQ(m_field.m_textValue, u"xy");
    EXPECT_EQ(m_field.Shown(), u"**");
    Chord(m_field, {kCtrl, 'Z'});
    EXPECT_EQ(m_field.m_textValue, u"xyabc");

    // Pasting rebuilds the mask, so the shown text and the caret never run past the text.
    m_platform.m_clipboard = u"secret";
    Chord(m_field, {kCtrl, 'A'});
    Chord(m_field, {kCtrl, 'V'});
    EXPECT_EQ(m_field.m_textValue, u"secret");
    EXPECT_EQ(m_field.Shown(), u"******");
    EXPECT_EQ(m_field.m_caret, 6u);
}

TEST_F(TextFieldTest, EnterNormalisesNumbersOrRevertsToTheCommittedText)
{
    int commits = 0;
    m_field.m_mode = UI::CUITextField::kModeInteger;
    m_field.m_commitCallback = [&commits] { ++commits; };
    Start(m_field);
    // Selecting everything first lets the typed number replace whatever the field started with.
    Chord(m_field, {kCtrl, 'A'});
    // The carriage return travels among the typed units and acts as Enter: it normalises "-007" to
    // "-7", commits it and ends editing.
    Typed(m_field, u"-007\r");
    EXPECT_EQ(m_field.m_textValue, u"-7");
    EXPECT_EQ(m_field.m_committedText, u"-7");
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(m_field.IsEditing());

    m_field.Focus();
    Typed(m_field, u"a");  // refused when typed...
    EXPECT_EQ(m_field.m_textValue, u"-7");
    m_platform.m_clipboard = u"12a";
    Chord(m_field, {kCtrl, 'A'});
    Chord(m_field, {kCtrl, 'V'});  // ...but pasted text is taken as it comes
    EXPECT_EQ(m_field.m_textValue, u"12a");
    Typed(m_field, u"\r");
    // "12a" does not parse, so the committed "-7" returns. The callback still runs, which is why
    // the count reaches two.
    EXPECT_EQ(m_field.m_textValue, u"-7");
    EXPECT_EQ(commits, 2);

    UI::CUITextField decimal;
    decimal.m_mode = UI::CUITextField::kModeDecimal;
    Start(decimal);
    EXPECT_EQ(decimal.m_textValue, u"0.0");
    Chord(decimal, {kCtrl, 'A'});
    // The backspace empties the selected field before Enter. The normaliser accepts empty text as
    // empty, yet the field ends at "0.0".
    Typed(decimal, u"\b\r");
    EXPECT_EQ(decimal.m_textValue, u"0.0");
}

TEST(TextFieldNormalise, NumbersTakeTheirPlainForm)
{
    struct Case {
        std::u16string text;
        bool decimal;
        bool ok;
        std::u16string result;
    };
    // Leading zeros and a plus sign go, and an integer of zero becomes empty text. A decimal
    // always gets a digit on both sides of the point and loses trailing zeros down to one, so
    // 7.250 gives 7.25 and 2.000 gives 2.0.
    const Case cases[] = {
        {u"-007", false, true, u"-7"}, {u"+12", false, true, u"12"},  {u"000", false, true, u""},
        {u"-0", false, true, u""},     {u"12a", false, false, u""},   {u"+-5", false, false, u""},
        {u"1-2", false, false, u""},   {u".5", true, true, u"0.5"},   {u"7.250", true, true, u"7.25"},
        {u"2.000", true, true, u"2.0"}, {u"12", true, true, u"12.0"}, {u"5.", true, true, u"5.0"},
        {u"1.2.3", true, false, u""},  {u"-.25", true, true, u"-0.25"}, {u"", true, true, u""},
    };
    for (const Case& c : cases) {
        std::u16string result = u"unchanged";
        EXPECT_EQ(UI::CUITextField::NormaliseNumber(c.text, c.decimal, result), c.ok)
            << std::string(c.text.begin(), c.text.end());
        // On refusal only the return value is checked; the output is not part of what these cases
        // promise.
        if (c.ok) {
            EXPECT_EQ(result, c.result) << std::string(c.text.begin(), c.text.end());
        }
    }
}

TEST_F(TextFieldTest, ShiftRightSelectsOneCharacterPerRepeatAfterTheDelay)
{
    Start(m_field, u"abcdefghij");
    // Start leaves the caret behind the text, where Shift+Right would have nothing to select.
    m_field.m_caret = 0;
    Key(kShift, true);
    Key(kRight, true);
    // The press itself selects one character. The next three frames reach 0.375 s, still short of
    // the delay; the fifth reaches 0.5 s and repeats, and from then on each frame adds one.
    const uint64_t expected[] = {1, 1, 1, 1, 2, 3, 4};
    for (uint64_t selected : expected) {
        Step(m_field);
        EXPECT_EQ(m_field.m_selectionEnd - m_field.m_selectionStart, selected);
    }
    Key(kRight, false);
    Key(kShift, false);
    Chord(m_field, {kLeft});  // without Shift the selection collapses to its left end
    EXPECT_FALSE(m_field.HasSelection());
    EXPECT_EQ(m_field.m_caret, 0u);
}

TEST_F(TextFieldTest, PointerSelectsAllOnDoubleClickAndScrollsWhileDragging)
{
    Start(m_field, u"abcdef", false);
    MoveTo(100.0f, 115.0f);
    Step(m_field);  // the page was entered with nothing held
    Button(App::kMouseLeft, true);
    Step(m_field);
    EXPECT_TRUE(m_field.IsEditing());
    EXPECT_EQ(m_platform.m_cursorShape, App::kCursorIBeam);
    Button(App::kMouseLeft, false);
    Step(m_field);
    Button(App::kMouseLeft, true);
    // Setting the button down carries no click count, so the double click is flagged by hand for
    // this frame.
    m_device.m_mouseDoubleClicked.set(App::kMouseLeft);
    Step(m_field);
    EXPECT_EQ(m_field.m_selectionStart, 0u);
    EXPECT_EQ(m_field.m_selectionEnd, 6u);

    // 400 glyphs of 4 pixels: far wider than the 485-pixel text area.
    UI::CUITextField wide;
    wide.m_maxLength = 400;
    Start(wide, std::u16string(400, u'a'), false);
    MoveTo(10.0f, 115.0f);
    // The button is still held from the first half. One frame with it up makes the next press a
    // new one for this field.
    Button(App::kMouseLeft, false);
    Step(wide);
    Button(App::kMouseLeft, true);
    Step(wide);
    const uint64_t start = wide.m_caret;
    MoveTo(700.0f, 115.0f);  // past the right edge
    Step(wide);
    const uint64_t edge = wide.m_caret;
    EXPECT_GT(edge, start);
    EXPECT_LT(edge, 400u);
    for (uint64_t frame = 1; frame <= 3; ++frame) {
        // With the pointer held still beyond the edge, the caret advances one character a frame.
        // The selection stays anchored at the first click, and the scroll turns negative as the
        // text moves left.
        Step(wide);
        EXPECT_EQ(wide.m_caret, edge + frame);
    }
    EXPECT_EQ(wide.m_selectionStart, start);
    EXPECT_EQ(wide.m_selectionEnd, edge + 3);
    EXPECT_LT(wide.m_scroll, 0.0f);
}

TEST_F(TextFieldTest, TabMovesEditingAlongTheRingPastOtherRows)
{
    UI::CUITextField second;
    UI::CUISelectText between;
    Start(second, u"", false);
    between.Reset();
    Start(m_field);
    // The links form a ring from the first field through the select row to the second and back, so
    // Tab has to pass over a row that cannot be typed in.
    m_field.m_next = &between;
    between.m_next = &second;
    second.m_next = &m_field;
    auto frame = [&] {
        Frame([&] {
            m_field.Update();
            between.Update();
            second.Update();
        });
    };
    Key(kTab, true);
    frame();
    Key(kTab, false);
    // For one frame neither field is editing. The second one updates later in the same frame,
    // while the Tab press is still set, and takes over only in the next.
    EXPECT_FALSE(m_field.IsEditing());
    EXPECT_FALSE(second.IsEditing());
    frame();
    EXPECT_TRUE(second.IsEditing());
    EXPECT_FALSE(m_field.IsEditing());
}

TEST_F(TextFieldTest, CaretBlinksOnceASecond)
{
    Start(m_field);
    // The caret shows while the blink time is below half a second. The fourth frame reaches 0.5 s
    // and hides it, and the eighth reaches 1.0 s and starts the cycle again.
    const bool expected[] = {true, true, true, false, false, false, false, true, true};
    for (bool shown : expected) {
        Step(m_field);
        EXPECT_EQ(m_field.CaretShown(), shown) << m_field.m_blinkTime;
    }
}

TEST_F(TextFieldTest, SurrogatePairsStayWholeAndStrayHalvesAreRefused)
{
    // The limit counts UTF-16 units, not characters: "ab" and one pair fill all four.
    m_field.m_maxLength = 4;
    Start(m_field, u"ab");
    // The halves arrive in separate frames, so each is judged alone and refused. Together in one
    // frame they are accepted.
    Typed(m_field, u"\xD83D");  // a lone high half from the input method
    Typed(m_field, u"\xDE00");
    EXPECT_EQ(m_field.m_textValue, u"ab");
    Typed(m_field, u"\xD83D\xDE00");
    EXPECT_EQ(m_field.m_textValue, u"ab\xD83D\xDE00");
    Typed(m_field, u"\xD83D\xDE00");  // the limit has no room for a second pair
    EXPECT_EQ(m_field.m_textValue.size(), 4u);
    Chord(m_field, {kLeft});
    EXPECT_EQ(m_field.m_caret, 2u);  // one step over the whole pair
    Chord(m_field, {kDelete});
    EXPECT_EQ(m_field.m_textValue, u"ab");

    // The tab, the control character and the lone low half are dropped from the paste. The hex
    // escapes end only because o and k are not hex digits; a letter from a to f there would become
    // part of the escape.
    m_platform.m_clipboard = u"\t\x01o\xDC00k";
    Chord(m_field, {kCtrl, 'V'});
    EXPECT_EQ(m_field.m_textValue, u"abok");
}

}  // namespace
