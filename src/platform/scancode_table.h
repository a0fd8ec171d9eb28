#pragma once
// Physical keys (SDL scancodes, which follow the USB usage table) to the Windows virtual-key codes 0-255 that the
// bindings and the settings file store. The mapping is positional, as on a US layout, and the modifiers map to
// their side-less codes (Shift 0x10, Ctrl 0x11, Alt 0x12), as the game's keyboard input has always reported them.

#include <cstdint>

namespace App {

// 0 for a key without a virtual-key code.
uint8_t VirtualKeyFromScancode(int scancode);

}  // namespace App
