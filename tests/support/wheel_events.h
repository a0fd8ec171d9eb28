#pragma once
// The wheel events SDL sends for a turn of the mouse wheel, handed to the input device as its pump would: one event
// per entry, that many notches (positive away from the user), all before the device's next frame.

#include <SDL.h>

#include <vector>

#include "platform/input_sdl.h"

namespace TestSupport {

inline void TurnWheel(App::CInputSdl& device, const std::vector<int>& notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    for (const int notch : notches) {
        event.wheel.y = notch;
        event.wheel.preciseY = static_cast<float>(notch);
        device.OnEvent(event);
    }
}

}  // namespace TestSupport
