#pragma once
// What the head-up display's tests stand on: the player tests' item world with its crafting list and recording
// endpoints, a graphics backend without a device whose viewport a test sizes, the real input device fed by hand
// with the interface's click actions on the mouse buttons, and the game state. Panels are used without their GPU
// phases: slot frames, icon placements and hit tests are all computed on the CPU.

#include <functional>

#include "ui/ui_test_env.h"
#include "player/item_fixture.h"
#include "platform/input_sdl.h"

namespace HudTest {

class HudTestBase : public PlayerTest::ItemTestBase {
protected:
    void SetUp() override;
    void TearDown() override;

    void SetViewport(float width, float height);
    void SetState(int32_t state);
    int32_t State() const;
    // One frame: the actions are evaluated, the body runs, the frame's edges are cleared.
    void Frame(const std::function<void()>& body);
    void MoveTo(float x, float y) { m_device.SetCursorPosition(x, y); }
    void Button(uint8_t button, bool down) { m_device.SetMouseButton(button, down); }
    // An action's value in the next frame only, set after the device was evaluated.
    void Fire(uint32_t action, float value = 1.0f) { m_fired.push_back({action, value}); }

    UITest::CFakeGraphics m_graphics;
    UITest::CClipboardPlatform m_platform;
    App::CInputSdl m_device;

private:
    struct Fired {
        uint32_t action;
        float value;
    };
    std::vector<Fired> m_fired;
};

}  // namespace HudTest
