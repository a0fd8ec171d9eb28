/*
 * Gives world objects drawn as a single mesh their shared loading, placement, drawing and release.
 * A derived object builds m_mesh and sets m_material, then calls CreateRenderer, which hands both
 * to the renderer. Without a graphics backend there is no renderer, and loading and drawing
 * quietly skip it.
 */
#include "world/drawn_object.h"

#include "core/frame_context.h"
#include "graphics/mat_sky.h"
#include "graphics/mesh_renderer.h"
#include "platform/service_locator.h"

namespace Multiverse {

void CDrawnObject::Load()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CDrawnObject::Release()
{
    if (m_renderer != nullptr) {
        m_renderer->Release();
        m_renderer = nullptr;
    }
    m_mesh.Release();
}

void CDrawnObject::PlaceAtOrigin(const Math::Vector4& euler)
{
    Transform& transform = m_transform;
    transform.m_worldPosition = {0.0f, 0.0f, 0.0f, transform.m_worldPosition.w};
    transform.m_localPosition = {0.0f, 0.0f, 0.0f, transform.m_localPosition.w};
    if (transform.m_parent != nullptr) {
        const Math::Vector4& parent = transform.m_parent->m_worldPosition;
        // Cancels only the parent's position: under a parent at x = 10 the local x becomes -10.
        // The w components are kept throughout.
        transform.m_localPosition = {-parent.x, -parent.y, -parent.z, transform.m_localPosition.w};
    }
    SetWorldRotation(euler);
    if (transform.m_parent == nullptr) {
        UpdateWorldMatrix();
    }
}

void CDrawnObject::Draw()
{
    m_camera = App::CFrameContext::Get().m_camera;
    if (m_renderer != nullptr) {
        m_renderer->Draw(false);
    }
}

void CDrawnObject::SetSkyParameter(uint32_t index, float value)
{
    // The cast gives null for a missing material as well as for one of another kind. The index is
    // not checked, so it must lie inside the parameter block.
    auto* pSky = dynamic_cast<Graphics::CMatSkyObject*>(m_material);
    if (pSky != nullptr && pSky->m_parameters != nullptr) {
        pSky->m_parameters[index] = value;
    }
}

void CDrawnObject::CreateRenderer(const char16_t* debugName)
{
    if (App::CServiceLocator::Get().m_graphics == nullptr) {
        return;
    }
    m_renderer = Graphics::CMeshRenderer::Allocate(this, true);
    m_renderer->m_meshData = &m_mesh;
    // The pointer is copied here, so m_material must be set before this call.
    m_renderer->m_material = m_material;
    m_renderer->m_debugName = debugName;
    m_renderer->Init();
}

}  // namespace Multiverse
