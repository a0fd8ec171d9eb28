#pragma once
// The game pad: the first connected SDL game controller, read once per frame. Triggers and sticks pass through the
// same dead zones and thresholds whatever the controller, so bindings behave alike on every pad. Main thread only.

#include <cstdint>

#include "platform/input.h"

struct _SDL_GameController;

namespace App {

// Pad codes: bit numbers of the button sets.
enum PadCode : uint16_t {
    kPadA = 0,
    kPadB = 1,
    kPadX = 2,
    kPadY = 3,
    kPadLeftShoulder = 4,
    kPadRightShoulder = 5,
    kPadBack = 6,
    kPadStart = 7,
    kPadLeftStick = 8,
    kPadRightStick = 9,
    kPadDpadLeft = 10,
    kPadDpadRight = 11,
    kPadDpadUp = 12,
    kPadDpadDown = 13,
    kPadLeftTrigger = 14,
    kPadRightTrigger = 15,
    kPadLeftStickLeft = 16,
    kPadLeftStickRight = 17,
    kPadLeftStickUp = 18,
    kPadLeftStickDown = 19,
    kPadRightStickLeft = 20,
    kPadRightStickRight = 21,
    kPadRightStickUp = 22,
    kPadRightStickDown = 23,
    kPadCodeCount = 24,
};

// Pad axes: left trigger, right trigger, left stick x, y, right stick x, y (y grows upward).
enum PadAxis : uint16_t { kAxisLeftTrigger = 0, kAxisRightTrigger, kAxisLeftX, kAxisLeftY, kAxisRightX, kAxisRightY };

// One reading of a pad in the classic layout: digital buttons as PadCode bits 0-13, triggers 0-255, sticks
// -32768..32767 with y up.
struct PadState {
    uint32_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
};

class CInputControllerSdl final : public CInputController {
public:
    static constexpr float kLeftStickDeadZone = 7849.0f;
    static constexpr float kRightStickDeadZone = 8689.0f;
    static constexpr uint8_t kTriggerThreshold = 30;
    static constexpr uint8_t kNoPad = 255;

    ~CInputControllerSdl() override;

    void Poll() override;
    void Reset() override;
    bool ButtonDown(uint16_t code) override;
    bool ButtonPressed(uint16_t code) override;
    bool ButtonReleased(uint16_t code) override;
    bool AnyButtonDown() override { return m_down != 0; }
    bool AnyButtonPressed() override { return m_pressed != 0; }
    bool IsAnyDown() override { return m_anyDown != 0; }
    bool IsAnyPressed() override { return m_anyPressed != 0; }
    float GetAxis(uint16_t index) override;
    void SetVibration(float left, float right) override;

    // Take one reading (what Poll does once it has read the controller).
    void ApplyState(const PadState& state);
    // A radial dead zone: 0 at its edge, 1 at full tilt, the direction kept.
    static void ApplyStickDeadZone(float x, float y, float deadZone, float& outX, float& outY);
    static float TriggerValue(uint8_t raw);

    uint8_t m_anyDown = 0;
    uint8_t m_anyPressed = 0;
    uint8_t m_padIndex = kNoPad;
    PadState m_state;
    float m_axes[6] = {};
    uint32_t m_previousDown = 0;
    uint32_t m_down = 0;
    uint32_t m_pressed = 0;
    uint32_t m_released = 0;
    CInput* m_owner = nullptr;

private:
    bool FindPad();
    bool ReadState(PadState& state);
    void SetButton(uint16_t code, bool down);
    void ClosePad();

    _SDL_GameController* m_controller = nullptr;
};

}  // namespace App
