/*
 * Prepares the constants for drawing one emitter's particles. Allocate copies the parameter block,
 * Setup registers three buffers and Create caches their pointers. Apply then rewrites the
 * camera-dependent parts for every draw and leaves the emitter's clock values in buffer 0 alone.
 */
#include "graphics/mat_particle.h"

#include <algorithm>

#include "core/game_object.h"
#include "core/linear_arena.h"
#include "core/math_rotation.h"
#include "graphics/camera_data.h"

namespace Graphics {

CMatParticle* CMatParticle::Allocate(const ParameterBlock& parameters)
{
    auto* pMaterial = CLinearArena::Get().New<CMatParticle>();
    pMaterial->m_constantBufferCount = 3;
    pMaterial->m_unorderedSlotCount = 1;
    pMaterial->m_textureSlotCount = 2;
    // The 13 values fill the front of a 64-float array; the remaining floats stay zero and are
    // still part of the 256-byte buffer.
    std::copy(parameters.begin(), parameters.end(), pMaterial->m_parameters);
    return pMaterial;
}

void CMatParticle::Setup()
{
    if (m_constantBuffers.empty()) {
        return;
    }
    WriteFloat(reinterpret_cast<uint8_t*>(m_data), kConstantOffset, 1.0f);
    SetupBuffer(0, 176, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_parameters, BufferMode::Static);
    SetupBuffer(2, 256, m_cameraBlock, BufferMode::Dynamic);
}

void CMatParticle::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_parameterData = BufferData(1);
    m_cameraData = BufferData(2);
}

void CMatParticle::Apply()
{
    if (m_constantBuffers.empty() || m_transform == nullptr) {
        return;
    }
    const CCameraData* pCamera = CameraOrActive();
    if (pCamera == nullptr) {
        return;
    }
    // With near 0.5 and far 100 this gives 0.5, 100, 50 and 99.5.
    const float range[4] = {pCamera->m_near, pCamera->m_far, pCamera->m_far * pCamera->m_near,
                            pCamera->m_far - pCamera->m_near};
    WriteFloats(m_cameraData, 0, range, 4);
    Math::Matrix4 worldViewProjection;
    // World comes first and view-projection second, so one matrix takes emitter space to clip
    // space.
    Math::MatrixMultiply(m_transform->m_worldMatrix, worldViewProjection, ViewProjection(*pCamera));
    WriteMatrix(m_block, 0, worldViewProjection);
    WriteMatrix(m_block, 64, CameraRotation(*pCamera));
    WriteVector3(m_block, 128, pCamera->m_position);
    if ((m_variantFlags & kFollowsCamera) != 0) {
        // Three floats from 144 end at 156, exactly where the elapsed time begins, so the clock is
        // not overwritten.
        WriteVector3(m_block, 144, pCamera->m_position);
    }
    CWorldMaterial::Apply();
}

}  // namespace Graphics
