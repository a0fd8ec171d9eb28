#pragma once
// The pages of the pause menu by id, and its two exits.

#include <cstdint>

namespace App {

enum PauseMenuLayer : int32_t {
    kPauseNone = 0,
    kPausePage = 1,
    kPauseGeneralOptions = 2,
    kPauseVideoOptions = 3,
    kPauseAudioOptions = 4,
    kPauseGameplayOptions = 5,
    kPauseControls = 6,
    kPauseConfirm = 7,
    kPauseNotice = 8,
    kPauseSignalLost = 9,
    kPauseExitResume = 10,  // back to playing, handled by the menu itself
    kPauseExitLeave = 11,   // leave the game, reported to the game layer
};

}  // namespace App
