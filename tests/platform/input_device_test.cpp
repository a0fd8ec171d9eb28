/*
 * Feeds hand-made SDL events and pad states to the SDL input device and checks what its queries
 * answer within a frame and after it. The device tests send input through SetKey, OnEvent or
 * OnMouseMove, read the state back, and where a value is meant to last one frame they call
 * EndFrame and read it again. The pad tests call the pure conversions for sticks and triggers
 * directly, then pass whole pad states to ApplyState, where each call counts as one poll. No
 * hardware takes part: pad index and capture fields are set by hand before the input arrives.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "platform/input_controller_sdl.h"
#include "platform/input_sdl.h"
#include "support/wheel_events.h"

namespace {

TEST(InputDeviceTest, HeldKeyPressesOnceRepeatsStayDownAndReleaseLastsOneFrame)
{
    App::CInputSdl device;
    device.SetKey('A', true);
    EXPECT_TRUE(device.KeyPressed('A'));
    EXPECT_TRUE(device.AnyInputPressed());
    device.EndFrame();
    device.SetKey('A', true);  // auto-repeat
    // EndFrame has already cleared the first press, so a device that took every down event for a
    // new press would fail at KeyPressed here.
    EXPECT_TRUE(device.KeyDown('A'));
    EXPECT_FALSE(device.KeyPressed('A'));
    device.EndFrame();
    device.SetKey('A', false);
    EXPECT_TRUE(device.KeyReleased('A'));
    EXPECT_FALSE(device.KeyDown('A'));
    device.EndFrame();
    EXPECT_FALSE(device.KeyReleased('A'));

    // Pressed and released between two frames: seen as both in one frame, not down.
    device.SetKey('B', true);
    device.SetKey('B', false);
    EXPECT_TRUE(device.KeyPressed('B'));
    EXPECT_TRUE(device.KeyReleased('B'));
    EXPECT_FALSE(device.KeyDown('B'));
}

TEST(InputDeviceTest, TypedTextKeepsTheFirst63UnitsAndDecodesUtf8)
{
    App::CInputSdl device;
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Seventy events of one unit each overrun the buffer by seven. The surplus is dropped, and
    // index 63 still holds the terminating zero.
    for (int i = 0; i < 70; ++i) {
        SDL_strlcpy(event.text.text, "x", sizeof(event.text.text));
        device.OnEvent(event);
    }
    EXPECT_EQ(device.TypedCount(), 63u);
    EXPECT_EQ(device.Typed()[63], 0);
    device.EndFrame();
    EXPECT_EQ(device.TypedCount(), 0u);

    // C3 A9 decodes to one UTF-16 unit and F0 9F 98 80 to a surrogate pair, so these six bytes
    // count as three units.
    SDL_strlcpy(event.text.text, "\xC3\xA9\xF0\x9F\x98\x80", sizeof(event.text.text));  // é and an emoji
    device.OnEvent(event);
    ASSERT_EQ(device.TypedCount(), 3u);
    EXPECT_EQ(std::u16string(device.Typed()), u"\u00e9\U0001F600");
}

TEST(InputDeviceTest, EditingKeysTypeTheirControlCharacters)
{
    App::CInputSdl device;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    event.key.keysym.sym = SDLK_BACKSPACE;
    device.OnEvent(event);
    event.key.keysym.scancode = SDL_SCANCODE_V;
    event.key.keysym.sym = SDLK_v;
    // With Ctrl held, V types 0x16, which is 'V' (0x56) minus 0x40. Both characters come from key
    // events alone, as no text event is sent here.
    event.key.keysym.mod = KMOD_LCTRL;
    device.OnEvent(event);
    EXPECT_EQ(std::u16string(device.Typed()), std::u16string(u"\b\x16"));
    EXPECT_TRUE(device.KeyDown(0x08));
    EXPECT_TRUE(device.KeyDown('V'));
}

TEST(InputDeviceTest, OneWheelNotchHoldsWheelUpForOneFrame)
{
    App::CInputSdl device;
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    // SDL reports a turn both as whole notches and as a precise amount, so a hand-made event fills
    // both fields.
    event.wheel.y = 1;
    event.wheel.preciseY = 1.0f;
    device.OnEvent(event);
    EXPECT_EQ(device.Wheel(), 1.0f);
    EXPECT_TRUE(device.MouseDown(App::kMouseWheelUp));
    EXPECT_TRUE(device.MousePressed(App::kMouseWheelUp));
    device.EndFrame();
    // A wheel sends no release event, so the end of the frame has to end the hold.
    EXPECT_FALSE(device.MouseDown(App::kMouseWheelUp));
    EXPECT_EQ(device.Wheel(), 0.0f);
}

// A quick turn of the wheel sends several notches before the next frame: they add up in the wheel's value and each
// presses its direction once more (the second notch once cleared the first one's press, so the turn did nothing).
TEST(InputDeviceTest, WheelNotchesWithinOneFrameAddUpInBothDirections)
{
    struct Case {
        std::vector<int> notches;  // the events of one frame, one wheel event each
        // The signed sum of the notches, while up and down count each direction by itself. For 1,
        // -1, 1 the sum is 1, yet there are two presses up and one down: opposite turns cancel in
        // the value but not in the counts.
        float wheel;
        uint32_t up;
        uint32_t down;
    };
    const Case cases[] = {
        {{1, 1, 1}, 3.0f, 3, 0},
        {{-1, -1}, -2.0f, 0, 2},
        {{1, -1, 1}, 1.0f, 2, 1},
        {{3}, 3.0f, 3, 0},  // one event of three notches, as the input replay sends it
    };
    for (const Case& c : cases) {
        App::CInputSdl device;
        TestSupport::TurnWheel(device, c.notches);
        EXPECT_EQ(device.Wheel(), c.wheel);
        EXPECT_EQ(device.MousePressCount(App::kMouseWheelUp), c.up);
        EXPECT_EQ(device.MousePressCount(App::kMouseWheelDown), c.down);
        EXPECT_EQ(device.MousePressed(App::kMouseWheelUp), c.up > 0);
        EXPECT_EQ(device.MousePressed(App::kMouseWheelDown), c.down > 0);
        device.EndFrame();
        EXPECT_EQ(device.MousePressCount(App::kMouseWheelUp), 0u);
        EXPECT_EQ(device.MousePressCount(App::kMouseWheelDown), 0u);
        EXPECT_EQ(device.Wheel(), 0.0f);
    }
}

TEST(InputDeviceTest, MotionIsTheMeanOfTheLastTenSamplesAndEachFrameEndFeedsAZero)
{
    App::CInputSdl device;
    const float a[2] = {10.0f, 0.0f};
    const float b[2] = {20.0f, -4.0f};
    device.OnMouseMove(a);
    EXPECT_FLOAT_EQ(device.Motion().x, 10.0f);
    // Each move adds the current mean to the frame's motion. The first gave 10 / 1 = 10, this one
    // gives (10 + 20) / 2 = 15, together 25. For y it is 0 and then (0 - 4) / 2 = -2.
    device.OnMouseMove(b);
    EXPECT_FLOAT_EQ(device.Motion().x, 10.0f + 15.0f);
    EXPECT_FLOAT_EQ(device.Motion().y, -2.0f);
    EXPECT_TRUE(device.MouseDown(App::kMouseMotionX));
    // The frame end clears the summed motion but keeps the samples, which is why the next mean
    // still includes 10 and 20.
    device.EndFrame();
    EXPECT_FLOAT_EQ(device.Motion().x, 0.0f);
    EXPECT_FALSE(device.MouseDown(App::kMouseMotionX));
    device.OnMouseMove(a);
    EXPECT_FLOAT_EQ(device.Motion().x, 40.0f / 4.0f);  // samples 10, 20, 0, 10

    // A mouse capture waiting for its input holds the filter empty.
    device.m_captureArmed = 1;
    device.m_captureKinds = App::kCaptureMouse;
    device.OnMouseMove(a);
    // Four samples were stored before this move, so a count of zero shows that the filter was
    // emptied and not just left without the new sample.
    EXPECT_EQ(device.m_sampleCount, 0u);
}

TEST(InputDeviceTest, DoubleClickAndButtonsFromSdlEvents)
{
    App::CInputSdl device;
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    // SDL counts the clicks itself; the second click of a pair arrives with 2 here.
    event.button.clicks = 2;
    device.OnEvent(event);
    EXPECT_TRUE(device.MouseDown(App::kMouseRight));
    EXPECT_TRUE(device.MouseDoubleClicked(App::kMouseRight));
    event.type = SDL_MOUSEBUTTONUP;
    device.OnEvent(event);
    EXPECT_TRUE(device.MouseReleased(App::kMouseRight));
    device.Reset();
    EXPECT_FALSE(device.MouseDoubleClicked(App::kMouseRight));
}

TEST(PadTest, StickDeadZonesAndTriggerThresholds)
{
    float x = 0.0f;
    float y = 0.0f;
    // The range outside the dead zone is stretched to start at 0: 8000 gives 151 / 24918, about
    // 0.006, where a plain division by 32767 would jump to about 0.24.
    App::CInputControllerSdl::ApplyStickDeadZone(8000.0f, 0.0f, 7849.0f, x, y);
    EXPECT_FLOAT_EQ(x, (8000.0f - 7849.0f) / (32767.0f - 7849.0f));
    // x still holds the last result, so the zero shows that the function writes its outputs inside
    // the dead zone too.
    App::CInputControllerSdl::ApplyStickDeadZone(7000.0f, 0.0f, 7849.0f, x, y);
    EXPECT_EQ(x, 0.0f);
    // A full corner has a length of about 46340, beyond 32767. The length is limited to 1 and the
    // direction kept, so x and y are each about 0.707.
    App::CInputControllerSdl::ApplyStickDeadZone(32767.0f, 32767.0f, 7849.0f, x, y);
    EXPECT_NEAR(std::hypot(x, y), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(x, y);

    // The threshold itself still counts as a trigger at rest.
    EXPECT_EQ(App::CInputControllerSdl::TriggerValue(30), 0.0f);
    EXPECT_EQ(App::CInputControllerSdl::TriggerValue(29), 0.0f);
    EXPECT_EQ(App::CInputControllerSdl::TriggerValue(255), 1.0f);

    App::CInputControllerSdl pad;
    // Buttons read as up while no pad is set, so the test sets an index in place of connecting a
    // pad.
    pad.m_padIndex = 0;
    App::PadState state;
    state.leftTrigger = 143;
    pad.ApplyState(state);
    EXPECT_TRUE(pad.ButtonDown(App::kPadLeftTrigger));
    EXPECT_TRUE(pad.ButtonPressed(App::kPadLeftTrigger));
    pad.ApplyState(state);
    EXPECT_FALSE(pad.ButtonPressed(App::kPadLeftTrigger));  // pressed lasts exactly one poll
    pad.m_padIndex = App::CInputControllerSdl::kNoPad;
    EXPECT_FALSE(pad.ButtonDown(App::kPadLeftTrigger));  // no pad: no buttons
}

TEST(PadTest, CaptureFiresAtTheNextPollOnAnAlreadyHeldButton)
{
    App::CInputSdl device;
    App::CInputControllerSdl& pad = device.Pad();
    pad.m_padIndex = 0;
    App::PadState state;
    state.buttons = 1u << App::kPadY;
    // This poll runs before the capture is armed and makes Y a held button, so the capture below
    // cannot depend on a fresh press.
    pad.ApplyState(state);
    std::vector<App::INPUT_CAPTURE_DATA> captured;
    device.m_captureCallback = [&](App::INPUT_CAPTURE_DATA data) { captured.push_back(data); };
    device.m_captureKinds = App::kCapturePad;
    device.m_captureArmed = 1;
    pad.ApplyState(state);
    ASSERT_EQ(captured.size(), 1u);
    const uint8_t kind = captured[0].m_kind;  // copies: the record is packed
    const uint16_t code = captured[0].m_code;
    EXPECT_EQ(kind, App::kDevicePad);
    EXPECT_EQ(code, App::kPadY);
    // The capture disarms itself after one input; otherwise a held button would be reported again
    // at the next poll.
    EXPECT_EQ(device.m_captureArmed, 0);
}

}  // namespace
