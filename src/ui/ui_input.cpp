/*
 * Gathers the input, viewport and timing that widgets need from the engine's services and hands it
 * over as plain values. The functions keep no state of their own: each call asks the services
 * again, so two calls agree only as long as the services' answers do not change. Mouse, wheel and
 * key reads go through InputDevice, while click terms come from the input controls and turn to the
 * device only as a fallback.
 */
#include "ui/ui_input.h"

#include "core/frame_context.h"
#include "graphics/graphics_api.h"
#include "platform/input.h"
#include "platform/input_controls.h"
#include "platform/service_locator.h"

namespace UI {

namespace {

// Any of the four axes of the action (two per scheme) has its bound input down.
bool ActionHeld(CInputControls& controls, int32_t action)
{
    // One scheme with either binding triggered is enough. The action is used as an index unchecked
    // here, so the caller must have tested its range.
    for (uint32_t scheme = 0; scheme < controls.m_schemeCount; ++scheme) {
        const InputAction& entry = controls.ActionAt(scheme, static_cast<uint32_t>(action));
        if (entry.m_primary.m_triggered != 0 || entry.m_secondary.m_triggered != 0) {
            return true;
        }
    }
    return false;
}

bool ClickHeld(CInputControls& controls, int32_t action, uint8_t button)
{
    // Keeps an index outside the scheme's actions, such as a negative one, away from ActionAt; the
    // given mouse button stands in for the action.
    if (action < 0 || static_cast<uint32_t>(action) >= controls.m_actionsPerScheme) {
        App::CInput* pDevice = controls.Device();
        return pDevice != nullptr && pDevice->MouseDown(button);
    }
    return ActionHeld(controls, action);
}

}  // namespace

Graphics::CGraphicsAPI* Backend()
{
    return App::CServiceLocator::Get().m_graphics;
}

App::CInput* InputDevice()
{
    return CInputControls::Get().Device();
}

Rect CurrentViewport()
{
    Graphics::CGraphicsAPI* pBackend = Backend();
    if (pBackend == nullptr) {
        return {};
    }
    const Graphics::Viewport viewport = pBackend->GetViewport();
    // The last two members hold a width and a height, not the right and bottom edges.
    return {viewport.x, viewport.y, viewport.width, viewport.height};
}

Point2 PointerPosition()
{
    const App::InputPoint point = CInputControls::Get().GetMousePosition();
    return {point.x, point.y};
}

Point2 ToDrawingSpace(Point2 pointer)
{
    const Rect viewport = CurrentViewport();
    // The origin moves to the middle of the viewport and y turns upward: in 1920 × 1080, pointer
    // (0, 0) becomes (-960, 540).
    return {pointer.x - viewport.w / 2.0f, -(pointer.y - viewport.h / 2.0f)};
}

ClickTerms ReadClicks()
{
    CInputControls& controls = CInputControls::Get();
    ClickTerms terms;
    // Held is worked out here from the bindings, with the button fallback; pressed is whatever the
    // controls report for the action.
    terms.primaryHeld = ClickHeld(controls, controls.m_primaryClickAction, App::kMouseLeft);
    terms.secondaryHeld = ClickHeld(controls, controls.m_secondaryClickAction, App::kMouseRight);
    terms.primaryPressed = controls.IsPrimaryActionActive();
    terms.secondaryPressed = controls.IsSecondaryActionActive();
    return terms;
}

MouseTerms ReadMouse()
{
    MouseTerms terms;
    App::CInput* pDevice = InputDevice();
    if (pDevice == nullptr) {
        // Without a device the terms keep their defaults, all false.
        return terms;
    }
    terms.leftPressed = pDevice->MousePressed(App::kMouseLeft);
    terms.leftDown = pDevice->MouseDown(App::kMouseLeft);
    terms.leftDoubleClicked = pDevice->MouseDoubleClicked(App::kMouseLeft);
    terms.rightPressed = pDevice->MousePressed(App::kMouseRight);
    terms.rightDown = pDevice->MouseDown(App::kMouseRight);
    return terms;
}

float WheelDelta()
{
    App::CInput* pDevice = InputDevice();
    return pDevice != nullptr ? pDevice->Wheel() : 0.0f;
}

bool KeyDown(uint8_t code)
{
    App::CInput* pDevice = InputDevice();
    return pDevice != nullptr && pDevice->KeyDown(code);
}

bool KeyPressed(uint8_t code)
{
    App::CInput* pDevice = InputDevice();
    return pDevice != nullptr && pDevice->KeyPressed(code);
}

float FrameDelta()
{
    return App::CFrameContext::Get().m_frameClock.m_delta;
}

}  // namespace UI
