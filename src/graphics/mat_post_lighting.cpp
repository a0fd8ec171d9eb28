/*
 * Gathers what the deferred lighting pass needs from the environment, the camera and the pass
 * itself. Update writes the environment records, light direction, depth ratios and far-plane rays;
 * Apply adds random words for finishing variants. SetShading and SetOcclusionTuning fill their own
 * ranges of the environment buffer, and do nothing before Create has provided it.
 */
#include "graphics/mat_post_lighting.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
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
    m_textureSlotCount = 9;
}

void CMatPostLighting::Setup()
{
    SetupBuffer(0, 80, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_environmentBlock, BufferMode::Dynamic);
}

void CMatPostLighting::Create()
{
    // The count replaces the constructor's 9 and must be set before the base Create. Occlusion
    // input with finish gives 9 + 1 + 0 + 1 = 11 slots.
    m_textureSlotCount = 9 + ((m_variantFlags & kOcclusionInput) != 0 ? 1 : 0) +
                         ((m_variantFlags & kPackedGBuffer) != 0 ? 1 : 0) + ((m_variantFlags & kFinish) != 0 ? 1 : 0);
    m_unorderedSlotCount = (m_variantFlags & kBrightPixels) != 0 ? 1 : 0;
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_environment = BufferData(1);
}

void CMatPostLighting::Update()
{
    const CCameraData* pCamera = CameraOrActive();
    // On this early return both buffers keep the values of the last complete Update.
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
        // The sign tilts the light to one side until hour 12 inclusive and to the other
        // afterwards. Without an environment the slope stays 0 and the light points straight along
        // y.
        slope = records.hour > 12 ? 0.5f : -0.5f;
    } else {
        const float zeros[8] = {};
        // Eight zeros clear the fog at 0 and the sky at 16 in one write.
        WriteFloats(m_environment, 0, zeros, 8);
        WriteFloats(m_environment, 32, kDefaultColour2, 4);
        WriteFloats(m_environment, 48, kDefaultColour1, 4);
    }
    WriteFarRays(m_block, 0, pCamera->m_triangleRays);
    // Dividing by the length makes the direction a unit vector: slope 0.5 gives a length of about
    // 1.118 and a direction of about (0, 0.894, 0.447).
    const float length = std::sqrt(1.0f + slope * slope);
    const float light[4] = {0.0f, 1.0f / length, slope / length, 48.0f};
    WriteFloats(m_block, 48, light, 4);
    const float ratio = pCamera->m_far / pCamera->m_near;
    const float constants[4] = {0.01f, -48.0f, 1.0f, ratio};
    WriteFloats(m_block, 64, constants, 4);
    // With near 0.5 and far 100 the ratio is 200 and the pair is 200 and -199.
    const float depthRatio[2] = {ratio, 1.0f - ratio};
    WriteFloats(m_environment, kDepthRatioOffset, depthRatio, 2);
    WriteFarRays(m_environment, kViewRaysOffset, pCamera->m_viewTriangleRays);
}

void CMatPostLighting::Apply()
{
    if ((m_variantFlags & kFinish) != 0 && m_environment != nullptr) {
        uint32_t random[4];
        for (uint32_t& word : random) {
            word = Math::RandomU32();
        }
        std::copy(std::begin(random), std::end(random), reinterpret_cast<uint32_t*>(m_environment + kRandomOffset));
    }
    CWorldMaterial::Apply();
}

void CMatPostLighting::SetShading(uint32_t width, uint32_t height)
{
    if (m_environment == nullptr) {
        return;
    }
    // A zero width or height is raised to 1, which keeps the reciprocals below finite.
    const float w = static_cast<float>(std::max(width, 1u));
    const float h = static_cast<float>(std::max(height, 1u));
    const float size[2] = {w, h};
    const float texel[2] = {1.0f / w, 1.0f / h};
    WriteFloats(m_environment, kViewportOffset, size, 2);
    WriteFloats(m_environment, kTexelOffset, texel, 2);
}

void CMatPostLighting::SetOcclusionTuning(const float tuning[2])
{
    if (m_environment != nullptr && tuning != nullptr) {
        WriteFloats(m_environment, kTuningOffset, tuning, 2);
    }
}

void CMatPostInvLighting::Create()
{
    // The bright-pixel slot must be counted before the base Create; the five texture slots from
    // the constructor do not depend on the flags.
    m_unorderedSlotCount = (m_variantFlags & CMatPostLighting::kBrightPixels) != 0 ? 1 : 0;
    CMaterial::Create();
}

}  // namespace Graphics
