/*
 * Re-projects only when the angle or aspect differs from the last one used, then copies the
 * transform's world matrix and updates the view from it.
 */
#include "app/scene_camera.h"

#include <algorithm>
#include <numbers>

namespace App {

void CSceneCamera::UpdateProjection(float fieldOfViewDegrees, float aspect)
{
    const float fov = fieldOfViewDegrees * std::numbers::pi_v<float> / 180.0f;
    // At 90 degrees and 16:9, k is 1 / (1.571 * 1.778), about 0.358, so the planes sit near 0.116
    // and 627.
    const float k = std::min({1.0f, 1.0f / fov, 1.0f / (fov * aspect)});
    m_data.m_type = CCameraData::kPerspective;
    m_data.m_fov = fov;
    m_data.m_near = 0.325f * k;
    m_data.m_far = 1750.0f * k;
    m_data.SetProjection(aspect);
    m_projectedDegrees = fieldOfViewDegrees;
}

void CSceneCamera::Follow(float fieldOfViewDegrees, float aspect)
{
    if (fieldOfViewDegrees != m_projectedDegrees || aspect != m_data.m_aspect) {
        UpdateProjection(fieldOfViewDegrees, aspect);
    }
    m_data.m_world = m_transform.m_worldMatrix;
    m_data.UpdateView();
}

}  // namespace App
