#pragma once
// Settings pushed into the systems they drive. The display settings go to the graphics backend's vertical sync, the
// frame clock's cap and the game window; the view settings to the world being played and the post effects. Both read
// the pending copies and run on the main thread: after the start-up load and when an option page applies.

#include <cstdint>

#include "gameinfo/game_settings.h"

namespace App {

struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
    friend constexpr bool operator==(const ClientSize&, const ClientSize&) = default;
};

// The client size the resolution entries choose: the list of entry 3 at the index of entry 4, 5 or 6. An unknown
// list, or an index past the end of its list, gives 1280 x 720.
ClientSize ChosenResolution(const GeneralSettings& general);

// Vertical sync, the frame-rate cap (only without vertical sync), and the window: a resizable window stays windowed
// at its size; otherwise the chosen size windowed (display mode 0) or borderless on the chosen monitor (1).
void ApplyDisplaySettings(const CGameSettings& settings);

// The view distance handed to the world being played (when there is one), then the post effects take their levels.
void ApplyViewSettings(CGameSettings& settings);

}  // namespace App
