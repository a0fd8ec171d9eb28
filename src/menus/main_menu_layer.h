#pragma once
// The pages of the main menu by id, and its two exits.

#include <cstdint>

namespace App {

enum MainMenuLayer : int32_t {
    kMainNone = 0,
    kMainSplash = 1,
    kMainStartScreen = 2,
    kMainMainMenu = 3,
    kMainStartGame = 4,
    kMainNewGame = 5,
    kMainEditGame = 6,
    kMainJoinGame = 7,
    kMainConnecting = 8,
    kMainAddServer = 9,
    kMainEditServer = 10,
    kMainGeneralOptions = 11,
    kMainVideoOptions = 12,
    kMainAudioOptions = 13,
    kMainGameplayOptions = 14,
    kMainControls = 15,
    kMainConfirm = 16,
    kMainNotice = 17,
    kMainExitHost = 18,  // host the world selected on the start-game page
    kMainExitJoin = 19,  // join the server selected on the join-game page
};

}  // namespace App
