/*
 * Drives COSTerminal without drawing it: a fixture sizes the shell in characters, starts it for a
 * player name, types into it and reads back the lines, the input and the caret. Text goes through
 * ProcessTyped, where \r runs the input and \b deletes before the caret. The printed lines and the
 * wrapped prompt with its input share one budget of rows, which the later tests overflow. Metrics
 * are set before Layout, since the column and row counts depend on both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/os_terminal.h"

namespace {

using OS::COSTerminal;

// A shell of the given size in characters (the font 8 x 16 px), started for the player.
class TerminalShell : public testing::Test {
protected:
    void Open(int columns, int rows, std::u16string_view player = u"Ann Lee")
    {
        m_shell.SetMetrics(8.0f, 16.0f);
        // The window is 80 pixels wider and 62 higher than its text, so 80 x 20 characters take
        // 720 x 382 pixels.
        m_shell.Layout(80.0f + 8.0f * static_cast<float>(columns), 62.0f + 16.0f * static_cast<float>(rows));
        m_shell.StartFor(player);
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const COSTerminal::CommandLine& line : m_shell.Lines()) {
            texts.push_back(line.m_text);
        }
        return texts;
    }
    void Type(std::u16string_view text) { m_shell.ProcessTyped(text); }

    COSTerminal m_shell;
};

TEST_F(TerminalShell, TheUserNameAndPromptComeFromThePlayersName)
{
    // The space becomes an underscore and the control character is dropped.
    Open(80, 20, u"Ann Lee\x01");
    EXPECT_EQ(m_shell.UserName(), u"Ann_Lee");
    EXPECT_EQ(m_shell.Prompt(), u"Ann_Lee@source:~$ ");
    ASSERT_EQ(m_shell.Lines().size(), 2u);
    EXPECT_EQ(m_shell.Lines()[1].m_text, u"");
    EXPECT_EQ(m_shell.Columns(), 80);
    EXPECT_EQ(m_shell.Rows(), 20);
}

TEST_F(TerminalShell, CommandsAreDispatchedByTheirFirstWordInAnyCase)
{
    struct Case {
        const char16_t* input;
        std::vector<std::u16string> added;  // lines after the echoed prompt
    };
    // clear takes no parameters, so "clear now" is an error and removes nothing. A leading space
    // makes the first word empty, hence the unknown command without a name.
    const Case cases[] = {
        {u"ls -la /", {}},
        {u"cd /etc", {}},
        {u"clear now", {u"Invalid parameters: clear"}},
        {u"frobnicate a b", {u"Unknown command: frobnicate"}},
        {u" ls", {u"Unknown command: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input, c.input + std::char_traits<char16_t>::length(c.input)));
        m_shell.Reset();
        Open(80, 20);
        Type(c.input);
        Type(u"\r");
        std::vector<std::u16string> expected = {m_shell.Lines()[0].m_text, u"", u"Ann_Lee@source:~$ " + std::u16string(c.input)};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(Texts(), expected);
        EXPECT_TRUE(m_shell.InputText().empty());
        for (size_t n = 3; n < m_shell.Lines().size(); ++n) {
            EXPECT_EQ(m_shell.Lines()[n].m_colour, COSTerminal::kErrorColour);
        }
    }
    // The last case's lines are still there; clearing removes them and its own echo.
    Type(u"CLEAR\r");
    EXPECT_TRUE(m_shell.Lines().empty());
    // Enter on an empty input only echoes the prompt.
    Type(u"\r");
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"Ann_Lee@source:~$ "});
}

TEST_F(TerminalShell, TheCaretStaysWithinTheInputAndEditsAtItsPlace)
{
    Open(80, 20);
    Type(u"\b");
    EXPECT_EQ(m_shell.Caret(), 0u);
    m_shell.RepeatCaretKey(true, true, -1, 0.016f, 0.5f, 0.05f);
    EXPECT_EQ(m_shell.Caret(), 0u);
    Type(u"lx");
    m_shell.RepeatCaretKey(true, true, -1, 0.016f, 0.5f, 0.05f);
    // The caret stands between l and x: the backspace takes the l, and s goes in before the x.
    Type(u"\bs");
    EXPECT_EQ(m_shell.InputText(), u"sx");
    // Held: nothing until the delay, then one move per interval.
    m_shell.RepeatCaretKey(true, true, 1, 0.016f, 0.5f, 0.05f);
    EXPECT_EQ(m_shell.Caret(), 2u);
    Type(u"\b\b");
    Type(u"abcdef");
    m_shell.RepeatCaretKey(true, true, -1, 0.0f, 0.5f, 0.1f);
    m_shell.RepeatCaretKey(true, false, -1, 0.4f, 0.5f, 0.1f);
    EXPECT_EQ(m_shell.Caret(), 5u);
    // Held for 0.4 + 0.25 = 0.65 s in all: the moves due at 0.5 and 0.6 s take the caret from 5 to
    // 3.
    m_shell.RepeatCaretKey(true, false, -1, 0.25f, 0.5f, 0.1f);
    EXPECT_EQ(m_shell.Caret(), 3u);
    // A zero interval cannot hold the frame: one move.
    m_shell.RepeatCaretKey(true, false, -1, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(m_shell.Caret(), 2u);
}

TEST_F(TerminalShell, OldLinesLeaveSoThatTheLinesAndTheInputFitTheRows)
{
    Open(20, 10);
    for (int n = 0; n < 12; ++n) {
        Type(u"ls\r");
    }
    // Each echo is 18 + 2 = 20 units, exactly one row, so nine lines and the prompt's row fill the
    // ten.
    EXPECT_EQ(m_shell.Lines().size(), 9u);
    // A prompt and input of 2 rows (18 + 20 units, and room for the next) push one more line out.
    Type(u"ls abcdefghijklmnopq");
    EXPECT_EQ(m_shell.Lines().size(), 8u);
    // Long echoes wrap at the column count.
    Type(u"\r");
    EXPECT_EQ(m_shell.Lines().size(), 9u);
    // The echo of 38 units breaks after 20, just behind "ls", so the space opens the second line.
    EXPECT_EQ(m_shell.Lines().back().m_text, u" abcdefghijklmnopq");
    size_t rows = 0;
    m_shell.ForEachRow([&](std::u16string_view text, const COSTerminal::Colour&) {
        EXPECT_LE(text.size(), 20u);
        ++rows;
    });
    EXPECT_EQ(rows, 10u);
}

TEST_F(TerminalShell, AWindowSmallerThanOneCharacterStillWrapsAndTrimsToAnEnd)
{
    m_shell.SetMetrics(8.0f, 16.0f);
    // Smaller than the margins around the text; both counts are held at 1.
    m_shell.Layout(10.0f, 10.0f);
    m_shell.StartFor(u"Ann");
    EXPECT_EQ(m_shell.Columns(), 1);
    EXPECT_EQ(m_shell.Rows(), 1);
    Type(u"a long input that alone needs many rows");
    EXPECT_TRUE(m_shell.Lines().empty());
    m_shell.PrintWrapped(u"abc", COSTerminal::kNormalColour);
    // One character per line, and printing alone does not trim them to the single row.
    EXPECT_EQ(m_shell.Lines().size(), 3u);
    // Metrics of zero do not divide.
    m_shell.SetMetrics(0.0f, 0.0f);
    m_shell.Layout(800.0f, 600.0f);
    EXPECT_EQ(m_shell.Columns(), 1);
}

}  // namespace
