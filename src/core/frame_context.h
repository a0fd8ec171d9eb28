#pragma once
// The record of the frame in progress: the main loop's clock, the network thread's clock, the active camera, the
// current scene and, while the 3-D pass draws, the surfaces it may leave out. Any object reaches the view and the
// scene through it.

#include "core/frame_clock.h"
#include "core/unseen_surfaces.h"

class CCameraData;

namespace App {

class CScene;

class CFrameContext {
public:
    static CFrameContext& Get();

    CFrameClock m_frameClock;    // ticked once per frame by the main loop
    CFrameClock m_networkClock;  // ticked once per pass by the running network endpoint's thread
    CCameraData* m_camera = nullptr;
    CScene* m_scene = nullptr;
    UnseenSurfaces m_unseen;  // set by the game frame around its 3-D pass; nothing left out otherwise

private:
    CFrameContext();
};

}  // namespace App
