#pragma once
// The scene's viewer: the player's camera, which the game layer places at the local pawn's eye each frame and the
// menus leave at the origin. Main thread only.

#include "core/object.h"
#include "player/player_camera.h"

namespace Actors {

class CPlayer : public IObject {
public:
    ~CPlayer() override = default;

    void Init() override { m_camera.Init(); }
    void Update() override { m_camera.Update(); }
    void OnResize(App::CPanel* pPanel) override { m_camera.OnResize(pPanel); }

    CPlayerCamera m_camera;
};

}  // namespace Actors
