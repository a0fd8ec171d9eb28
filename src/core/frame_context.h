#pragma once
// The record of the frame in progress: the main loop's clock, the network thread's clock, the active camera and the
// current scene. Any object reaches the view and the scene through it.

#include "core/frame_clock.h"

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

private:
    CFrameContext();
};

}  // namespace App
