#pragma once
// The terminal screen's shell: a scrolling ring of text lines, a prompt of the user name, "@source:", the directory
// and "$ ", and one input line with a caret. Enter echoes the prompt and input and runs the line through the
// command list. The shell keeps no files and runs nothing outside itself.
//
// The screen is a full-screen tinted frame with the lines in the monospace font, drawn in the overlay pass while the
// game state says the terminal is open. The text area is measured in whole characters of that font; a window too
// small for one character still counts one column and one row, so that wrapping and trimming always end.
//
// The head-up display owns the shell and drives its phases: it sets the local player's parts before Init, the
// target before it opens the screen, and the name source before Start.
//
// Threads: the main thread.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "player/player_terminal.h"
#include "terminal/os_command_list.h"
#include "ui/sprite_frame.h"
#include "ui/ui_object.h"
#include "ui/ui_text.h"

namespace Audio {
class CAudioSource;
}

namespace Actors {
class CPlayerInterface;
}

namespace Network {
class CVoskNetwork;
}

namespace OS {

class COSTerminal : public UI::CUIObject {
public:
    using Colour = std::array<float, 4>;
    struct CommandLine {
        std::u16string m_text;
        Colour m_colour;
    };

    static constexpr Colour kNormalColour = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Colour kErrorColour = {1.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f};
    static constexpr uint64_t kWelcomeKey = 0x4411b6ab13bdd715;
    static constexpr uint8_t kKeyLeft = 37;
    static constexpr uint8_t kKeyRight = 39;
    static constexpr uint32_t kGlyphCapacity = 4096;
    // The panel's colour: a pale blue pulled almost all the way to opaque black.
    static constexpr float kTintMix = 0.075f;
    static constexpr Colour kPanelBase = {0.8347339f, 0.9103642f, 1.0f, 1.0f};

    COSTerminal();
    ~COSTerminal() override = default;

    // The frame panel, the text batch bound to the monospace font, the two command sounds, the localised texts.
    void Init() override;
    // The panel's and the text's views; the character width and line height measured from the font; the layout.
    void PostInit() override;
    void Reset() override;
    // A game starts: StartFor with the local player's name.
    void Start() override;
    void Stop() override { Reset(); }
    void OnResize(App::CPanel*) override { Layout(); }
    void Release() override;

    // A game starts: the user name from the local player's name (control characters removed, spaces as "_"), the
    // welcome line and an empty line, the home directory.
    void StartFor(std::u16string_view playerName);
    // The monospace font's advance of "_" and its line height, in pixels.
    void SetMetrics(float charWidth, float lineHeight);
    // Layout for the current viewport.
    void Layout();
    // The panel fills the viewport less 40 px each way; the text area is the panel less 40 px across and 22 px down.
    void Layout(float viewWidth, float viewHeight);

    // One frame: opens with game state 3, the back action closes, the caret blinks and moves, typing is applied.
    void Update() override;
    // While open: the panel (into the stencil, then drawn), the rows from the oldest line down, the prompt and
    // input, and the caret in the first half of every blink second; the text is clipped to the panel.
    void RenderOverlay() override;
    // The units typed this frame, in order.
    void ProcessTyped(std::u16string_view typed);
    // The caret key held (or not) for this frame: a move on the press, then repeats after the delay.
    void RepeatCaretKey(bool down, bool pressed, int32_t direction, float dt, float repeatDelay,
                        float repeatInterval);

    // The oldest lines go until the lines and the input (with extra characters) fit the rows.
    void TrimLines(int32_t extra);
    // The text as lines of at most the column count, in the colour.
    void PrintWrapped(std::u16string_view text, const Colour& colour);
    // Empty input, caret 0, no lines.
    void ClearScreen();

    // What the screen shows, for drawing: fn(text, colour) for every row from the top, the lines split into rows of
    // the column count, then the prompt and input.
    void ForEachRow(const std::function<void(std::u16string_view, const Colour&)>& fn) const;
    // The caret shows during the first half of every blink second.
    bool CaretVisible() const { return m_blink < 0.5f; }

    const std::deque<CommandLine>& Lines() const { return m_lines; }
    const std::u16string& Prompt() const { return m_prompt; }
    const std::u16string& InputText() const { return m_input; }
    const std::u16string& UserName() const { return m_user; }
    size_t Caret() const { return m_caret; }
    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    bool IsOpen() const { return m_open != 0; }

    // Where the caret stands on the screen: its row from the top and its column.
    void CaretCell(int32_t& row, int32_t& column) const;
    // The panel's placement for the current layout, in the panel colour.
    UI::SpriteParams PanelParams() const;

    // The local player's item interface and the game's network endpoint, set by the owner before Init (the network
    // again before Start); the terminal block the screen was opened on, set by the owner when it opens the screen.
    Actors::CPlayerInterface* m_interface = nullptr;
    Network::CVoskNetwork* m_network = nullptr;
    Actors::TerminalTarget m_target;
    // The local player's name as its pawn gives it (under the pawn's own lock); Start reads it. None: no name.
    std::function<std::u16string()> m_playerName;

    // Played on every Enter and on a failed command; made by Init (silent without audio).
    Audio::CAudioSource* m_enteredSound = nullptr;
    Audio::CAudioSource* m_invalidSound = nullptr;
    UI::CUISpriteFrame m_frame;
    UI::CUIText m_text;

private:
    void BuildPrompt();
    void PushLine(std::u16string text, const Colour& colour);
    void Enter();

    uint8_t m_open = 0;
    uint8_t m_typing = 0;
    float m_charWidth = 8.0f;
    float m_lineHeight = 16.0f;
    float m_blink = 0.0f;
    float m_repeat = 0.0f;
    size_t m_caret = 0;
    float m_panelWidth = 0.0f;
    float m_panelHeight = 0.0f;
    float m_areaWidth = 0.0f;
    float m_areaHeight = 0.0f;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    std::u16string m_user;
    std::u16string m_directory;
    std::u16string m_prompt;
    std::u16string m_input;
    std::u16string m_welcome = u"ORRIVANE FIELD TERMINAL - type a command.";
    std::deque<CommandLine> m_lines;
    COSCommandList m_commands;
};

}  // namespace OS
