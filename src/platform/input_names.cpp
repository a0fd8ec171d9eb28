/*
 * Turns a device kind and an input code into display text. InputName picks the device: mouse and
 * pad codes index their table directly, while KeyName works out digits, letters, keypad and
 * function keys from the code, searches a table for others and falls back to hexadecimal. Names
 * are kept as narrow text and widened to UTF-16 last. Nothing here changes at run time, so the
 * same code reads the same on every call.
 */
#include "platform/input_names.h"

#include <cstdio>
#include <string_view>

#include "platform/input.h"

namespace App {

namespace {

// The position is the pad code, so the order must not change: 14 is "(Button) LTrigger" and 16,
// the first stick direction, is "(Axis) LStick Left".
constexpr std::string_view kPadNames[] = {
    "(Button) A",           "(Button) B",          "(Button) X",           "(Button) Y",
    "(Button) LB",          "(Button) RB",         "(Button) Back",        "(Button) Start",
    "(Button) Analog Left", "(Button) Analog Right", "(Button) Dpad Left",  "(Button) Dpad Right",
    "(Button) Dpad Up",     "(Button) Dpad Down",  "(Button) LTrigger",    "(Button) RTrigger",
    "(Axis) LStick Left",   "(Axis) LStick Right", "(Axis) LStick Up",     "(Axis) LStick Down",
    "(Axis) RStick Left",   "(Axis) RStick Right", "(Axis) RStick Up",     "(Axis) RStick Down",
};

// Indexed by mouse code in the same way: 5 is "Mouse Wheel Up" and 10, the last, is "Mouse Delta
// Y".
constexpr std::string_view kMouseNames[] = {
    "Left Mouse",       "Right Mouse", "Middle Mouse", "Mouse Button 4", "Mouse Button 5", "Mouse Wheel Up",
    "Mouse Wheel Down", "Mouse X",     "Mouse Y",      "Mouse Delta X",  "Mouse Delta Y",
};

struct NamedKey {
    uint8_t code;
    std::string_view name;
};

// Holds codes outside the ranges KeyName handles itself. Names are not unique ("Home" is both 0x24
// and 0xAC, "OEM" occurs several times), so a name cannot be turned back into a code.
constexpr NamedKey kKeyNames[] = {
    {0x08, "Backspace"},   {0x09, "Tab"},          {0x0C, "Clear"},        {0x0D, "Enter"},
    {0x10, "Shift"},       {0x11, "Ctrl"},         {0x12, "Alt"},          {0x13, "Pause"},
    {0x14, "Caps Lock"},   {0x15, "IME Kana"},     {0x16, "IME On"},       {0x17, "IME Junja"},
    {0x18, "IME Final"},   {0x19, "IME Hanja"},    {0x1A, "IME Off"},      {0x1B, "Escape"},
    {0x1C, "IME Convert"}, {0x1D, "IME Non-Convert"}, {0x1E, "IME Accept"}, {0x1F, "IME Mode Change"},
    {0x20, "Space"},       {0x21, "Page Up"},      {0x22, "Page Down"},    {0x23, "End"},
    {0x24, "Home"},        {0x25, "Left"},         {0x26, "Up"},           {0x27, "Right"},
    {0x28, "Down"},        {0x29, "Select"},       {0x2A, "Print"},        {0x2B, "Execute"},
    {0x2C, "Print Screen"}, {0x2D, "Insert"},      {0x2E, "Delete"},       {0x2F, "Help"},
    {0x5B, "LWin"},        {0x5C, "RWin"},         {0x5D, "Applications"}, {0x5F, "Sleep"},
    {0x6A, "NUM *"},       {0x6B, "NUM +"},        {0x6C, "NUM ,"},        {0x6D, "NUM -"},
    {0x6E, "NUM ."},       {0x6F, "NUM /"},        {0x90, "Num Lock"},     {0x91, "Scroll Lock"},
    {0xA0, "LShift"},      {0xA1, "RShift"},       {0xA2, "LCtrl"},        {0xA3, "RCtrl"},
    {0xA4, "LMenu"},       {0xA5, "RMenu"},        {0xA6, "Back"},         {0xA7, "Forward"},
    {0xA8, "Refresh"},     {0xA9, "Stop"},         {0xAA, "Search"},       {0xAB, "Favorites"},
    {0xAC, "Home"},        {0xAD, "Volume Mute"},  {0xAE, "Volume Down"},  {0xAF, "Volume Up"},
    {0xB0, "Media Next"},  {0xB1, "Media Prev"},   {0xB2, "Media Stop"},   {0xB3, "Media Play"},
    {0xB4, "Launch Mail"}, {0xB5, "Launch Media"}, {0xB6, "Launch App1"},  {0xB7, "Launch App2"},
    {0xBA, ";"},           {0xBB, "+"},            {0xBC, ","},            {0xBD, "-"},
    {0xBE, "."},           {0xBF, "/"},            {0xC0, "~"},            {0xDB, "["},
    {0xDC, "\\"},          {0xDD, "]"},            {0xDE, "'"},            {0xDF, "OEM 8"},
    {0xE1, "OEM"},         {0xE2, "OEM 102"},      {0xE3, "OEM"},          {0xE4, "OEM"},
    {0xE5, "Process Key"}, {0xE6, "OEM"},          {0xE7, "Packet"},       {0xE8, "E8"},
    {0xF6, "Attn"},        {0xF7, "CrSel"},        {0xF8, "ExSel"},        {0xF9, "Erase EOF"},
    {0xFA, "Play"},        {0xFB, "Zoom"},         {0xFC, "No Name"},      {0xFD, "PA 1"},
    {0xFE, "OEM Clear"},
};

// Makes one UTF-16 unit of each byte, which is right for ASCII only; a name with other characters
// would need real UTF-8 decoding.
std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::string KeyName(uint8_t code)
{
    // The codes of digits and letters equal their ASCII characters, so the code itself is the
    // name.
    if (code >= '0' && code <= '9') {
        return std::string(1, static_cast<char>(code));
    }
    if (code >= 'A' && code <= 'Z') {
        return std::string(1, static_cast<char>(code));
    }
    if (code >= 0x60 && code <= 0x69) {
        return "NUM " + std::to_string(code - 0x60);
    }
    // F1 to F24: 0x7B gives 0x7B - 0x70 + 1 = 12, so "F12".
    if (code >= 0x70 && code <= 0x87) {
        return "F" + std::to_string(code - 0x70 + 1);
    }
    if (code >= 0xE9 && code <= 0xF5) {
        return "OEM";
    }
    for (const NamedKey& key : kKeyNames) {
        if (key.code == code) {
            return std::string(key.name);
        }
    }
    // The longest text is four characters and the terminating zero, such as "0x07".
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", code);
    return text;
}

}  // namespace

std::u16string InputName(uint8_t deviceKind, uint16_t code)
{
    switch (deviceKind) {
    case kDeviceKey:
        // The range is checked before the cast to eight bits; otherwise 0x141 would be cut to 0x41
        // and read "A". 255 has no name and gives an empty text.
        return code < 255 ? Widen(KeyName(static_cast<uint8_t>(code))) : std::u16string();
    case kDeviceMouse:
        // The table's length is the limit, so a name added at the end is reachable without another
        // change.
        return code < std::size(kMouseNames) ? Widen(kMouseNames[code]) : std::u16string();
    case kDevicePad:
        return code < std::size(kPadNames) ? Widen(kPadNames[code]) : std::u16string();
    default:
        return {};
    }
}

}  // namespace App
