/*
 * Feeds the debug material along one of two paths chosen by the instanced bit: Update writes the
 * frame's camera for all instances, or Apply writes the camera and the object's matrix per draw.
 * Create caches the buffer pointers that both write through, so the variant flags must be set
 * before it runs.
 */
#include "graphics/mat_debug.h"

#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/linear_arena.h"
#include "graphics/camera_data.h"

namespace Graphics {

CMatDebug* CMatDebug::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatDebug>();
    pMaterial->m_constantBufferCount = 2;
    pMaterial->m_parameterBlock[0] = 1.0f / 16777216.0f;
    // A zero second factor makes the pair's product zero, so the depth is not pulled until another
    // value is written.
    pMaterial->m_parameterBlock[1] = 0.0f;
    return pMaterial;
}

void CMatDebug::Setup()
{
    const bool instanced = (m_variantFlags & kInstanced) != 0;
    // The world matrix sits at byte 80, so the instanced size stops just before it; 144 bytes is
    // the whole 36-float array.
    SetupBuffer(0, instanced ? 80 : 144, m_transformBlock, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_parameterBlock, BufferMode::Static);
    if ((m_variantFlags & kColoured) != 0) {
        SetupBuffer(2, 16, m_colourData, BufferMode::RootConstants);
    }
}

void CMatDebug::Create()
{
    m_constantBufferCount = (m_variantFlags & kColoured) != 0 ? 3 : 2;
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_parameters = reinterpret_cast<float*>(BufferData(1));
    // Without this bit m_colour keeps pointing at the member array.
    if ((m_variantFlags & kColoured) != 0) {
        m_colour = reinterpret_cast<float*>(BufferData(2));
    }
}

void CMatDebug::Update()
{
    if ((m_variantFlags & kInstanced) == 0 || m_block == nullptr) {
        return;
    }
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    if (pCamera == nullptr) {
        return;
    }
    WriteMatrix(m_block, 0, ViewProjection(*pCamera));
    WriteVector(m_block, 64, pCamera->m_position);
}

void CMatDebug::Apply()
{
    if ((m_variantFlags & kInstanced) == 0) {
        // Debug shapes and the selector always draw with a transform and a camera.
        if (m_block == nullptr || m_transform == nullptr || m_camera == nullptr) {
            return;
        }
        WriteVector(m_block, 64, m_camera->m_position);
        WriteMatrix(m_block, 80, m_transform->m_worldMatrix);
        WriteMatrix(m_block, 0, ViewProjection(*m_camera));
    }
    CWorldMaterial::Apply();
}

}  // namespace Graphics
