#pragma once
// The local player's head-up display as the controller sees it. The display sits above the player library (its
// panels draw the pawn's parts), so the game layer owns it and installs it in the controller, which hands it the
// local pawn and the game's endpoint and forwards the registry's phases to it. Main thread.

#include "core/object.h"

namespace Network {
class CVoskNetwork;
}

namespace Actors {

class CPlayerPawn;

class IPlayerHUD : public IObject {
public:
    // The local pawn whose interface, vitals and skills the panels show; set before Init.
    virtual void SetSources(CPlayerPawn* pPawn) = 0;
    // The game's endpoint (host or client); set before Start, none between games.
    virtual void SetNetwork(Network::CVoskNetwork* pNetwork) = 0;
};

}  // namespace Actors
