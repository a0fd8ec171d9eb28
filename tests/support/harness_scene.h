#pragma once
// The renderer's test scene: a fixed camera looking down over a small floor of grass blocks with a few stone,
// log and beacon blocks on it, drawn with the chunk material into the game chain's G-buffer; a daylight
// environment, one beacon's signal sphere and one struck block's cracks are queued every frame. Used by the post
// tests, the picture written for people to look at, and the frame benchmark.

#include <cstdint>
#include <vector>

#include "core/game_object.h"
#include "graphics/camera_data.h"
#include "support/gpu_world.h"

namespace TestSupport {

class CHarnessScene {
public:
    // Builds the cubes, places the camera and makes it the frame context's active camera; installs the daylight
    // environment.
    explicit CHarnessScene(CGpuWorld& world);
    ~CHarnessScene();
    CHarnessScene(const CHarnessScene&) = delete;
    CHarnessScene& operator=(const CHarnessScene&) = delete;

    // One game frame of the scene through both chains into the back buffer.
    void RenderFrame();
    // The cubes alone (the 3-D pass).
    void DrawCubes();

    CGpuWorld& m_world;
    CCameraData m_camera;
    CGameObject m_owner;  // the cubes' owner, so the chunk material sees the active camera
    CHostMesh m_cubes{&m_owner};
    bool m_queueEffects = true;  // the beacon's sphere and the struck block's cracks each frame
    uint32_t m_cubeCount = 0;

private:
    CCameraData* m_savedCamera = nullptr;
};

}  // namespace TestSupport
