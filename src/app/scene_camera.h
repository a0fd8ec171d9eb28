#pragma once
// The viewer's camera: a game object that the scene layers move (to the origin in the menus, to the local pawn's
// eye in a game), its velocity record, and the camera record every 3-D draw goes through. Its projection follows the
// pending field-of-view setting. Main thread only.

#include "core/game_object.h"
#include "graphics/camera_data.h"
#include "physics/obj_velocity.h"

namespace App {

class CSceneCamera : public CGameObject {
public:
    CSceneCamera() : m_velocity(this) {}
    ~CSceneCamera() override = default;
    CSceneCamera(const CSceneCamera&) = delete;
    CSceneCamera& operator=(const CSceneCamera&) = delete;

    // A wide view pulls the near and far planes in, so depth keeps its precision.
    void UpdateProjection(float fieldOfViewDegrees, float aspect);
    // Once a frame: re-projects when the field of view changed, then the camera record takes the transform.
    void Follow(float fieldOfViewDegrees, float aspect);

    Logic::CObjVelocity m_velocity;
    CCameraData m_data;

private:
    float m_projectedDegrees = 0.0f;
};

}  // namespace App
