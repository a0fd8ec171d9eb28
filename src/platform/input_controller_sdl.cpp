/*
 * Turns the raw state of one SDL game controller into button bits with press and release edges,
 * and into six scaled axes. Poll finds or reopens the pad, reads it into a PadState and hands that
 * to ApplyState. There the axes are computed before the trigger and stick direction buttons, which
 * are derived from them. Edges compare a reading with the one before it, so a second reading
 * within a frame would already turn a new press into a held button.
 */
#include "platform/input_controller_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace App {

namespace {

// Bits 0-13 (0x3FFF): the buttons SDL reports as digital, without the trigger and stick direction
// bits derived from axes.
constexpr uint32_t kDigitalButtonMask = (1u << 14) - 1;
constexpr float kStickMax = 32767.0f;

// SDL's classic layout in pad-code order.
constexpr struct {
    SDL_GameControllerButton button;
    uint16_t code;
} kButtonMap[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},          {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftStick},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, kPadA},                  {SDL_CONTROLLER_BUTTON_B, kPadB},
    {SDL_CONTROLLER_BUTTON_X, kPadX},                  {SDL_CONTROLLER_BUTTON_Y, kPadY},
};

// SDL triggers run 0..32767; the thresholds are defined on the classic 0..255 range.
uint8_t TriggerByte(Sint16 value)
{
    // The clamp turns a negative reading into 0. The product is formed in int before the division:
    // 16384 * 255 / 32767 gives 127.
    return static_cast<uint8_t>(std::clamp<int>(value, 0, 32767) * 255 / 32767);
}

// SDL sticks grow downward in y; the game's stick y grows upward.
int16_t FlipY(Sint16 value)
{
    // Negating -32768 gives 32768, one more than int16_t holds, so the clamp brings it to 32767.
    return static_cast<int16_t>(std::clamp<int>(-static_cast<int>(value), -32768, 32767));
}

}  // namespace

CInputControllerSdl::~CInputControllerSdl()
{
    ClosePad();
}

void CInputControllerSdl::ClosePad()
{
    if (m_controller != nullptr) {
        SDL_GameControllerClose(m_controller);
        m_controller = nullptr;
    }
    m_padIndex = kNoPad;
}

bool CInputControllerSdl::FindPad()
{
    // Releases the old handle before another is opened and sets the index to kNoPad, so a failed
    // search leaves no pad selected.
    ClosePad();
    // Until SDL's controller subsystem runs there is nothing to list. The index stays kNoPad, so
    // the next Poll tries again.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        return false;
    }
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_IsGameController(index) == SDL_FALSE) {
            continue;
        }
        m_controller = SDL_GameControllerOpen(index);
        if (m_controller != nullptr) {
            // Readers take an index above 3 as no pad, so a controller found at joystick index 6
            // is stored as 3.
            m_padIndex = static_cast<uint8_t>(std::min(index, 3));
            return true;
        }
    }
    return false;
}

bool CInputControllerSdl::ReadState(PadState& state)
{
    // On failure the caller's state is left untouched; Poll applies a state only after a
    // successful read.
    if (m_controller == nullptr || SDL_GameControllerGetAttached(m_controller) == SDL_FALSE) {
        return false;
    }
    state = PadState{};
    for (const auto& entry : kButtonMap) {
        if (SDL_GameControllerGetButton(m_controller, entry.button) != 0) {
            state.buttons |= 1u << entry.code;
        }
    }
    state.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.leftX = SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.leftY = FlipY(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTY));
    state.rightX = SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTX);
    state.rightY = FlipY(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

void CInputControllerSdl::Poll()
{
    if (m_padIndex > 3 && !FindPad()) {
        return;
    }
    PadState state;
    if (!ReadState(state)) {
        // Unplugged: look again; while none is found nothing changes.
        if (!FindPad() || !ReadState(state)) {
            return;
        }
    }
    ApplyState(state);
}

void CInputControllerSdl::ApplyState(const PadState& state)
{
    m_state = state;
    // Must come before the SetButton calls: they change m_down and detect edges against this copy.
    m_previousDown = m_down;
    for (uint16_t code = 0; code < 14; ++code) {
        SetButton(code, (state.buttons & (1u << code)) != 0);
    }
    // At this point m_down mixes new digital bits with trigger and stick bits of the last reading,
    // so the mask keeps the latter out. m_anyPressed marks only the step from no digital button to
    // some: pressing B while A is held leaves it 0.
    const bool downBefore = (m_previousDown & kDigitalButtonMask) != 0;
    const bool downNow = (m_down & kDigitalButtonMask) != 0;
    m_anyPressed = (!downBefore && downNow) ? 1 : 0;
    m_anyDown = downNow ? 1 : 0;

    m_axes[kAxisLeftTrigger] = TriggerValue(state.leftTrigger);
    m_axes[kAxisRightTrigger] = TriggerValue(state.rightTrigger);
    ApplyStickDeadZone(state.leftX, state.leftY, kLeftStickDeadZone, m_axes[kAxisLeftX], m_axes[kAxisLeftY]);
    ApplyStickDeadZone(state.rightX, state.rightY, kRightStickDeadZone, m_axes[kAxisRightX], m_axes[kAxisRightY]);

    // These read the axes just computed. A trigger counts as down from raw 143, since (143 - 30) /
    // 225 is 0.502, while 142 gives 0.498.
    SetButton(kPadLeftTrigger, m_axes[kAxisLeftTrigger] > 0.5f);
    SetButton(kPadRightTrigger, m_axes[kAxisRightTrigger] > 0.5f);
    SetButton(kPadLeftStickLeft, m_axes[kAxisLeftX] < -0.5f);
    SetButton(kPadLeftStickRight, m_axes[kAxisLeftX] > 0.5f);
    SetButton(kPadLeftStickUp, m_axes[kAxisLeftY] > 0.5f);
    SetButton(kPadLeftStickDown, m_axes[kAxisLeftY] < -0.5f);
    SetButton(kPadRightStickLeft, m_axes[kAxisRightX] < -0.5f);
    SetButton(kPadRightStickRight, m_axes[kAxisRightX] > 0.5f);
    SetButton(kPadRightStickUp, m_axes[kAxisRightY] > 0.5f);
    SetButton(kPadRightStickDown, m_axes[kAxisRightY] < -0.5f);
}

float CInputControllerSdl::TriggerValue(uint8_t raw)
{
    // 225 is 255 minus the threshold of 30, so raw 30 gives 0 and raw 255 gives 1.
    return static_cast<float>(raw < kTriggerThreshold ? 0 : raw - kTriggerThreshold) / 225.0f;
}

void CInputControllerSdl::ApplyStickDeadZone(float x, float y, float deadZone, float& outX, float& outY)
{
    outX = 0.0f;
    outY = 0.0f;
    const float squared = x * x + y * y;
    if (squared <= 0.01f) {
        return;
    }
    const float magnitude = std::sqrt(squared);
    if (magnitude <= deadZone) {
        return;
    }
    // The cap keeps the scale at 1 or below even in the corners, where the magnitude exceeds
    // kStickMax. With the left dead zone, x = 20308 and y = 0 give (20308 - 7849) / 24918 = 0.5.
    const float scale = (std::min(magnitude, kStickMax) - deadZone) / (kStickMax - deadZone);
    outX = x / magnitude * scale;
    outY = y / magnitude * scale;
}

void CInputControllerSdl::SetButton(uint16_t code, bool down)
{
    // The capture fires on a held input too, not only on a new press.
    if (down && m_owner != nullptr) {
        // The result is ignored, so a button that fires the capture is still recorded as down
        // below.
        m_owner->FireCapture(kDevicePad, code);
    }
    const uint32_t bit = 1u << code;
    const bool wasDown = (m_previousDown & bit) != 0;
    m_down = down ? (m_down | bit) : (m_down & ~bit);
    // A press or release bit lasts for one reading: the next one finds the button in the same
    // state and clears it.
    m_pressed = (down && !wasDown) ? (m_pressed | bit) : (m_pressed & ~bit);
    m_released = (!down && wasDown) ? (m_released | bit) : (m_released & ~bit);
}

void CInputControllerSdl::Reset()
{
    // The button bits stay, so a button held across the reset is not taken for a new press at the
    // next reading.
    std::fill(std::begin(m_axes), std::end(m_axes), 0.0f);
    m_anyPressed = 0;
}

bool CInputControllerSdl::ButtonDown(uint16_t code)
{
    // Without a pad the bits of the last reading don't count. The bound on code keeps the shift
    // within 32 bits.
    return m_padIndex <= 3 && code < 32 && (m_down & (1u << code)) != 0;
}

bool CInputControllerSdl::ButtonPressed(uint16_t code)
{
    return m_padIndex <= 3 && code < 32 && (m_pressed & (1u << code)) != 0;
}

bool CInputControllerSdl::ButtonReleased(uint16_t code)
{
    return m_padIndex <= 3 && code < 32 && (m_released & (1u << code)) != 0;
}

float CInputControllerSdl::GetAxis(uint16_t index)
{
    return index < 6 ? m_axes[index] : 0.0f;
}

void CInputControllerSdl::SetVibration(float left, float right)
{
    if (m_controller == nullptr) {
        return;
    }
    // A classic pad keeps rumbling until told otherwise; SDL wants a duration, so ask for its longest.
    constexpr Uint32 kLongestRumbleMs = 0xFFFF;
    // SDL takes motor speeds of 0-65535. Values outside 0..1 are clamped first, as converting an
    // out-of-range float is undefined; 0.5 becomes 32767.
    const auto speed = [](float value) { return static_cast<Uint16>(std::clamp(value, 0.0f, 1.0f) * 65535.0f); };
    SDL_GameControllerRumble(m_controller, speed(left), speed(right), kLongestRumbleMs);
}

}  // namespace App
