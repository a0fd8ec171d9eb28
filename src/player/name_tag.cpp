/*
 * Draws a name as 3-D text above a point, turned towards the camera, scaled with depth to keep its
 * size on screen and faded by the fog. Build lays out the glyphs from m_name once; Render then
 * asks ComputePose for place, angles, scale and alpha each frame and writes them into m_text.
 * Until Build has made the renderer, Render draws nothing.
 */
#include "player/name_tag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/frame_context.h"
#include "core/math_rotation.h"
#include "graphics/camera_data.h"
#include "graphics/material.h"
#include "graphics/mat_ui_text.h"
#include "graphics/mesh_renderer.h"
#include "physics/vector_ops.h"
#include "ui/ui_resources.h"
#include "world/environment.h"

namespace Actors {

namespace {

// The colour's place in the 3-D text material's block: after the position, the world and the view-projection.
constexpr uint32_t kColourOffset = 144;

}  // namespace

CNameTag::CNameTag()
{
    m_text.m_style = UI::Text3DStyle{};
    // Render turns the text by quaternion, so the transform has to use that one.
    m_text.m_transform.m_useQuaternion = 1;
}

void CNameTag::Build(Graphics::CGraphicsBuilder* pBuilder)
{
    UI::CUIResources& resources = UI::CUIResources::Get();
    m_text.m_font = &resources.m_fonts[UI::CUIResources::kDefaultFont];
    m_text.UpdateScale();
    m_text.m_material = resources.m_interface.m_text3D;
    m_text.m_capacity = static_cast<uint32_t>(m_name.size());
    m_text.m_rendererInArena = 0;
    m_text.m_singleInstanceBuffer = 1;
    m_text.m_dynamicInstances = 0;
    m_text.CreateRenderer();
    m_text.m_renderer->m_builder = pBuilder;
    m_text.AddString(m_name);
    m_text.Init();
}

void CNameTag::Load() { m_text.PostInit(); }

void CNameTag::Release() { m_text.Release(); }

NameTagPose CNameTag::ComputePose(const Math::Vector4& tagPosition, const CCameraData& camera, const FogDistances& fog)
{
    using Physics::operator-;
    NameTagPose pose;
    pose.position = Math::Vector4{tagPosition.x, tagPosition.y + kHeight, tagPosition.z, 1.0f};
    const Math::Vector4 o = camera.m_position - pose.position;
    const float w = Physics::LengthSquared(o);
    if (w > kTiny) {
        const float length = std::sqrt(w);
        // A camera level with the tag gives acos(0) - pi/2 = 0, one straight above gives -pi/2.
        // The clamp keeps a ratio rounded past 1 from turning acos into NaN.
        pose.pitch = std::acos(std::clamp(o.y / length, -1.0f, 1.0f)) - std::numbers::pi_v<float> / 2.0f;
        // With fog from 40 to 80 and a distance of 60, alpha is 20 / 40 = 0.5. With the fog off, k
        // removes the distance: 80 / 40 = 2, clamped to 1.
        const float k = fog.m_on ? 1.0f : 0.0f;
        pose.fades = true;
        const float span = fog.m_end - fog.m_start;
        // A fog that ends where it starts (a view too short for one) is an edge, not a division by zero.
        pose.alpha = span != 0.0f ? std::clamp((fog.m_end - length * k) / span, 0.0f, 1.0f)
                                  : (length * k <= fog.m_end ? 1.0f : 0.0f);
    }
    const float horizontal = o.x * o.x + o.z * o.z;
    // A camera straight above or below has no horizontal direction, so the yaw keeps its default.
    if (horizontal > kTiny) {
        const float length = std::sqrt(horizontal);
        pose.yaw = std::atan2(o.x / length, o.z / length) + std::numbers::pi_v<float>;
    }
    // Depth is measured along the view direction, not as distance, so a tag does not change size
    // towards the screen's edge. A tag behind the camera is held at kMinDepth.
    const float depth = std::max(Physics::Dot(pose.position - camera.m_position, camera.m_forward), kMinDepth);
    pose.scale = kScalePerUnit * depth;
    return pose;
}

void CNameTag::Render()
{
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    if (pCamera == nullptr || m_text.m_renderer == nullptr) {
        return;
    }
    FogDistances fog;
    if (m_fog != nullptr) {
        fog = FogDistances{m_fog->m_start, m_fog->m_end, m_fog->m_enabled != 0};
    }
    const NameTagPose pose = ComputePose(m_transform.m_worldPosition, *pCamera, fog);
    // With the camera right at the tag there is no distance to fade by, and the alpha of the last
    // frame stays.
    if (pose.fades) {
        m_text.m_style.a = pose.alpha;
        m_text.UpdateScale();
    }
    Transform& text = m_text.m_transform;
    text.m_worldPosition = pose.position;
    text.m_localPosition = pose.position;
    text.m_worldScale = Math::Vector4{pose.scale, pose.scale, pose.scale, 1.0f};
    text.m_localScale = text.m_worldScale;
    Math::Quaternion rotation;
    Math::EulerToQuaternion(rotation, Math::Vector4{pose.pitch, pose.yaw, 0.0f, 0.0f});
    m_text.SetWorldRotationQuat(rotation);
    m_text.UpdateWorldMatrix();
    if (auto* pMaterial = dynamic_cast<Graphics::CMatUIText*>(m_text.m_material);
        pMaterial != nullptr && pMaterial->m_block3D != nullptr) {
        // Written just before the draw, because the material comes from the shared interface
        // resources and the alpha can change from frame to frame.
        const float colour[4] = {m_text.m_style.r, m_text.m_style.g, m_text.m_style.b, m_text.m_style.a};
        Graphics::WriteFloats(reinterpret_cast<uint8_t*>(pMaterial->m_block3D), kColourOffset, colour, 4);
    }
    // The glyphs were written once: every frame draws them from the first, which advancing restarts.
    m_text.m_renderer->Draw(true);
}

}  // namespace Actors
