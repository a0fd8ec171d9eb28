/*
 * Plays a script of timed input events into the SDL input device. Deliver first lets ReadNewLines
 * collect the bytes appended to the file; each finished line goes through ParseLine and, if
 * understood, joins a queue with its due time. Deliver then sends the events that are due from the
 * front, most of them as SDL events through OnEvent. The read offset, the unfinished line, the
 * last due time and the held modifiers carry over between calls, so lines must be parsed once and
 * in file order.
 */
#include "platform/input_replay.h"

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <utility>

#include "core/debug_log.h"
#include "platform/input_sdl.h"

namespace App {

namespace {

// Lines longer than this are not events; the cap keeps a runaway file from growing the partial line without end.
constexpr size_t kMaxLineBytes = 4096;

// A local static is built on first use, so the path can be set at any point of start-up. It is
// empty until SetPath runs.
std::string& ReplayPath()
{
    static std::string path;
    return path;
}

// Dropping '\r' as well lets files with Windows line ends parse. The result still points into the
// caller's text.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The first word of the text, which loses it and the blanks after it.
std::string_view NextWord(std::string_view& text)
{
    text = Trim(text);
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    // The tail is trimmed too, so after the last argument the rest is truly empty, which ParseLine
    // uses to refuse extra words.
    text = Trim(text.substr(end));
    return word;
}

// The whole word must be the number: "12ms" is refused because reading stops at the "m", and so
// are an empty word and a value too large for T. The value may have been written even when this
// returns false.
template <typename T>
bool ReadNumber(std::string_view word, T& value)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// from_chars also accepts "inf" and "nan", which could not be rounded to pixels or notches later.
bool ReadFloat(std::string_view word, float& value)
{
    return ReadNumber(word, value) && std::isfinite(value);
}

bool ReadUpDown(std::string_view word, bool& down)
{
    down = word == "down";
    return down || word == "up";
}

// SDL numbers its buttons from 1, which leaves 0 free to mean an unknown name.
int32_t ButtonNumber(std::string_view name)
{
    if (name == "left") return SDL_BUTTON_LEFT;
    if (name == "right") return SDL_BUTTON_RIGHT;
    if (name == "middle") return SDL_BUTTON_MIDDLE;
    if (name == "x1") return SDL_BUTTON_X1;
    if (name == "x2") return SDL_BUTTON_X2;
    return 0;
}

uint16_t ModifierOf(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    default: return 0;
    }
}

// The key code of a scancode as on a US layout. SDL knows the layout only once its video part runs; before that
// (a headless test) the keys the input device reads by code are worked out here.
SDL_Keycode KeyOf(SDL_Scancode scancode)
{
    const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    if (key != SDLK_UNKNOWN) {
        return key;
    }
    // Letters run in sequence in both SDL enumerations, so the distance from A carries over: C is
    // 2 past A and gives SDLK_a + 2, SDLK_c.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return SDLK_a + (scancode - SDL_SCANCODE_A);
    }
    switch (scancode) {
    case SDL_SCANCODE_RETURN: return SDLK_RETURN;
    case SDL_SCANCODE_ESCAPE: return SDLK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return SDLK_BACKSPACE;
    case SDL_SCANCODE_TAB: return SDLK_TAB;
    case SDL_SCANCODE_SPACE: return SDLK_SPACE;
    default: return SDL_SCANCODE_TO_KEYCODE(scancode);
    }
}

void SendText(CInputSdl& input, std::string_view text)
{
    // SDL's text events carry at most 31 bytes; longer text goes in pieces cut between UTF-8 sequences.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    constexpr size_t kPiece = sizeof(event.text.text) - 1;
    while (!text.empty()) {
        size_t length = std::min(text.size(), kPiece);
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte. With 30 ASCII letters and a two-byte character, the cut at 31
        // would split the last one; it moves to 30 and the character goes in the next piece.
        while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
        text.copy(event.text.text, length);
        event.text.text[length] = '\0';
        input.OnEvent(event);
        text.remove_prefix(length);
    }
}

void Send(CInputSdl& input, const CInputReplay::Event& replayed)
{
    SDL_Event event{};
    switch (replayed.m_kind) {
    case CInputReplay::Event::kKey: {
        event.type = replayed.m_down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = replayed.m_down ? SDL_PRESSED : SDL_RELEASED;
        const auto scancode = static_cast<SDL_Scancode>(replayed.m_code);
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = KeyOf(scancode);
        // The device reads Ctrl from the event itself, so a replayed Ctrl+V types its control
        // character without a real key being held.
        event.key.keysym.mod = replayed.m_modifiers;
        input.OnEvent(event);
        break;
    }
    case CInputReplay::Event::kButton:
        event.type = replayed.m_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = static_cast<Uint8>(replayed.m_code);
        event.button.state = replayed.m_down ? SDL_PRESSED : SDL_RELEASED;
        // The device takes a click count of 2 as a double click, so a replayed press is always a
        // single one.
        event.button.clicks = 1;
        input.OnEvent(event);
        break;
    case CInputReplay::Event::kMove:
        event.type = SDL_MOUSEMOTION;
        // SDL motion is in whole pixels, and each event is rounded on its own: 2.5 becomes 3,
        // while a series of 0.4 moves nothing.
        event.motion.xrel = static_cast<Sint32>(std::lround(replayed.m_x));
        event.motion.yrel = static_cast<Sint32>(std::lround(replayed.m_y));
        input.OnEvent(event);
        break;
    case CInputReplay::Event::kCursor:
        // The position bypasses OnEvent because the device would otherwise take the cursor from
        // the desktop's pointer at its next mouse update.
        input.HoldCursor(replayed.m_x, replayed.m_y);
        break;
    case CInputReplay::Event::kWheel:
        event.type = SDL_MOUSEWHEEL;
        // The notches are stored in m_x. With 0.25, y rounds to 0 but preciseY keeps 0.25, which
        // the device adds to its wheel while still counting one press.
        event.wheel.y = static_cast<Sint32>(std::lround(replayed.m_x));
        event.wheel.preciseY = replayed.m_x;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        input.OnEvent(event);
        break;
    case CInputReplay::Event::kText:
        SendText(input, replayed.m_text);
        break;
    }
}

}  // namespace

void CInputReplay::SetPath(std::string path)
{
    ReplayPath() = std::move(path);
}

const std::string& CInputReplay::Path()
{
    return ReplayPath();
}

bool CInputReplay::Open(const std::string& path)
{
    // Binary mode keeps the bytes counted in m_readOffset equal to positions in the file.
    m_file.open(path, std::ios::binary);
    return m_file.is_open();
}

bool CInputReplay::ParseLine(std::string_view line, Event& event)
{
    std::string_view rest = Trim(line);
    if (rest.empty() || rest.front() == '#') {
        return false;
    }
    event = Event{};
    const std::string_view wait = NextWord(rest);
    const std::string_view kind = NextWord(rest);
    // A negative wait is refused, which keeps due times from running backwards.
    bool understood = ReadNumber(wait, event.m_waitMilliseconds) && event.m_waitMilliseconds >= 0;
    if (!understood) {
        // nothing more to read
    } else if (kind == "key") {
        // The name may hold blanks ("Left Shift"): it is everything before the last word.
        const size_t split = rest.find_last_of(" \t");
        // For "Left Shift down" the split is the blank before "down", leaving "Left Shift" as the
        // name.
        understood = split != std::string_view::npos && ReadUpDown(rest.substr(split + 1), event.m_down);
        if (understood) {
            const std::string name(Trim(rest.substr(0, split)));
            const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
            understood = scancode != SDL_SCANCODE_UNKNOWN;
            event.m_kind = Event::kKey;
            event.m_code = scancode;
            const uint16_t modifier = ModifierOf(scancode);
            // Updated before it is copied, so a Shift press carries its own bit and its release no
            // longer does. Other keys have no bit and leave the state alone.
            m_modifiers = event.m_down ? (m_modifiers | modifier) : (m_modifiers & ~modifier);
            event.m_modifiers = m_modifiers;
        }
    } else if (kind == "button") {
        event.m_kind = Event::kButton;
        event.m_code = ButtonNumber(NextWord(rest));
        // The && order matters: each NextWord takes a word off the rest, so the name must be read
        // before the direction and the emptiness tested last.
        understood = event.m_code != 0 && ReadUpDown(NextWord(rest), event.m_down) && rest.empty();
    } else if (kind == "move" || kind == "cursor") {
        event.m_kind = kind == "move" ? Event::kMove : Event::kCursor;
        understood = ReadFloat(NextWord(rest), event.m_x) && ReadFloat(NextWord(rest), event.m_y) && rest.empty();
    } else if (kind == "wheel") {
        event.m_kind = Event::kWheel;
        understood = ReadFloat(NextWord(rest), event.m_x) && rest.empty();
    } else if (kind == "text") {
        event.m_kind = Event::kText;
        event.m_text = rest;
        understood = !rest.empty();
    } else {
        understood = false;
    }
    if (!understood) {
        ++m_refusedLines;
        DebugLog(kLogWarning, kLogChannelGeneral, "Input replay: line not understood: %.200s",
                 std::string(line).c_str());
    }
    return understood;
}

void CInputReplay::ReadNewLines(int64_t nowMilliseconds)
{
    if (!m_file.is_open()) {
        return;
    }
    // A read that met the end of the file leaves the stream failed; clear it to see what was appended since.
    m_file.clear();
    m_file.seekg(m_readOffset);
    char buffer[4096];
    // The last, shorter block makes read fail but still has a count, so it is handled before the
    // next pass ends the loop.
    while (m_file.read(buffer, sizeof(buffer)) || m_file.gcount() > 0) {
        const auto count = static_cast<size_t>(m_file.gcount());
        m_readOffset += static_cast<std::streamoff>(count);
        for (size_t i = 0; i < count; ++i) {
            // Bytes without a line end wait in m_partialLine for a later call, so a line written
            // in two parts is parsed once, when its '\n' arrives.
            if (buffer[i] != '\n') {
                if (m_partialLine.size() < kMaxLineBytes) {
                    m_partialLine.push_back(buffer[i]);
                }
                continue;
            }
            Event event;
            if (ParseLine(m_partialLine, event)) {
                // The wait counts from the later of the previous due time and now. With the last
                // event due at 500 and now 2000, a wait of 100 gives 2100, and a following line
                // with 50 gives 2150. Due times therefore never decrease, and the queue stays
                // sorted.
                m_lastDue = std::max(m_lastDue, nowMilliseconds) + event.m_waitMilliseconds;
                m_pending.emplace_back(m_lastDue, std::move(event));
            }
            m_partialLine.clear();
        }
    }
}

void CInputReplay::Deliver(CInputSdl& input, int64_t nowMilliseconds)
{
    ReadNewLines(nowMilliseconds);
    // Looking at the front is enough as the queue is in due order. After a slow frame several
    // events may go out in one call; a key's press and release together still leave its press set
    // for that frame.
    while (!m_pending.empty() && m_pending.front().first <= nowMilliseconds) {
        Send(input, m_pending.front().second);
        m_pending.pop_front();
    }
}

}  // namespace App
