/*
 * Feeds keys, mouse and pad states into an input device by hand and checks the action values that
 * the control table derives from them. Bindings take effect when ApplyControlSettings copies them
 * over; after that, device state is read by Evaluate, which Frame calls, and the tests look at the
 * resulting axis values or ask whether an action is active. The table is a shared instance while
 * the device belongs to each test, so the fixture attaches and detaches the device around every
 * test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/input_controls.h"
#include "platform/input_sdl.h"

namespace {

constexpr uint8_t kKeyW = 'W';
constexpr uint8_t kKeyS = 'S';
// Key codes are Windows virtual-key values: letters equal their capital ASCII codes, and the arrow
// keys have codes of their own.
constexpr uint8_t kKeyUp = 0x26;
constexpr uint8_t kKeyDown = 0x28;

// The action table over a real SDL input device fed by hand, with the default keyboard-and-pad bindings of the
// movement, look, strike and jump slots.
class InputControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_controls.m_device = &m_device;
        m_controls.BuildTable();
        // The indices are scheme, slot, and primary or secondary binding. Scheme 0 holds keyboard
        // and mouse, scheme 1 the pad. Two slots feed one axis: slot 4 pushes forward movement to
        // +1 and slot 5 to -1, just as 7 and 6 do for sideways movement.
        m_table.bindings[0][4][0] = {App::kDeviceKey, kKeyW};
        m_table.bindings[0][5][0] = {App::kDeviceKey, kKeyS};
        m_table.bindings[0][4][1] = {App::kDeviceKey, kKeyUp};
        m_table.bindings[0][5][1] = {App::kDeviceKey, kKeyDown};
        for (uint32_t slot : {8u, 9u, 10u, 11u}) {
            const uint16_t code = slot <= 9 ? 10 : 9;  // Mouse Delta Y for look-y, Mouse Delta X for look-x
            m_table.bindings[0][slot][0] = {App::kDeviceMouse, code};
        }
        m_table.bindings[0][15][0] = {App::kDeviceMouse, App::kMouseLeft};
        m_table.bindings[1][7][0] = {App::kDevicePad, App::kPadLeftStickRight};
        m_table.bindings[1][6][0] = {App::kDevicePad, App::kPadLeftStickLeft};
        m_table.bindings[1][15][0] = {App::kDevicePad, App::kPadRightTrigger};
        m_table.bindings[1][13][0] = {App::kDevicePad, App::kPadA};
        // Edits to m_table reach the controls only through this call, so a test that changes a
        // binding or option has to repeat it.
        App::ApplyControlSettings(m_table);
        m_device.Pad().m_padIndex = 0;  // as if a pad were connected
    }

    // The controls outlive the fixture, and m_device is destroyed with it, so the pointer must not
    // be left behind.
    void TearDown() override { m_controls.m_device = nullptr; }

    float Value(uint32_t scheme, uint32_t action, bool secondary = false)
    {
        InputAction& entry = m_controls.ActionAt(scheme, action);
        return secondary ? entry.m_secondary.m_value : entry.m_primary.m_value;
    }

    // Evaluates the actions only. Tests that depend on the device's own frame steps call
    // BeginFrame and EndFrame around it themselves.
    void Frame()
    {
        m_controls.Evaluate();
    }

    CInputControls& m_controls = CInputControls::Get();
    App::CInputSdl m_device;
    App::ControlBindingTable m_table;
};

TEST_F(InputControlsTest, KeysOnTwoSidesGiveMinusOneZeroOrOne)
{
    struct Case {
        std::vector<uint8_t> held;
        float primary;
        float secondary;
    };
    const Case cases[] = {
        {{}, 0.0f, 0.0f},
        {{kKeyW}, 1.0f, 0.0f},
        {{kKeyS}, -1.0f, 0.0f},
        {{kKeyW, kKeyS}, 0.0f, 0.0f},
        {{kKeyUp}, 0.0f, 1.0f},
        {{kKeyW, kKeyDown}, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        // Keys stay down until released, so the previous case has to be cleared first.
        m_device.Reset();
        for (uint8_t key : c.held) {
            m_device.SetKey(key, true);
        }
        Frame();
        Frame();  // held: the same value every frame
        EXPECT_EQ(Value(0, CInputControls::kActionMoveForward), c.primary);
        EXPECT_EQ(Value(0, CInputControls::kActionMoveForward, true), c.secondary);
        EXPECT_EQ(Value(0, CInputControls::kActionMoveVertical), 0.0f);
    }
}

TEST_F(InputControlsTest, MouseLookUsesTheFilteredMotionWithTheSensitivityScales)
{
    const float motion[2] = {4.0f, 2.0f};
    m_device.OnMouseMove(motion);  // the first sample: the filter's mean is the sample itself
    m_device.BeginFrame();
    Frame();
    // With the factors written out, motion (4, 2) gives 3.0 for x and -1.5 for y; inverting the
    // look turns y into +1.5.
    EXPECT_FLOAT_EQ(Value(0, CInputControls::kActionLookX), 4.0f * 3.0f * 0.25f);
    EXPECT_FLOAT_EQ(Value(0, CInputControls::kActionLookY), 2.0f * 3.0f * -0.25f);

    m_table.invertLook[0] = 1;
    App::ApplyControlSettings(m_table);
    // No BeginFrame comes between, so the same filtered motion is evaluated again and only the
    // sign can differ.
    Frame();
    EXPECT_FLOAT_EQ(Value(0, CInputControls::kActionLookY), 2.0f * 3.0f * 0.25f);
}

TEST_F(InputControlsTest, PadStickAndTriggerThresholds)
{
    App::PadState state;
    state.leftX = -32768;
    m_device.Pad().ApplyState(state);
    Frame();
    EXPECT_FLOAT_EQ(Value(1, CInputControls::kActionMoveSideways), -1.0f);

    state = App::PadState{};
    // (142 - 30) / 225 is about 0.498, just under the threshold, and 143 gives about 0.502.
    state.rightTrigger = 142;
    m_device.Pad().ApplyState(state);
    Frame();
    EXPECT_EQ(Value(1, CInputControls::kActionStrike), 0.0f);
    state.rightTrigger = 143;  // the first raw value whose (value - 30) / 225 exceeds 0.5
    m_device.Pad().ApplyState(state);
    Frame();
    EXPECT_EQ(Value(1, CInputControls::kActionStrike), 1.0f);
}

TEST_F(InputControlsTest, PressedActionsFireOnTheEdgeAndDisabledActionsReadZero)
{
    App::PadState state;
    state.buttons = 1u << App::kPadA;
    m_device.Pad().ApplyState(state);
    Frame();
    EXPECT_EQ(Value(1, CInputControls::kActionJump), 1.0f);  // jump is held

    m_device.SetMouseButton(App::kMouseLeft, true);
    m_controls.ActionAt(0, CInputControls::kActionStrike).m_enabled = 0;
    Frame();
    EXPECT_EQ(Value(0, CInputControls::kActionStrike), 0.0f);
    EXPECT_FALSE(m_controls.IsActionActive(CInputControls::kActionStrike));
    // The mouse button has been down since before the action was disabled; once enabled again, the
    // action reads the held button without a new press.
    m_controls.ActionAt(0, CInputControls::kActionStrike).m_enabled = 1;
    Frame();
    EXPECT_TRUE(m_controls.IsActionActive(CInputControls::kActionStrike));

    // Mode "pressed from rest": the edge counts only while last frame's value was at rest.
    InputAxis& axis = m_controls.ActionAt(0, CInputControls::kActionChat).m_primary;
    axis.m_mode = kAxisPressedFromRest;
    axis.m_positive = InputBinding{0, App::kDeviceKey, 0x0D, 1.0f};
    m_device.SetKey(0x0D, true);
    // The axis value stands for last frame's result: at 1 the new key edge is ignored, at 0 the
    // same edge counts.
    axis.m_value = 1.0f;
    EXPECT_EQ(m_controls.EvaluateBinding(axis, axis.m_positive, true), 0.0f);
    axis.m_value = 0.0f;
    EXPECT_EQ(m_controls.EvaluateBinding(axis, axis.m_positive, true), 1.0f);
}

// Key messages as one pump delivers them between two frames, then two frames: the pause key counts exactly once.
// Under a slow frame (a second or more) a held key's first auto-repeat can share the pump with its press.
TEST_F(InputControlsTest, APressCountsOnceWhateverElseOfThatKeyArrivesInTheSamePump)
{
    enum Message : uint8_t { kDown, kRepeat, kUp };
    struct Case {
        const char* name;
        std::vector<Message> pump;
    };
    const Case cases[] = {
        {"press", {kDown}},
        {"tap", {kDown, kUp}},
        {"press and repeat", {kDown, kRepeat}},
        {"press, repeats and release", {kDown, kRepeat, kRepeat, kUp}},
    };
    constexpr uint8_t kEscape = 0x1B;
    m_table.bindings[0][3][0] = {App::kDeviceKey, kEscape};
    App::ApplyControlSettings(m_table);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Some cases end with the key still down; without this reset the next case would not start
        // from a released key.
        m_controls.ResetInput();
        for (const Message message : entry.pump) {
            SDL_Event event{};
            // SDL sends an auto-repeat as another key-down event and marks it only through the
            // repeat field.
            event.type = message == kUp ? SDL_KEYUP : SDL_KEYDOWN;
            event.key.repeat = message == kRepeat ? 1 : 0;
            event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
            event.key.keysym.sym = SDLK_ESCAPE;
            m_device.OnEvent(event);
        }
        int frames = 0;
        // The whole pump arrives before the first frame, so a tap is already released when the
        // actions are first evaluated and must still count. The second frame catches a press that
        // is counted again because the key is held or a repeat came in. The sum over both frames
        // must therefore be exactly 1.
        for (int frame = 0; frame < 2; ++frame) {
            m_device.BeginFrame();
            Frame();
            frames += m_controls.IsActionActive(CInputControls::kActionPause) ? 1 : 0;
            m_device.EndFrame();
        }
        EXPECT_EQ(frames, 1);
    }
}

TEST_F(InputControlsTest, PrimaryClickFollowsTheActionOrTheLeftButtonBeforeTheTableExists)
{
    m_device.SetMouseButton(App::kMouseLeft, true);
    // With no action assigned, the answer comes straight from the left mouse button, which is held
    // throughout this test.
    m_controls.m_primaryClickAction = -1;
    EXPECT_TRUE(m_controls.IsPrimaryActionActive());
    m_controls.m_primaryClickAction = CInputControls::kActionPrimaryClick;
    EXPECT_FALSE(m_controls.IsPrimaryActionActive());  // not bound in this fixture
    // A value set on the pad scheme's secondary side, and a negative one, is enough to make the
    // action active.
    m_controls.ActionAt(1, CInputControls::kActionPrimaryClick).m_secondary.m_value = -1.0f;
    EXPECT_TRUE(m_controls.IsPrimaryActionActive());
}

// The first capture stays armed through the mouse press, which is not a key, and takes K. That
// press is consumed, so K does not read as held, and the capture is then finished, so J reaches
// the device normally. The -1 would appear in the list if the second capture had replaced the
// first or waited behind it.
TEST_F(InputControlsTest, ASecondCaptureIsDroppedAndTheFirstFiresOnceWithoutTouchingTheKey)
{
    std::vector<int> calls;
    m_controls.CaptureNextInput([&](App::INPUT_CAPTURE_DATA data) { calls.push_back(data.m_code); },
                                App::kCaptureKeys);
    m_controls.CaptureNextInput([&](App::INPUT_CAPTURE_DATA) { calls.push_back(-1); }, App::kCaptureKeys);
    m_device.SetMouseButton(App::kMouseLeft, true);  // not a kind the capture takes
    m_device.SetKey('K', true);
    m_device.SetKey('J', true);
    EXPECT_EQ(calls, (std::vector<int>{'K'}));
    EXPECT_FALSE(m_device.KeyDown('K'));
    EXPECT_TRUE(m_device.KeyDown('J'));
}

}  // namespace
