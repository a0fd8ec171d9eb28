#pragma once
// Gameplay and interface code reads input actions, never keys. One table holds 23 actions in each of two binding
// schemes (0 keyboard and mouse, 1 game pad); every action has two axes (the two binding columns of the settings)
// and every axis a positive and a negative binding. Each focused frame the value of an axis is the positive
// binding's value minus the negative binding's. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input.h"

struct InputBinding {
    uint8_t m_analog = 0;  // read through the analog path
    uint8_t m_device = 0;  // InputDeviceKind; anything else is unbound
    uint32_t m_code = 0;   // virtual-key, mouse or pad code in the low 16 bits
    float m_scale = 1.0f;
};

enum InputAxisMode : uint8_t { kAxisPressed = 0, kAxisHeld = 1, kAxisPressedFromRest = 2 };

struct InputAxis {
    float m_value = 0.0f;
    uint8_t m_triggered = 0;  // the digital down state of the binding evaluated last
    uint8_t m_mode = kAxisPressed;
    InputBinding m_positive;
    InputBinding m_negative;
};

struct InputAction {
    uint8_t m_enabled = 0;
    InputAxis m_primary;
    InputAxis m_secondary;
};

namespace App {

// The settings' binding table and the look settings as the action table takes them.
struct ControlBindingTable {
    static constexpr uint32_t kSlots = 26;
    struct Slot {
        uint8_t device = 0;
        uint16_t code = 0;
    };
    Slot bindings[2][kSlots][2] = {};  // scheme, slot, column
    float lookSensitivityX[2] = {3.0f, 3.0f};
    float lookSensitivityY[2] = {3.0f, 3.0f};
    uint8_t invertLook[2] = {0, 0};
};

// Copies the binding table into the action table and sets the look scales.
void ApplyControlSettings(const ControlBindingTable& table);

}  // namespace App

class CInputControls {
public:
    static constexpr uint32_t kSchemeCount = 2;
    static constexpr uint32_t kActionsPerScheme = 23;
    static constexpr uint32_t kActionCount = kSchemeCount * kActionsPerScheme;
    // Readers count an action as active above this magnitude.
    static constexpr float kActiveThreshold = 0.00001f;

    enum Action : uint32_t {
        kActionPrimaryClick = 0,
        kActionSecondaryClick = 1,
        kActionMenuBack = 2,
        kActionPause = 3,
        kActionLookX = 4,
        kActionLookY = 5,
        kActionMoveSideways = 6,
        kActionMoveVertical = 7,
        kActionMoveForward = 8,
        kActionSprint = 9,
        kActionJump = 10,
        kActionInteract = 11,
        kActionStrike = 12,
        kActionPlace = 13,
        kActionDrop = 14,
        kActionItemPrevious = 15,
        kActionItemNext = 16,
        kActionInventory = 17,
        kActionTerminal = 18,
        kActionUnread19 = 19,
        kActionHudToggle = 20,
        kActionChat = 21,
        kActionDebugLines = 22,
    };

    static CInputControls& Get();

    CInputControls();
    virtual ~CInputControls() = default;
    CInputControls(const CInputControls&) = delete;
    CInputControls& operator=(const CInputControls&) = delete;

    virtual App::InputPoint GetMousePosition();

    // Two schemes of 23 actions, every action enabled, every binding unbound with scale 1, the modes and analog
    // flags of the action table.
    void BuildTable();
    // Every action of both schemes, after the device's BeginFrame.
    void Evaluate();
    // The device reset and every action value set to 0 (focus loss, resize).
    void ResetInput();
    void ResetValues();
    float EvaluateBinding(InputAxis& axis, const InputBinding& binding, bool positive);

    InputAction& ActionAt(uint32_t scheme, uint32_t action) { return m_actions[scheme * m_actionsPerScheme + action]; }
    // Any of the four values (two axes in two schemes) above the threshold.
    bool IsActionActive(uint32_t action) const;
    // How many times a pressed action fired this frame: the largest of its four values, rounded (a wheel bound to
    // it turned several notches fires it once for each); 0 when it is not active.
    uint32_t ActionPresses(uint32_t action) const;
    bool IsPrimaryActionActive();
    bool IsSecondaryActionActive();
    // Arms the device's capture unless one is armed already (then the new callable is dropped).
    void CaptureNextInput(std::function<void(App::INPUT_CAPTURE_DATA)> callback, uint8_t kinds);
    // Whether a capture waits for its input; an abandoned one (Escape, focus lost, its page left) no longer does.
    bool IsCaptureArmed();
    void CancelCapture();
    // The input device, taken from the service locator once it exists.
    App::CInput* Device();

    uint32_t m_schemeCount = 0;
    uint32_t m_schemeBase = 0;
    int32_t m_primaryClickAction = -1;
    int32_t m_secondaryClickAction = -1;
    uint32_t m_actionsPerScheme = 0;
    uint32_t m_actionCount = 0;
    std::vector<InputAction> m_actions;
    App::CInput* m_device = nullptr;
};
