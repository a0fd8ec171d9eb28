#pragma once
// The input device: per-frame state of keys (Windows virtual-key codes 0-255, the codes bindings and the settings
// file store), mouse buttons, wheel and smoothed motion, typed UTF-16 text, and the game pad; plus the one-shot
// capture of the next input for the key-binding widget. CInput is the neutral base, CInputSdl the device.
// Main thread only: events arrive in the platform's pump, polling and clearing happen in the frame loop.

#include <cstdint>
#include <functional>

namespace App {

enum InputDeviceKind : uint8_t { kDeviceKey = 1, kDeviceMouse = 2, kDevicePad = 3 };

// Bits of a capture's kinds.
inline constexpr uint8_t kCaptureKeys = 1;
inline constexpr uint8_t kCaptureMouse = 2;
inline constexpr uint8_t kCapturePad = 4;

// Mouse codes: buttons 0-4, wheel 5 (up) and 6 (down), motion 7 (x) and 8 (y) as buttons; as analog values codes
// 7-10 address the four mouse axes.
enum MouseCode : uint8_t {
    kMouseLeft = 0,
    kMouseRight = 1,
    kMouseMiddle = 2,
    kMouseButton4 = 3,
    kMouseButton5 = 4,
    kMouseWheelUp = 5,
    kMouseWheelDown = 6,
    kMouseMotionX = 7,
    kMouseMotionY = 8,
};

// Mouse axes: position x, position y, motion x, motion y.
inline constexpr uint32_t kMouseAxisCount = 4;

#pragma pack(push, 1)
struct INPUT_CAPTURE_DATA {
    uint8_t m_kind = 0;
    uint16_t m_code = 0;
};
#pragma pack(pop)
static_assert(sizeof(INPUT_CAPTURE_DATA) == 3);

struct InputPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class CInput {
public:
    CInput() = default;
    virtual ~CInput() = default;
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    virtual void Init() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void Reset() = 0;
    virtual void ReleaseImeContext() = 0;
    virtual void SetImePosition(InputPoint /*point*/) {}
    virtual void ImeOn() {}
    virtual void ImeOff() {}
    virtual bool AnyInputDown() = 0;
    virtual bool AnyInputPressed() = 0;
    virtual bool KeyDown(uint8_t code) = 0;
    virtual bool KeyPressed(uint8_t code) = 0;
    virtual bool KeyReleased(uint8_t code) = 0;
    virtual bool MouseDown(uint8_t code) = 0;
    virtual bool MousePressed(uint8_t code) = 0;
    virtual bool MouseReleased(uint8_t code) = 0;
    virtual bool MouseDoubleClicked(uint8_t code) = 0;
    // How many times the button went down this frame: a wheel turned several notches within one frame presses its
    // direction once for each notch.
    virtual uint32_t MousePressCount(uint8_t code) { return MousePressed(code) ? 1 : 0; }
    virtual bool PadDown(uint8_t pad, uint16_t code) = 0;
    virtual bool PadPressed(uint8_t pad, uint16_t code) = 0;
    virtual bool PadReleased(uint8_t pad, uint16_t code) = 0;
    // Source 0: the mouse axes; source 1: the pad's axes; any other source 0.
    virtual float GetAxis(uint8_t source, uint16_t index) = 0;
    virtual InputPoint GetMousePosition() { return {}; }
    virtual float GetRepeatInterval() { return 1.0f / 30.0f; }
    virtual float GetRepeatDelay() { return 2.5f; }
    // The UTF-16 units typed this frame, in typing order (Backspace 8, Enter 13, finished compositions included).
    virtual const char16_t* Typed() const { return u""; }
    virtual uint32_t TypedCount() const { return 0; }
    // This frame's wheel movement in notches, positive away from the user.
    virtual float Wheel() const { return 0.0f; }

    // When a capture for this kind is armed: fire it once with the code and disarm. True when it fired. Escape
    // abandons any armed capture instead (true as well: the key is taken and does nothing else).
    bool FireCapture(uint8_t kind, uint16_t code);
    // Disarms the capture without firing it; its owner keeps what it had.
    void CancelCapture();

    uint8_t m_captureArmed = 0;
    uint8_t m_captureKinds = 0;
    std::function<void(INPUT_CAPTURE_DATA)> m_captureCallback;
};

// The game pad part of the device.
class CInputController {
public:
    CInputController() = default;
    virtual ~CInputController() = default;
    CInputController(const CInputController&) = delete;
    CInputController& operator=(const CInputController&) = delete;

    virtual void Poll() {}
    virtual void Reset() {}
    virtual bool ButtonDown(uint16_t /*code*/) { return false; }
    virtual bool ButtonPressed(uint16_t /*code*/) { return false; }
    virtual bool ButtonReleased(uint16_t /*code*/) { return false; }
    virtual bool AnyButtonDown() { return false; }
    virtual bool AnyButtonPressed() { return false; }
    virtual bool IsAnyDown() { return false; }
    virtual bool IsAnyPressed() { return false; }
    virtual float GetAxis(uint16_t /*index*/) { return 0.0f; }
    virtual void SetVibration(float /*left*/, float /*right*/) {}
};

}  // namespace App
