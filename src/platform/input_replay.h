#pragma once
// A test aid: timed keyboard, mouse and text events read from a file and handed to the SDL input device as if the
// desktop had sent them, so scripted play runs the same input path as a person, with or without a display.
//
// The file holds one event per line, "<wait> <event> [arguments]", the wait in milliseconds after the event before
// it ('#' starts a comment line):
//   <wait> key <SDL key name> down|up    a key by its SDL name ("W", "Space", "Return", "Left Shift", "F3")
//   <wait> button left|right|middle|x1|x2 down|up
//   <wait> move <dx> <dy>                relative mouse motion in pixels
//   <wait> cursor <x> <y>                the cursor at a window pixel, where it stays until the next one
//   <wait> wheel <notches>               positive away from the user
//   <wait> text <UTF-8 text to the end of the line>
// Lines appended while the program runs are read as they arrive, so a driver can feed the program step by step: an
// appended event's wait counts from when its line was read if that is later than the event before it.
// Main thread only.

#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <string_view>

namespace App {

class CInputSdl;

class CInputReplay {
public:
    struct Event {
        enum Kind : uint8_t { kKey, kButton, kMove, kCursor, kWheel, kText };
        int64_t m_waitMilliseconds = 0;
        Kind m_kind = kKey;
        bool m_down = false;
        int32_t m_code = 0;       // the SDL scancode of a key, the SDL button number of a button
        uint16_t m_modifiers = 0;  // SDL's modifier bits held with a key, itself included
        float m_x = 0.0f;         // motion, cursor position or wheel notches (x)
        float m_y = 0.0f;
        std::string m_text;
    };

    // The file named by ORRIVANE_INPUT_REPLAY or "--input-replay <path>", set before the platform starts.
    static void SetPath(std::string path);
    static const std::string& Path();

    // False when the file cannot be opened.
    bool Open(const std::string& path);
    // Reads what was appended since the last call and hands every event due at nowMilliseconds (counted from any
    // fixed start, never going back) to the device, in file order.
    void Deliver(CInputSdl& input, int64_t nowMilliseconds);
    // One line of the file as an event; false for a comment, an empty line or a line that is not understood. The
    // modifier keys held so far go into a key event, and a key event updates them.
    bool ParseLine(std::string_view line, Event& event);

    // Lines that were not understood (each is logged and skipped).
    uint32_t m_refusedLines = 0;

private:
    void ReadNewLines(int64_t nowMilliseconds);

    std::ifstream m_file;
    std::streamoff m_readOffset = 0;
    std::string m_partialLine;
    std::deque<std::pair<int64_t, Event>> m_pending;  // due time and event
    int64_t m_lastDue = 0;
    uint16_t m_modifiers = 0;  // SDL's KMOD bits of the modifier keys held by the replay
};

}  // namespace App
