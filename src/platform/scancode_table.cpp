/*
 * Answers key lookups from an array indexed by scancode that is built entirely at compile time.
 * BuildTable starts with zeros, fills the regular runs (letters, digits, keypad digits, function
 * keys) by arithmetic and then adds the irregular keys from kKeys. VirtualKeyFromScancode only
 * checks the range and reads the result, so it needs no setup call and no lock.
 */
#include "platform/scancode_table.h"

#include <SDL_scancode.h>

#include <array>

namespace App {

namespace {

// One irregular mapping. Several scancodes may share a virtual key, so the table cannot be
// inverted: Return, keypad Enter and Return2 all give 0x0D.
struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};

// Holds keys that follow no common run. Keypad 0 is here because its scancode comes after keypad 9
// while its code, 0x60, comes before keypad 1's 0x61. Left and right Ctrl, Shift and Alt share a
// code, but the two GUI keys keep separate ones.
constexpr ScancodeKey kKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_EQUALS, 0x92},
    {SDL_SCANCODE_EXECUTE, 0x2B},
    {SDL_SCANCODE_HELP, 0x2F},
    {SDL_SCANCODE_MENU, 0x5D},
    {SDL_SCANCODE_SELECT, 0x29},
    {SDL_SCANCODE_STOP, 0xA9},
    {SDL_SCANCODE_MUTE, 0xAD},
    {SDL_SCANCODE_VOLUMEUP, 0xAF},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_KP_COMMA, 0x6C},
    {SDL_SCANCODE_INTERNATIONAL1, 0xC1},
    {SDL_SCANCODE_INTERNATIONAL2, 0x15},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},
    {SDL_SCANCODE_LANG1, 0x15},
    {SDL_SCANCODE_LANG2, 0x19},
    {SDL_SCANCODE_LANG3, 0xF1},
    {SDL_SCANCODE_LANG4, 0xF2},
    {SDL_SCANCODE_LANG5, 0xF3},
    {SDL_SCANCODE_SYSREQ, 0x2C},
    {SDL_SCANCODE_CANCEL, 0x03},
    {SDL_SCANCODE_CLEAR, 0x0C},
    {SDL_SCANCODE_PRIOR, 0x21},
    {SDL_SCANCODE_RETURN2, 0x0D},
    {SDL_SCANCODE_SEPARATOR, 0x6C},
    {SDL_SCANCODE_CRSEL, 0xF7},
    {SDL_SCANCODE_EXSEL, 0xF8},
    {SDL_SCANCODE_KP_CLEAR, 0x0C},
    {SDL_SCANCODE_KP_CLEARENTRY, 0x0C},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_AUDIONEXT, 0xB0},
    {SDL_SCANCODE_AUDIOPREV, 0xB1},
    {SDL_SCANCODE_AUDIOSTOP, 0xB2},
    {SDL_SCANCODE_AUDIOPLAY, 0xB3},
    {SDL_SCANCODE_AUDIOMUTE, 0xAD},
    {SDL_SCANCODE_MEDIASELECT, 0xB5},
    {SDL_SCANCODE_MAIL, 0xB4},
    {SDL_SCANCODE_CALCULATOR, 0xB7},
    {SDL_SCANCODE_COMPUTER, 0xB6},
    {SDL_SCANCODE_AC_SEARCH, 0xAA},
    {SDL_SCANCODE_AC_HOME, 0xAC},
    {SDL_SCANCODE_AC_BACK, 0xA6},
    {SDL_SCANCODE_AC_FORWARD, 0xA7},
    {SDL_SCANCODE_AC_STOP, 0xA9},
    {SDL_SCANCODE_AC_REFRESH, 0xA8},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xAB},
    {SDL_SCANCODE_SLEEP, 0x5F},
};

// Evaluated by the compiler, so a scancode outside the array is a build error, not a stray write
// at run time.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> BuildTable()
{
    // Zero-filled, so a scancode that nothing below sets reads as having no virtual key.
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    // Letters and the digit row run in order in both code sets (the digit row starts at 1 and ends with 0).
    for (int i = 0; i < 26; ++i) {
        table[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
    }
    // Stops at 9 because 0 follows 9 among the scancodes but precedes 1 among the codes. The last
    // step, i = 8, gives '9' (0x39) and keypad 9 (0x69).
    for (int i = 0; i < 9; ++i) {
        table[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
        table[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(0x61 + i);
    }
    table[SDL_SCANCODE_0] = '0';
    // F1 to F12 and F13 to F24 are two separate scancode runs but one unbroken code range: i = 11
    // gives F12 = 0x7B and F24 = 0x87.
    for (int i = 0; i < 12; ++i) {
        table[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x70 + i);
        table[SDL_SCANCODE_F13 + i] = static_cast<uint8_t>(0x7C + i);
    }
    // Runs last, so a row here would override a value set by the loops, and of two rows for one
    // scancode the later would win.
    for (const ScancodeKey& key : kKeys) {
        table[key.scancode] = key.virtualKey;
    }
    return table;
}

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kTable = BuildTable();

}  // namespace

uint8_t VirtualKeyFromScancode(int scancode)
{
    // Checked while still signed: a negative value cast to size_t would index far past the end.
    // The upper bound is exclusive, as SDL_NUM_SCANCODES is the array's size.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return kTable[static_cast<size_t>(scancode)];
}

}  // namespace App
