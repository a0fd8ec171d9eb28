/*
 * Checks the two lookups that turn a key into something that can be shown:
 * App::VirtualKeyFromScancode maps an SDL scancode to a one-byte virtual key code, and
 * App::InputName turns a device and a code into text. The first test fixes single codes and the
 * range limits, the second feeds one lookup into the other, and the last checks names alone.
 */
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "platform/input.h"
#include "platform/input_names.h"
#include "platform/scancode_table.h"

namespace {

TEST(ScancodeTableTest, SpotChecksAcrossTheKeyboard)
{
    struct Case {
        SDL_Scancode scancode;
        uint8_t virtualKey;
    };
    // Left and right Shift, Ctrl and Alt share one code, as do Return and keypad Enter, while the
    // two GUI keys stay apart. A result of 0 means no virtual key.
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},          {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_RETURN, 0x0D},
        {SDL_SCANCODE_ESCAPE, 0x1B},    {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},
        {SDL_SCANCODE_SPACE, 0x20},     {SDL_SCANCODE_MINUS, 0xBD},     {SDL_SCANCODE_EQUALS, 0xBB},
        {SDL_SCANCODE_GRAVE, 0xC0},     {SDL_SCANCODE_SLASH, 0xBF},     {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
        {SDL_SCANCODE_F1, 0x70},        {SDL_SCANCODE_F12, 0x7B},       {SDL_SCANCODE_F13, 0x7C},
        {SDL_SCANCODE_F24, 0x87},       {SDL_SCANCODE_LSHIFT, 0x10},    {SDL_SCANCODE_RSHIFT, 0x10},
        {SDL_SCANCODE_LCTRL, 0x11},     {SDL_SCANCODE_RCTRL, 0x11},     {SDL_SCANCODE_LALT, 0x12},
        {SDL_SCANCODE_RALT, 0x12},      {SDL_SCANCODE_LGUI, 0x5B},      {SDL_SCANCODE_RGUI, 0x5C},
        {SDL_SCANCODE_UP, 0x26},        {SDL_SCANCODE_DOWN, 0x28},      {SDL_SCANCODE_LEFT, 0x25},
        {SDL_SCANCODE_RIGHT, 0x27},     {SDL_SCANCODE_HOME, 0x24},      {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_KP_0, 0x60},      {SDL_SCANCODE_KP_9, 0x69},      {SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_CAPSLOCK, 0x14},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_PAUSE, 0x13},   {SDL_SCANCODE_APPLICATION, 0x5D},
        {SDL_SCANCODE_AUDIOPLAY, 0xB3}, {SDL_SCANCODE_UNKNOWN, 0},      {SDL_SCANCODE_POWER, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(App::VirtualKeyFromScancode(c.scancode), c.virtualKey) << "scancode " << c.scancode;
    }
    // One step outside the scancode range at either end must give 0, the same answer as an
    // unmapped key.
    EXPECT_EQ(App::VirtualKeyFromScancode(-1), 0);
    EXPECT_EQ(App::VirtualKeyFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST(ScancodeTableTest, EveryLetterDigitAndFunctionKeyHasItsNamedCode)
{
    for (int i = 0; i < 26; ++i) {
        const uint8_t code = App::VirtualKeyFromScancode(SDL_SCANCODE_A + i);
        EXPECT_EQ(App::InputName(App::kDeviceKey, code), std::u16string(1, static_cast<char16_t>(u'A' + i)));
    }
    for (int i = 0; i < 24; ++i) {
        // SDL numbers F1 to F12 and F13 to F24 as two separate runs, so i = 12 must restart at
        // SDL_SCANCODE_F13 + 0, named F13.
        const int scancode = i < 12 ? SDL_SCANCODE_F1 + i : SDL_SCANCODE_F13 + (i - 12);
        const std::string name = "F" + std::to_string(i + 1);
        EXPECT_EQ(App::InputName(App::kDeviceKey, App::VirtualKeyFromScancode(scancode)),
                  std::u16string(name.begin(), name.end()));
    }
}

TEST(InputNamesTest, NamesByDeviceAndCode)
{
    struct Case {
        uint8_t device;
        uint16_t code;
        std::u16string name;
    };
    // Two codes may share a name (0x24 and 0xAC), and some unnamed key codes come back as hex
    // text. Codes just past a device's last input (mouse 11, pad 24) and device 0 give an empty
    // string.
    const Case cases[] = {
        {App::kDeviceKey, 0x08, u"Backspace"},  {App::kDeviceKey, 0x0A, u"0x0A"},     {App::kDeviceKey, 0x24, u"Home"},
        {App::kDeviceKey, 0xAC, u"Home"},       {App::kDeviceKey, 0x5E, u"0x5E"},     {App::kDeviceKey, 0x60, u"NUM 0"},
        {App::kDeviceKey, 0x6C, u"NUM ,"},      {App::kDeviceKey, 0xC1, u"0xC1"},     {App::kDeviceKey, 0xDC, u"\\"},
        {App::kDeviceKey, 0xE0, u"0xE0"},       {App::kDeviceKey, 0xE9, u"OEM"},      {App::kDeviceKey, 0xFE, u"OEM Clear"},
        {App::kDeviceKey, 0xFF, u""},           {App::kDeviceMouse, 0, u"Left Mouse"}, {App::kDeviceMouse, 10, u"Mouse Delta Y"},
        {App::kDeviceMouse, 11, u""},           {App::kDevicePad, 0, u"(Button) A"},  {App::kDevicePad, 23, u"(Axis) RStick Down"},
        {App::kDevicePad, 24, u""},             {0, 1, u""},
    };
    for (const Case& c : cases) {
        // The cast prints the device as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(App::InputName(c.device, c.code), c.name) << int(c.device) << " " << c.code;
    }
}

}  // namespace
