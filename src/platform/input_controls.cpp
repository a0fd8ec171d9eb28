/*
 * Turns device state into one signed number for each action axis, which readers query instead of
 * the device. BuildTable creates the table with its modes and analog flags, ApplyControlSettings
 * fills in devices, codes and look scales, and Evaluate recomputes the values. IsActionActive and
 * ActionPresses read those stored values across both schemes, so their answers are as old as the
 * last Evaluate. Capture requests go through to the device, which holds their state.
 */
#include "platform/input_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/service_locator.h"

namespace {

// mode is an InputAxisMode and matters only to digital bindings; with analog set, EvaluateBinding
// takes the other path and never looks at the mode.
struct ActionShape {
    uint8_t mode;
    uint8_t analog;
};

// Movement and look are analog and held; sprint, jump, strike and action 19 are held; the rest react to a press.
constexpr ActionShape kActionShapes[CInputControls::kActionsPerScheme] = {
    {kAxisPressed, 0}, {kAxisPressed, 0}, {kAxisPressed, 0}, {kAxisPressed, 0}, {kAxisHeld, 1}, {kAxisHeld, 1},
    {kAxisHeld, 1},    {kAxisHeld, 1},    {kAxisHeld, 1},    {kAxisHeld, 0},    {kAxisHeld, 0}, {kAxisPressed, 0},
    {kAxisHeld, 0},    {kAxisPressed, 0}, {kAxisPressed, 0}, {kAxisPressed, 0}, {kAxisPressed, 0},
    {kAxisPressed, 0}, {kAxisPressed, 0}, {kAxisHeld, 0},    {kAxisPressed, 0}, {kAxisPressed, 0},
    {kAxisPressed, 0},
};

// Mouse codes 7-10 as analog values address the mouse axes 0-3.
constexpr uint32_t kMouseAnalogFirst = 7;
constexpr uint32_t kMouseAnalogLast = 10;

bool IsAbove(float value)
{
    // The sign is dropped, so an axis pushed in its negative direction counts as active too.
    return std::fabs(value) > CInputControls::kActiveThreshold;
}

}  // namespace

CInputControls& CInputControls::Get()
{
    static CInputControls controls;
    return controls;
}

// The locator may have no input device yet; Device() then asks again at each use.
CInputControls::CInputControls() : m_device(App::CServiceLocator::Get().m_input) {}

App::CInput* CInputControls::Device()
{
    // Once a device is found the pointer is kept and the locator is not asked again, so that
    // device must outlive the use of this object.
    if (m_device == nullptr) {
        m_device = App::CServiceLocator::Get().m_input;
    }
    return m_device;
}

App::InputPoint CInputControls::GetMousePosition()
{
    return Device() != nullptr ? m_device->GetMousePosition() : App::InputPoint{};
}

void CInputControls::BuildTable()
{
    m_schemeCount = kSchemeCount;
    m_actionsPerScheme = kActionsPerScheme;
    m_actionCount = kActionCount;
    // Replaces every entry, so bindings and look scales set earlier are lost and
    // ApplyControlSettings has to run again after this.
    m_actions.assign(m_actionCount, InputAction{});
    for (uint32_t scheme = 0; scheme < m_schemeCount; ++scheme) {
        // Schemes lie one after the other: scheme 1 starts at entry 23, so its action 5 is entry
        // 28.
        m_schemeBase = scheme * m_actionsPerScheme;
        for (uint32_t a = 0; a < m_actionsPerScheme; ++a) {
            InputAction& action = m_actions[m_schemeBase + a];
            action.m_enabled = 1;
            for (InputAxis* axis : {&action.m_primary, &action.m_secondary}) {
                *axis = InputAxis{};
                axis->m_mode = kActionShapes[a].mode;
                axis->m_positive.m_analog = kActionShapes[a].analog;
                axis->m_negative.m_analog = kActionShapes[a].analog;
            }
        }
    }
    // From here on the click queries go through the table; with the initial -1 they read the mouse
    // buttons directly.
    m_primaryClickAction = kActionPrimaryClick;
    m_secondaryClickAction = kActionSecondaryClick;
    m_schemeBase = 0;
}

void CInputControls::Evaluate()
{
    for (InputAction& action : m_actions) {
        for (InputAxis* axis : {&action.m_primary, &action.m_secondary}) {
            if (action.m_enabled == 0) {
                // Cleared rather than skipped, or readers would go on seeing the value from before
                // the action was disabled.
                axis->m_value = 0.0f;
                continue;
            }
            const float positive = EvaluateBinding(*axis, axis->m_positive, true);
            const float negative = EvaluateBinding(*axis, axis->m_negative, false);
            // Stored only after both bindings are evaluated, since kAxisPressedFromRest needs the
            // previous value in each call. With both directions held at equal scale the result is
            // 0.
            axis->m_value = positive - negative;
        }
    }
}

void CInputControls::ResetValues()
{
    // Bindings and modes stay, so an input that is still held gives its value again at the next
    // Evaluate.
    for (InputAction& action : m_actions) {
        action.m_primary.m_value = 0.0f;
        action.m_secondary.m_value = 0.0f;
    }
}

void CInputControls::ResetInput()
{
    if (Device() != nullptr) {
        m_device->Reset();
    }
    ResetValues();
}

float CInputControls::EvaluateBinding(InputAxis& axis, const InputBinding& binding, bool positive)
{
    if (Device() == nullptr) {
        return 0.0f;
    }
    App::CInput& device = *m_device;
    const auto code = static_cast<uint16_t>(binding.m_code & 0xFFFF);
    float value = 0.0f;
    if (binding.m_analog == 0) {
        bool down = false;
        bool edge = false;
        uint32_t edges = 1;  // presses this frame: a wheel's notches each count
        switch (binding.m_device) {
        case App::kDeviceKey:
            // The range check comes before the narrowing to 8 bits; without it code 256 would read
            // as key 0.
            down = code < 256 && device.KeyDown(static_cast<uint8_t>(code));
            edge = code < 256 && device.KeyPressed(static_cast<uint8_t>(code));
            break;
        case App::kDeviceMouse:
            down = code < 256 && device.MouseDown(static_cast<uint8_t>(code));
            edges = code < 256 ? device.MousePressCount(static_cast<uint8_t>(code)) : 0;
            // A press reported with a count of 0 still makes an edge, and the std::max below then
            // counts it as one.
            edge = edges > 0 || (code < 256 && device.MousePressed(static_cast<uint8_t>(code)));
            break;
        case App::kDevicePad:
            down = device.PadDown(0, code);
            edge = device.PadPressed(0, code);
            break;
        default:
            // Returns before m_triggered is written, so an unbound negative binding does not wipe
            // the down state left by the positive one.
            return 0.0f;
        }
        axis.m_triggered = down ? 1 : 0;
        switch (axis.m_mode) {
        // Three wheel notches in one frame give 3 here, which ActionPresses reports as three
        // presses at scale 1.
        case kAxisPressed: value = edge ? static_cast<float>(std::max<uint32_t>(edges, 1)) : 0.0f; break;
        case kAxisHeld: value = down ? 1.0f : 0.0f; break;
        // m_value still holds the result of the previous evaluation, so a press counts only if the
        // axis was at rest then.
        case kAxisPressedFromRest: value = (edge && !IsAbove(axis.m_value)) ? 1.0f : 0.0f; break;
        default: value = 0.0f; break;
        }
        return value * binding.m_scale;
    }

    switch (binding.m_device) {
    case App::kDeviceMouse:
        if (code >= kMouseAnalogFirst && code <= kMouseAnalogLast) {
            // Each binding takes one half of the axis. A motion of -0.6 gives 0 for the positive
            // and 0.6 for the negative binding, and Evaluate's subtraction restores -0.6.
            const float signedValue = device.GetAxis(0, static_cast<uint16_t>(code - kMouseAnalogFirst)) *
                                      (positive ? 1.0f : -1.0f);
            value = signedValue >= 0.0f ? signedValue : 0.0f;
        } else {
            value = (code < 256 && device.MouseDown(static_cast<uint8_t>(code))) ? 1.0f : 0.0f;
        }
        break;
    case App::kDevicePad: {
        // Triggers as they are; stick directions as the positive or the negative half of their axis.
        const auto half = [&](uint16_t axisIndex, bool positiveHalf) {
            const float axisValue = device.GetAxis(1, axisIndex);
            if (positiveHalf) {
                return axisValue >= 0.0f ? axisValue : 0.0f;
            }
            return axisValue <= 0.0f ? -axisValue : 0.0f;
        };
        // Codes 14-23 are the PadCode values of triggers and stick directions, and the axis
        // numbers follow PadAxis. With the left stick at x = -0.8, code 16 gives 0.8 and code 17
        // gives 0.
        switch (code) {
        case 14: value = device.GetAxis(1, 0); break;
        case 15: value = device.GetAxis(1, 1); break;
        case 16: value = half(2, false); break;
        case 17: value = half(2, true); break;
        case 18: value = half(3, true); break;
        case 19: value = half(3, false); break;
        case 20: value = half(4, false); break;
        case 21: value = half(4, true); break;
        case 22: value = half(5, true); break;
        case 23: value = half(5, false); break;
        default: value = device.PadDown(0, code) ? 1.0f : 0.0f; break;
        }
        break;
    }
    case App::kDeviceKey:
        value = (code < 256 && device.KeyDown(static_cast<uint8_t>(code))) ? 1.0f : 0.0f;
        break;
    default:
        return 0.0f;
    }
    return value * binding.m_scale;
}

uint32_t CInputControls::ActionPresses(uint32_t action) const
{
    // Also covers the time before BuildTable, when m_actionsPerScheme is 0 and the table is empty.
    if (action >= m_actionsPerScheme) {
        return 0;
    }
    float largest = 0.0f;
    for (uint32_t scheme = 0; scheme < m_schemeCount; ++scheme) {
        const InputAction& entry = m_actions[scheme * m_actionsPerScheme + action];
        largest = std::max({largest, std::abs(entry.m_primary.m_value), std::abs(entry.m_secondary.m_value)});
    }
    // An active value that rounds to 0 still counts as one press: 0.25 gives 1, 3.0 gives 3, and a
    // value within the threshold gives 0.
    return IsAbove(largest) ? std::max<uint32_t>(static_cast<uint32_t>(std::lround(largest)), 1) : 0;
}

bool CInputControls::IsActionActive(uint32_t action) const
{
    if (action >= m_actionsPerScheme) {
        return false;
    }
    // Both schemes count at once, so keyboard and pad work side by side without a switch.
    for (uint32_t scheme = 0; scheme < m_schemeCount; ++scheme) {
        const InputAction& entry = m_actions[scheme * m_actionsPerScheme + action];
        if (IsAbove(entry.m_primary.m_value) || IsAbove(entry.m_secondary.m_value)) {
            return true;
        }
    }
    return false;
}

bool CInputControls::IsPrimaryActionActive()
{
    if (m_primaryClickAction < 0) {
        return Device() != nullptr && m_device->MousePressed(App::kMouseLeft);
    }
    return IsActionActive(static_cast<uint32_t>(m_primaryClickAction));
}

bool CInputControls::IsSecondaryActionActive()
{
    if (m_secondaryClickAction < 0) {
        return Device() != nullptr && m_device->MousePressed(App::kMouseRight);
    }
    return IsActionActive(static_cast<uint32_t>(m_secondaryClickAction));
}

void CInputControls::CaptureNextInput(std::function<void(App::INPUT_CAPTURE_DATA)> callback, uint8_t kinds)
{
    // Replacing an armed callback would leave its owner waiting for a call that never comes.
    if (Device() == nullptr || m_device->m_captureArmed != 0) {
        return;
    }
    m_device->m_captureCallback = std::move(callback);
    // A mask of the kCapture bits; FireCapture passes over inputs whose kind is not in it, apart
    // from Escape.
    m_device->m_captureKinds = kinds;
    m_device->m_captureArmed = 1;
}

bool CInputControls::IsCaptureArmed()
{
    return Device() != nullptr && m_device->m_captureArmed != 0;
}

void CInputControls::CancelCapture()
{
    if (Device() != nullptr) {
        m_device->CancelCapture();
    }
}

namespace App {

void ApplyControlSettings(const ControlBindingTable& table)
{
    CInputControls& controls = CInputControls::Get();
    // ActionAt does not check its range, so an unbuilt table must be caught here. The settings are
    // not kept for later: the caller has to apply them again once BuildTable has run.
    if (controls.m_actions.size() < CInputControls::kActionCount) {
        return;
    }
    struct SlotTarget {
        uint32_t slot;
        uint32_t action;
        bool positive;
    };
    // Slots 0-3 and 12-25 fill the positive binding of actions 0-3 and 9-22; slots 4-11 the movement and look axes.
    std::vector<SlotTarget> targets;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        targets.push_back({slot, slot, true});
    }
    // Slot 12 goes to action 9 and the last slot, 25, to action 22.
    for (uint32_t slot = 12; slot < ControlBindingTable::kSlots; ++slot) {
        targets.push_back({slot, slot - 3, true});
    }
    // Each pair gives the two directions of one axis, such as slots 4 and 5 for action 8. Action 7
    // has no slot, so its bindings stay as they are.
    targets.insert(targets.end(), {{4, 8, true}, {5, 8, false}, {7, 6, true}, {6, 6, false}, {8, 5, true},
                                   {9, 5, false}, {11, 4, true}, {10, 4, false}});

    for (uint32_t scheme = 0; scheme < CInputControls::kSchemeCount; ++scheme) {
        for (uint32_t column = 0; column < 2; ++column) {
            for (const SlotTarget& target : targets) {
                InputAction& action = controls.ActionAt(scheme, target.action);
                InputAxis& axis = column == 0 ? action.m_primary : action.m_secondary;
                InputBinding& binding = target.positive ? axis.m_positive : axis.m_negative;
                // Only device and code are taken over; the mode and analog flag set by BuildTable
                // still decide how the binding is read.
                const ControlBindingTable::Slot& stored = table.bindings[scheme][target.slot][column];
                binding.m_device = stored.device;
                binding.m_code = stored.code;
            }
        }
        // Mouse motion y grows downward and a stick's y upward, hence the opposite signs of the two schemes.
        const float lookX = table.lookSensitivityX[scheme] * (scheme == 0 ? 0.25f : 5.0f);
        // At the default sensitivity of 3, scheme 0 gets 0.75 for x and -0.75 for y, and scheme 1
        // gets 15 for both.
        float lookY = table.lookSensitivityY[scheme] * (scheme == 0 ? -0.25f : 5.0f);
        if (table.invertLook[scheme] != 0) {
            lookY = -lookY;
        }
        for (uint32_t look = 0; look < 2; ++look) {
            InputAction& action = controls.ActionAt(scheme, look == 0 ? CInputControls::kActionLookX
                                                                       : CInputControls::kActionLookY);
            const float scale = look == 0 ? lookX : lookY;
            for (InputAxis* axis : {&action.m_primary, &action.m_secondary}) {
                // Both directions need the same scale, sign included, because Evaluate subtracts
                // one from the other. At -0.75 a mouse motion of 2 in y gives -1.5, and a motion
                // of -2 gives 1.5.
                axis->m_positive.m_scale = scale;
                axis->m_negative.m_scale = scale;
            }
        }
    }
}

}  // namespace App
