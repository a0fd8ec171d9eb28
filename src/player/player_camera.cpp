/*
 * Turns the camera's transform, field of view and aspect ratio into the record that drawing reads.
 * Init publishes the record through the frame context, so this camera must outlive its use there.
 * Update then refreshes the view on each call but the projection only when the field of view
 * differs.
 */
#include "player/player_camera.h"

#include <algorithm>
#include <numbers>

#include "core/frame_context.h"
#include "game/game_info.h"
#include "graphics/graphics_api.h"
#include "platform/service_locator.h"

namespace Actors {

namespace {

float SettingsFieldOfView() { return App::CGameInfo::Get().m_settings.m_gameplay.m_pending.m_fieldOfView; }

float BackBufferAspect()
{
    Graphics::CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics;
    return pGraphics != nullptr ? pGraphics->GetAspectRatio() : 1.0f;
}

}  // namespace

void CPlayerCamera::UpdateProjection()
{
    const float degrees = m_fieldOfView ? m_fieldOfView() : SettingsFieldOfView();
    const float aspect = m_aspect ? m_aspect() : BackBufferAspect();
    m_appliedFieldOfView = degrees;
    const float fov = degrees * std::numbers::pi_v<float> / 180.0f;
    // Both planes shrink by the same factor, which never exceeds 1. At 90 degrees and 16:9, fov is
    // 1.571 and fov * aspect 2.793, so k is 0.358, near 0.116 and far about 627.
    const float k = std::min({1.0f / (fov * aspect), 1.0f / fov, 1.0f});
    m_data.m_fov = fov;
    m_data.m_near = kNear * k;
    m_data.m_far = kFar * k;
    m_data.SetProjection(aspect);
}

void CPlayerCamera::Init()
{
    m_data.m_type = CCameraData::kPerspective;
    UpdateProjection();
    m_data.m_world = m_transform.m_worldMatrix;
    m_data.UpdateView();
    App::CFrameContext::Get().m_camera = &m_data;
}

void CPlayerCamera::Update()
{
    const float degrees = m_fieldOfView ? m_fieldOfView() : SettingsFieldOfView();
    if (degrees != m_appliedFieldOfView) {
        UpdateProjection();
    }
    m_data.m_world = m_transform.m_worldMatrix;
    m_data.UpdateView();
    const float dt = App::CFrameContext::Get().m_frameClock.m_delta;
    const Math::Vector4& p = m_transform.m_worldPosition;
    // A zero time step keeps the last velocity instead of dividing by zero.
    if (dt > 0.0f) {
        const Math::Vector4& last = m_velocity.m_previousPosition;
        m_velocity.m_velocity = Math::Vector4{(p.x - last.x) / dt, (p.y - last.y) / dt, (p.z - last.z) / dt, 0.0f};
    }
    m_velocity.m_previousPosition = p;
}

void CPlayerCamera::OnResize(App::CPanel* /*pPanel*/) { UpdateProjection(); }

}  // namespace Actors
