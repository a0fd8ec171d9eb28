#pragma once
// The viewer's camera: a game object that the scene layers move (to the local pawn's eye in a game), with the camera
// record every 3-D draw goes through and its velocity. Its projection follows the field-of-view setting; a wide
// view pulls the near and far planes in, so depth keeps its precision. Main thread only.

#include <functional>

#include "core/game_object.h"
#include "graphics/camera_data.h"
#include "physics/obj_velocity.h"

namespace Actors {

class CPlayerCamera : public CGameObject {
public:
    static constexpr float kNear = 0.325f;
    static constexpr float kFar = 1750.0f;

    CPlayerCamera() : m_velocity(this) {}
    ~CPlayerCamera() override = default;
    CPlayerCamera(const CPlayerCamera&) = delete;
    CPlayerCamera& operator=(const CPlayerCamera&) = delete;

    // Perspective, projected, viewed, and the frame's active camera record.
    void Init() override;
    // Re-projects when the field of view changed, takes the transform into the record and measures the velocity.
    void Update() override;
    void OnResize(App::CPanel* pPanel) override;
    const Math::Vector4* GetVelocity() const override { return &m_velocity.m_velocity; }

    // From the field-of-view setting (degrees) and the back buffer's aspect ratio.
    void UpdateProjection();

    // Where the field of view (degrees) and the aspect ratio come from; the settings and the graphics backend by
    // default.
    std::function<float()> m_fieldOfView;
    std::function<float()> m_aspect;

    float m_appliedFieldOfView = 0.0f;
    Logic::CObjVelocity m_velocity;
    CCameraData m_data;
};

}  // namespace Actors
