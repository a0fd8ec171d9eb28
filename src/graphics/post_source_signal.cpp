/*
 * Gathers spheres through AddSource as instances of one icosahedron, then draws them all with a
 * single call in Render and empties the list. Init must come first, as it creates the renderer
 * that AddSource and Load use. Positions are stored relative to one eye point shared by the whole
 * batch. Render answers false even after drawing, so its picture is reached through Output() and
 * not handed on as the previous one.
 */
#include "graphics/post_source_signal.h"

#include <algorithm>

#include "core/frame_context.h"
#include "core/hash_name.h"
#include "graphics/camera_data.h"
#include "graphics/material.h"
#include "graphics/post_meshes.h"
#include "graphics/render_texture.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_mesh_renderer.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// Four floats: the centre relative to the eye, then the radius.
constexpr uint32_t kInstanceStride = 16;

}  // namespace

CPostSourceSignal::CPostSourceSignal() : CPostEffect(1)
{
    std::fill(std::begin(m_passes[0].clearColour), std::end(m_passes[0].clearColour), 0.0f);
}

void CPostSourceSignal::Init()
{
    m_material = Resources::CResourcePack::Get().FindMaterial(HashName("source_signal"));
    m_renderer = CVkMeshRenderer::Allocate(this, true);
    m_renderer->m_meshData = &m_sphere;
    m_renderer->m_material = m_material;
    m_renderer->m_dynamicInstances = 1;
    // Set before the build, because BuildUnitIcosahedron calls the mesh's Init.
    m_sphere.m_instanceStride = kInstanceStride;
    m_sphere.m_instanceCapacity = kInstanceCapacity;
    BuildUnitIcosahedron(m_sphere);
    m_renderer->Init();
    CPostEffect::Init();
}

void CPostSourceSignal::Load()
{
    m_renderer->Load();
    CPostEffect::Load();
    if (m_material != nullptr) {
        m_material->SetTexture(1, Resources::CResourcePack::Get().FindTexture(HashName("blue_noise_grayscale_64")));
    }
}

void CPostSourceSignal::AddSource(const Math::VectorInt3& chunkOrigin, const CCameraData& camera,
                                  uint32_t sourceEntry, float radius)
{
    // The entry packs x in bits 12 to 15, z in bits 8 to 11 and 255 minus y in the low byte;
    // adding 0.5 moves to the block's centre. Entry 0x3A40 in a chunk at (16, 0, 32) gives x 3, y
    // 191, z 10, so the centre is (19.5, 191.5, 42.5).
    const float centre[3] = {static_cast<float>(chunkOrigin.x + static_cast<int32_t>((sourceEntry >> 12) & 0xF)) + 0.5f,
                             static_cast<float>(chunkOrigin.y + (255 - static_cast<int32_t>(sourceEntry & 0xFF))) + 0.5f,
                             static_cast<float>(chunkOrigin.z + static_cast<int32_t>((sourceEntry >> 8) & 0xF)) + 0.5f};
    for (const Math::Vector4& plane : camera.m_planes) {
        // Drops a sphere lying wholly behind one plane, which takes planes of unit normal facing
        // inwards. With radius 8, a distance of -9 is dropped and -8 is kept.
        if (plane.x * centre[0] + plane.y * centre[1] + plane.z * centre[2] + plane.w < -radius) {
            return;
        }
    }
    // Once the batch is full, further spheres are dropped silently.
    if (m_sphere.m_instanceCount >= kInstanceCapacity || m_renderer == nullptr) {
        return;
    }
    // The first sphere of a batch fixes the eye for all of them, since they share one origin. It
    // comes from the frame's active camera, not from the camera used for culling above.
    if (m_sphere.m_instanceCount == 0) {
        const CCameraData* pActive = App::CFrameContext::Get().m_camera;
        const Math::Vector4 eye = pActive != nullptr ? pActive->m_position : Math::Vector4{};
        m_referenceEye[0] = eye.x;
        m_referenceEye[1] = eye.y;
        m_referenceEye[2] = eye.z;
    }
    auto* pInstance = reinterpret_cast<float*>(m_renderer->AddInstance());
    if (pInstance != nullptr) {
        pInstance[0] = centre[0] - m_referenceEye[0];
        pInstance[1] = centre[1] - m_referenceEye[1];
        pInstance[2] = centre[2] - m_referenceEye[2];
        pInstance[3] = radius;
    }
}

bool CPostSourceSignal::Render(CPostEffect* /*pPrevious*/, CRenderTexture* pSource)
{
    if (m_sphere.m_instanceCount == 0 || m_material == nullptr || pSource == nullptr) {
        FinishPassIfOpen(0);
        return false;
    }
    m_material->SetTexture(0, pSource->DepthTarget());
    m_passes[0].finished = 0;
    m_targets[0]->BeginRender(kClearAll, 0, nullptr);
    m_renderer->Draw(true);
    m_targets[0]->EndRender();
    // Starts a new batch, so the next AddSource takes a fresh reference eye.
    m_sphere.m_instanceCount = 0;
    return false;
}

void CPostSourceSignal::Release()
{
    CPostEffect::Release();
    // The renderer points at m_sphere, so it is released before the mesh.
    if (m_renderer != nullptr) {
        m_renderer->Release();
    }
    m_sphere.Release();
}

}  // namespace Graphics
