#include "gameinfo/settings_blocks.h"

namespace App {

namespace {

enum : uint8_t { kNone = 0, kKey = 1, kMouse = 2, kPad = 3 };

// The codes each device's name table holds: virtual keys 0-254, mouse codes 0-10, pad codes 0-23.
constexpr uint16_t kLastCode[] = {0, 254, 10, 23};

struct DefaultBinding {
    SettingsBinding keyboard[2];  // scheme 0, columns 0 and 1
    SettingsBinding pad;          // scheme 1, column 0; its column 1 is always empty
};

constexpr DefaultBinding kDefaults[kBindingSlots] = {
    {{{kMouse, 0}, {}}, {kPad, 0}},          // 0 interface primary click: Left Mouse, A
    {{{kMouse, 1}, {}}, {kPad, 2}},          // 1 interface secondary click: Right Mouse, X
    {{{kKey, 0x1B}, {}}, {kPad, 1}},         // 2 menu back: Escape, B
    {{{kKey, 0x1B}, {}}, {kPad, 7}},         // 3 pause: Escape, Start
    {{{kKey, 'W'}, {kKey, 0x26}}, {kPad, 18}},  // 4 forward: W, Up; left stick up
    {{{kKey, 'S'}, {kKey, 0x28}}, {kPad, 19}},  // 5 back: S, Down; left stick down
    {{{kKey, 'A'}, {kKey, 0x25}}, {kPad, 16}},  // 6 left: A, Left; left stick left
    {{{kKey, 'D'}, {kKey, 0x27}}, {kPad, 17}},  // 7 right: D, Right; left stick right
    {{{kMouse, 10}, {}}, {kPad, 22}},        // 8 look up: Mouse Delta Y; right stick up
    {{{kMouse, 10}, {}}, {kPad, 23}},        // 9 look down: Mouse Delta Y; right stick down
    {{{kMouse, 9}, {}}, {kPad, 20}},         // 10 look left: Mouse Delta X; right stick left
    {{{kMouse, 9}, {}}, {kPad, 21}},         // 11 look right: Mouse Delta X; right stick right
    {{{kKey, 0x10}, {}}, {kPad, 4}},         // 12 sprint: Shift, left shoulder
    {{{kKey, 0x20}, {}}, {kPad, 0}},         // 13 jump: Space, A
    {{{kKey, 'F'}, {}}, {kPad, 2}},          // 14 interact: F, X
    {{{kMouse, 0}, {}}, {kPad, 15}},         // 15 strike: Left Mouse, right trigger
    {{{kMouse, 1}, {}}, {kPad, 5}},          // 16 place: Right Mouse, right shoulder
    {{{kKey, 'Q'}, {}}, {kPad, 9}},          // 17 drop: Q, right stick press
    {{{kMouse, 5}, {}}, {kPad, 10}},         // 18 item bar one way: Mouse Wheel Up, D-pad left
    {{{kMouse, 6}, {}}, {kPad, 11}},         // 19 item bar other way: Mouse Wheel Down, D-pad right
    {{{kKey, 'I'}, {}}, {kPad, 13}},         // 20 inventory: I, D-pad down
    {{{kKey, 'T'}, {}}, {}},                 // 21 terminal: T
    {{{kKey, 'G'}, {}}, {kPad, 6}},          // 22 action 19: G, Back
    {{{kKey, 'K'}, {}}, {}},                 // 23 action 20: K
    {{{kKey, 0x0D}, {}}, {}},                // 24 chat: Enter
    {{{kKey, 0x74}, {}}, {}},                // 25 debug lines: F5
};

}  // namespace

BindingTable::BindingTable()
{
    for (uint32_t slot = 0; slot < kBindingSlots; ++slot) {
        m_cells[0][slot][0] = kDefaults[slot].keyboard[0];
        m_cells[0][slot][1] = kDefaults[slot].keyboard[1];
        m_cells[1][slot][0] = kDefaults[slot].pad;
        m_cells[1][slot][1] = SettingsBinding{};
    }
}

bool IsValidBinding(const SettingsBinding& binding)
{
    return binding.m_device <= kPad && binding.m_code <= kLastCode[binding.m_device];
}

}  // namespace App
