#pragma once
// What widgets read of the frame: the viewport, the pointer, the click terms of the input actions, the mouse
// buttons read directly, and the frame's time step. Everything is read through the engine's services, so a widget
// without a graphics backend or input device sees an empty viewport and nothing held.

#include <cstdint>

#include "ui/ui_types.h"

namespace App {
class CInput;
}

namespace Graphics {
class CGraphicsAPI;
}

namespace UI {

// The click terms of the interface actions, in either binding scheme. Held: the action's bound input is down
// (the left or right button when no action is set). Pressed: the action is active this frame.
struct ClickTerms {
    bool primaryHeld = false;
    bool primaryPressed = false;
    bool secondaryHeld = false;
    bool secondaryPressed = false;
};

// The mouse buttons as the device reports them, for widgets that do not go through the actions.
struct MouseTerms {
    bool leftPressed = false;
    bool leftDown = false;
    bool leftDoubleClicked = false;
    bool rightPressed = false;
    bool rightDown = false;
};

Graphics::CGraphicsAPI* Backend();
App::CInput* InputDevice();
// The backend's viewport {x, y, width, height} in back-buffer pixels.
Rect CurrentViewport();
// The pointer in pointer space.
Point2 PointerPosition();
// A pointer-space point in drawing space: (x − viewport width / 2, −(y − viewport height / 2)).
Point2 ToDrawingSpace(Point2 pointer);
ClickTerms ReadClicks();
MouseTerms ReadMouse();
// This frame's wheel movement in notches.
float WheelDelta();
bool KeyDown(uint8_t code);
bool KeyPressed(uint8_t code);
// The accepted frame delta in seconds.
float FrameDelta();

}  // namespace UI
