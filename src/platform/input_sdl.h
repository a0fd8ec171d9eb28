#pragma once
// The SDL input device: keyboard events become Windows virtual-key codes through the scancode table, relative mouse
// motion runs through a 10-sample smoothing filter, typed text arrives as UTF-16 units, and the first game
// controller is read each frame. Main thread only.

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/input.h"
#include "platform/input_controller_sdl.h"

union SDL_Event;
struct SDL_Window;

namespace App {

class CInputSdl : public CInput {
public:
    static constexpr uint32_t kTypedCapacity = 64;  // 63 units and the terminating zero
    static constexpr uint32_t kMotionSamples = 10;

    CInputSdl();

    void Init() override;
    void BeginFrame() override;
    void EndFrame() override;
    void Reset() override;
    void ReleaseImeContext() override {}
    void SetImePosition(InputPoint point) override;
    void ImeOn() override;
    void ImeOff() override;
    bool AnyInputDown() override { return m_anyDown != 0; }
    bool AnyInputPressed() override { return m_anyPressed != 0; }
    bool KeyDown(uint8_t code) override { return m_keysDown.test(code); }
    bool KeyPressed(uint8_t code) override { return m_keysPressed.test(code); }
    bool KeyReleased(uint8_t code) override { return m_keysReleased.test(code); }
    bool MouseDown(uint8_t code) override { return code < 32 && m_mouseDown.test(code); }
    bool MousePressed(uint8_t code) override { return code < 32 && m_mousePressed.test(code); }
    bool MouseReleased(uint8_t code) override { return code < 32 && m_mouseReleased.test(code); }
    bool MouseDoubleClicked(uint8_t code) override { return code < 32 && m_mouseDoubleClicked.test(code); }
    uint32_t MousePressCount(uint8_t code) override { return code < 32 ? m_mousePressCount[code] : 0; }
    bool PadDown(uint8_t pad, uint16_t code) override { return pad == 0 && m_pad.ButtonDown(code); }
    bool PadPressed(uint8_t pad, uint16_t code) override { return pad == 0 && m_pad.ButtonPressed(code); }
    bool PadReleased(uint8_t pad, uint16_t code) override { return pad == 0 && m_pad.ButtonReleased(code); }
    float GetAxis(uint8_t source, uint16_t index) override;
    InputPoint GetMousePosition() override { return m_mousePosition; }
    float GetRepeatInterval() override { return m_repeatInterval; }
    float GetRepeatDelay() override { return m_repeatDelay; }

    // One event taken by the platform's pump while the window has the focus.
    void OnEvent(const SDL_Event& event);
    // A key's make (down) or break (up) by virtual-key code.
    void SetKey(uint8_t code, bool make);
    // A button going down counts presses times (the notches of one wheel event), up releases it.
    void SetMouseButton(uint8_t code, bool down, uint32_t presses = 1);
    // A relative motion; without one, a zero sample (the end of every frame feeds one).
    void OnMouseMove(const float* pDelta);
    // Append UTF-16 units to the frame's typed text; what does not fit below 63 units is dropped.
    void AppendTyped(const char16_t* pUnits, uint32_t count);
    // The device's cursor position in window pixels (converted to back-buffer pixels).
    void SetCursorPosition(float x, float y);
    // Replayed input: the cursor stays at this window pixel, whatever the desktop's pointer does.
    void HoldCursor(float x, float y);

    void SetWindow(SDL_Window* pWindow) { m_window = pWindow; }
    CInputControllerSdl& Pad() { return m_pad; }
    const char16_t* Typed() const override { return m_typed; }
    uint32_t TypedCount() const override { return m_typedCount; }
    float Wheel() const override { return m_wheel; }
    InputPoint Motion() const { return m_motion; }

    char16_t m_typed[kTypedCapacity] = {};
    uint32_t m_typedCount = 0;
    uint8_t m_anyDown = 0;
    uint8_t m_anyPressed = 0;
    std::bitset<256> m_keysDown;
    std::bitset<256> m_keysPressed;
    std::bitset<256> m_keysReleased;
    std::bitset<32> m_mouseDown;
    std::bitset<32> m_mousePressed;
    std::bitset<32> m_mouseReleased;
    std::bitset<32> m_mouseDoubleClicked;
    std::array<uint32_t, 32> m_mousePressCount = {};
    float m_mouseAxes[kMouseAxisCount] = {};
    uint32_t m_sampleCount = 0;
    InputPoint m_samples[kMotionSamples] = {};
    InputPoint m_mousePosition;
    float m_wheel = 0.0f;
    InputPoint m_motion;
    uint32_t m_keyboardSpeed = 31;
    float m_repeatInterval = 0.0f;
    uint32_t m_keyboardDelay = 1;
    float m_repeatDelay = 0.0f;
    uint8_t m_imeOpen = 0;

private:
    void ReadRepeatSettings();
    void OnKeyEvent(const SDL_Event& event);
    void OnTextInput(const char* pUtf8);
    void ClearFrame();

    CInputControllerSdl m_pad;
    SDL_Window* m_window = nullptr;
    bool m_cursorHeld = false;
    InputPoint m_heldCursor;
};

}  // namespace App
