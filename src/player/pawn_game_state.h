#pragma once
// The game state as the player's parts see it. The state belongs to the main thread (changing it re-enables input
// actions and moves the cursor), but the network handlers must close the storage and terminal screens when the host
// says so: they ask here, and the local pawn's next update closes the screen, when it is still the current one.

#include <cstdint>

#include "gameinfo/game_state.h"

namespace Actors {

int32_t CurrentGameState();
// Any thread: the screen of this state is to close.
void RequestStateExit(int32_t state);
// Main thread: a requested screen that is still open closes (state 0, applied).
void ApplyStateExit();

}  // namespace Actors
