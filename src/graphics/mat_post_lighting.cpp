#include "graphics/mat_post_lighting.h"

#include <cmath>

#include "graphics/camera_data.h"
#include "graphics/post_inputs.h"

namespace Graphics {

namespace {

constexpr float kDefaultColour2[4] = {1.1f, 1.1f, 1.1f, 1.0f};
constexpr float kDefaultColour1[4] = {0.8f, 0.8f, 0.8f, 1.0f};

}  // namespace

CMatPostLighting::CMatPostLighting()
{
    m_constantBufferCount = 2;
    m_textureSlotCount = 8;
}

void CMatPostLighting::Setup()
{
    SetupBuffer(0, 80, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_environmentBlock, BufferMode::Dynamic);
}

void CMatPostLighting::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_environment = BufferData(1);
}

void CMatPostLighting::Update()
{
    const CCameraData* pCamera = CameraOrActive();
    if (pCamera == nullptr || m_block == nullptr) {
        return;
    }
    EnvironmentRecords records;
    float slope = 0.0f;
    if (ReadEnvironment(records)) {
        WriteFloats(m_environment, 0, records.fog, 4);
        WriteFloats(m_environment, 16, records.sky, 4);
        WriteFloats(m_environment, 32, records.colour2, 4);
        WriteFloats(m_environment, 48, records.colour1, 4);
        slope = records.hour > 12 ? 0.5f : -0.5f;
    } else {
        const float zeros[8] = {};
        WriteFloats(m_environment, 0, zeros, 8);
        WriteFloats(m_environment, 32, kDefaultColour2, 4);
        WriteFloats(m_environment, 48, kDefaultColour1, 4);
    }
    WriteFarRays(m_block, 0, pCamera->m_triangleRays);
    const float length = std::sqrt(1.0f + slope * slope);
    const float light[4] = {0.0f, 1.0f / length, slope / length, 48.0f};
    WriteFloats(m_block, 48, light, 4);
    const float constants[4] = {0.01f, -48.0f, 1.0f, pCamera->m_far / pCamera->m_near};
    WriteFloats(m_block, 64, constants, 4);
}

}  // namespace Graphics
