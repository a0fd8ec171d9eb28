/*
 * Holds the shell's text state and advances it once a frame. Update follows the game state, moves
 * the caret, then feeds typed units into m_input at m_caret. Enter echoes the line and dispatches
 * it, and the commands answer through PrintWrapped or ClearScreen on this same object. Layout sets
 * m_columns and m_rows, both kept at one or more because the wrapping code divides by the column
 * count and cuts text by it. StartFor adds to the existing lines, so a fresh session needs Reset
 * first.
 */
#include "terminal/os_terminal.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_droplet.h"
#include "audio/audio_source.h"
#include "audio/vosk_audio.h"
#include "core/frame_context.h"
#include "game/game_info.h"
#include "platform/input_controls.h"
#include "ui/ui_sound.h"

namespace OS {

namespace {

constexpr uint32_t kActionBack = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;

// Whole characters that fit a length; never fewer than one, so wrapping always advances.
int32_t CountFitting(float length, float unit)
{
    // The negated comparisons also catch NaN, which would pass a plain "less than" test and reach
    // the cast.
    if (!(unit > 0.0f) || !(length >= unit)) {
        return 1;
    }
    // The cap is applied before the cast, so a tiny unit cannot give a value outside int32_t.
    return static_cast<int32_t>(std::min(std::floor(length / unit), 1.0e6f));
}

}  // namespace

COSTerminal::COSTerminal() { m_commands.SetTerminal(this); }

// Clears the session only: the metrics, the layout, the welcome text and the sounds survive for
// the next StartFor.
void COSTerminal::Reset()
{
    m_open = 0;
    m_typing = 0;
    m_blink = 0.0f;
    m_repeat = 0.0f;
    m_caret = 0;
    m_user.clear();
    m_directory.clear();
    m_prompt.clear();
    m_input.clear();
    m_lines.clear();
}

void COSTerminal::StartFor(std::u16string_view playerName)
{
    // "Ann Lee" becomes "Ann_Lee" and the prompt "Ann_Lee@source:~$ "; an empty name leaves the
    // prompt starting at "@source:".
    m_user.clear();
    for (char16_t c : playerName) {
        if (c == u' ') {
            m_user.push_back(u'_');
        } else if (c >= 32) {
            m_user.push_back(c);
        }
    }
    PushLine(m_welcome, kNormalColour);
    // PrintWrapped adds nothing for empty text, so the blank line has to be pushed directly.
    PushLine(u"", kNormalColour);
    // One unit assigned: g++ 12 misreads the assignment of the literal here as an overlapping copy.
    m_directory.assign(1, u'~');
    BuildPrompt();
}

void COSTerminal::BuildPrompt() { m_prompt = m_user + u"@source:" + m_directory + u"$ "; }

void COSTerminal::SetMetrics(float charWidth, float lineHeight)
{
    m_charWidth = charWidth;
    m_lineHeight = lineHeight;
}

void COSTerminal::Layout(float viewWidth, float viewHeight)
{
    // A 1280 x 720 viewport gives a 1240 x 680 panel and a 1200 x 658 text area; with 8 x 16
    // characters that is 150 columns and 41 rows.
    m_panelWidth = viewWidth - 40.0f;
    m_panelHeight = viewHeight - 40.0f;
    m_areaWidth = m_panelWidth - 40.0f;
    m_areaHeight = m_panelHeight - 22.0f;
    m_columns = CountFitting(m_areaWidth, m_charWidth);
    m_rows = CountFitting(m_areaHeight, m_lineHeight);
    TrimLines(0);
}

void COSTerminal::PushLine(std::u16string text, const Colour& colour)
{
    m_lines.push_back(CommandLine{std::move(text), colour});
}

void COSTerminal::TrimLines(int32_t extra)
{
    // The extra unit makes room for the caret behind the last character: 80 units in 80 columns
    // with extra 1 take (81 + 79) / 80 = 2 rows.
    const size_t length = m_prompt.size() + m_input.size() + static_cast<size_t>(std::max(extra, 0));
    const auto columns = static_cast<size_t>(m_columns);
    const size_t inputRows = std::max<size_t>(1, (length + columns - 1) / columns);
    // An input that alone needs every row leaves no line; it stops there.
    while (!m_lines.empty() && m_lines.size() + inputRows > static_cast<size_t>(m_rows)) {
        m_lines.pop_front();
    }
}

void COSTerminal::PrintWrapped(std::u16string_view text, const Colour& colour)
{
    // At 80 columns a text of 200 units becomes lines of 80, 80 and 40. Nothing is trimmed here;
    // Enter trims once after the command has printed.
    const auto columns = static_cast<size_t>(m_columns);
    while (!text.empty()) {
        const size_t cut = std::min(text.size(), columns);
        PushLine(std::u16string(text.substr(0, cut)), colour);
        text.remove_prefix(cut);
    }
}

void COSTerminal::ClearScreen()
{
    m_input.clear();
    m_caret = 0;
    m_lines.clear();
}

// The echo is printed before the dispatch so that command output stands below it, and clear wipes
// the echo too. An empty input just repeats the prompt.
void COSTerminal::Enter()
{
    m_blink = 0.0f;
    PrintWrapped(m_prompt + m_input, kNormalColour);
    if (!m_input.empty()) {
        // A copy, because Dispatch works on views of the line while clear empties m_input.
        const std::u16string line = m_input;
        if (m_commands.Dispatch(line) == COSCommand::kError) {
            UI::PlaySound(m_invalidSound);
        }
    }
    UI::PlaySound(m_enteredSound);
    m_input.clear();
    m_caret = 0;
    BuildPrompt();
    TrimLines(0);
}

// Units are applied one by one, so "ab", Enter, "c" in one frame runs "ab" and leaves "c" as the
// new input. The caret stays between 0 and the input's length, which insert and erase rely on.
// Other control units are dropped.
void COSTerminal::ProcessTyped(std::u16string_view typed)
{
    for (char16_t c : typed) {
        if (c >= 32) {
            m_input.insert(m_caret, 1, c);
            ++m_caret;
            m_blink = 0.0f;
            TrimLines(1);
        } else if (c == kBackspace) {
            m_blink = 0.0f;
            if (m_caret > 0) {
                m_input.erase(m_caret - 1, 1);
                --m_caret;
            }
        } else if (c == kEnter) {
            Enter();
        }
    }
}

void COSTerminal::RepeatCaretKey(bool down, bool pressed, int32_t direction, float dt, float repeatDelay,
                                 float repeatInterval)
{
    const auto move = [&] {
        if (direction > 0 && m_caret < m_input.size()) {
            ++m_caret;
        } else if (direction < 0 && m_caret > 0) {
            --m_caret;
        }
        // Restarting the blink keeps the caret visible while it moves, even when it is already at
        // an end.
        m_blink = 0.0f;
    };
    if (pressed) {
        move();
        // The hold timer restarts on each press, so releasing the key needs no reset.
        m_repeat = 0.0f;
        return;
    }
    if (!down) {
        return;
    }
    m_repeat += dt;
    // A non-positive interval would repeat for ever: one move per frame at most then.
    const float interval = repeatInterval > 0.0f ? repeatInterval : m_repeat + 1.0f;
    // With a delay of 0.5 and an interval of 0.25, the move at 0.5 s sets the timer back to 0.25,
    // so the next comes 0.25 s later. A long frame makes several moves.
    while (m_repeat >= repeatDelay) {
        move();
        m_repeat -= interval;
    }
}

void COSTerminal::Update()
{
    App::CGameState& state = App::CGameInfo::Get().m_gameState;
    m_open = state.m_state == App::CGameState::kTerminal ? 1 : 0;
    if (m_open == 0) {
        // Closing restores the wait for released keys, so the next opening goes through it again.
        m_typing = 0;
        return;
    }
    // Set on every open frame, so a changed interface volume reaches both sounds before they next
    // play.
    const float volume = Audio::CVoskAudio::Get().CategoryVolume(Audio::CategoryInterface);
    for (Audio::CAudioSource* pSource : {m_enteredSound, m_invalidSound}) {
        if (pSource != nullptr) {
            pSource->m_volume = volume;
        }
    }
    CInputControls& controls = CInputControls::Get();
    if (controls.IsActionActive(kActionBack)) {
        UI::PlaySound(Audio::CVoskAudio::Get().m_menuBack);
        if (state.m_state == App::CGameState::kTerminal) {
            state.m_state = App::CGameState::kPlaying;
            state.ApplyState();
        }
    }
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    m_blink += dt;
    if (m_blink > 1.0f) {
        m_blink -= 1.0f;
    }
    App::CInput* pInput = controls.Device();
    if (pInput == nullptr) {
        return;
    }
    // The key that opened the terminal is not typed: typing starts once every key is up.
    if (m_typing == 0) {
        if (pInput->AnyInputDown()) {
            return;
        }
        m_typing = 1;
    }
    const float delay = pInput->GetRepeatDelay();
    const float interval = pInput->GetRepeatInterval();
    // Right wins when both arrows are held.
    if (pInput->KeyDown(kKeyRight)) {
        RepeatCaretKey(true, pInput->KeyPressed(kKeyRight), 1, dt, delay, interval);
    } else if (pInput->KeyDown(kKeyLeft)) {
        RepeatCaretKey(true, pInput->KeyPressed(kKeyLeft), -1, dt, delay, interval);
    }
    // Typed units come after the caret move, so they go in at the new position.
    ProcessTyped(std::u16string_view(pInput->Typed(), pInput->TypedCount()));
}

void COSTerminal::ForEachRow(const std::function<void(std::u16string_view, const Colour&)>& fn) const
{
    const auto columns = static_cast<size_t>(m_columns);
    const auto split = [&](std::u16string_view text, const Colour& colour) {
        // An empty line still takes a row on the screen, so it is reported once.
        if (text.empty()) {
            fn(text, colour);
        }
        while (!text.empty()) {
            const size_t cut = std::min(text.size(), columns);
            fn(text.substr(0, cut), colour);
            text.remove_prefix(cut);
        }
    };
    for (const CommandLine& line : m_lines) {
        split(line.m_text, line.m_colour);
    }
    // The joined string is a temporary that lives until split returns, so fn must not keep the
    // view it receives.
    split(m_prompt + m_input, kNormalColour);
}

}  // namespace OS
