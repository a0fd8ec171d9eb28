/*
 * Fills the constants of three world materials right before they draw. Each Setup seeds member
 * arrays and registers them, each Create caches the buffer pointers once the base Create has run,
 * and each Apply writes camera data through those pointers before handing over to
 * CWorldMaterial::Apply. Without a camera, Apply returns early and never reaches the base call.
 * Two of the materials also keep the reciprocal viewport size, which OnResize refreshes.
 */
#include "graphics/mat_effects.h"

#include "core/game_object.h"
#include "core/math_rotation.h"
#include "core/random.h"
#include "graphics/camera_data.h"

namespace Graphics {

namespace {

// Two 64-byte matrices fill bytes 0 to 127, so the vector starts at 128 and its three floats end
// at 140, where the scalars written by Setup or by the effect begin.
constexpr uint32_t kViewProjectionOffset = 0;
constexpr uint32_t kRayMatrixOffset = 64;
constexpr uint32_t kEyeRelativeOffset = 128;

// Camera rotation · inverse projection: turns a clip-space point into a world-space direction from the eye.
Math::Matrix4 RayMatrix(const CCameraData& camera)
{
    Math::Matrix4 result;
    // The result is the middle argument; the inverse projection is the left factor and the
    // rotation the right one.
    Math::MatrixMultiply(camera.m_inverseProjection, result, CameraRotation(camera));
    return result;
}

void WriteReciprocalViewport(uint8_t* pBlock, uint32_t offset)
{
    float size[2];
    ReciprocalViewportSize(size);
    WriteFloats(pBlock, offset, size, 2);
}

}  // namespace

CMatSourceSignal::CMatSourceSignal()
{
    m_constantBufferCount = 2;
    m_textureSlotCount = 2;
}

void CMatSourceSignal::Setup()
{
    if (m_constantBuffers.empty()) {
        return;
    }
    auto* pData = reinterpret_cast<uint8_t*>(m_data);
    WriteFloat(pData, 140, 0.01f);
    WriteFloat(pData, 144, 3.0f);
    WriteReciprocalViewport(reinterpret_cast<uint8_t*>(m_frameBlock), 16);
    SetupBuffer(0, 160, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_frameBlock, BufferMode::Dynamic);
}

void CMatSourceSignal::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_frame = BufferData(1);
}

void CMatSourceSignal::Update()
{
    if (!m_constantBuffers.empty()) {
        CameraOrActive();
    }
}

void CMatSourceSignal::Apply()
{
    if (m_constantBuffers.empty()) {
        return;
    }
    const CCameraData* pCamera = CameraOrActive();
    if (pCamera == nullptr) {
        return;
    }
    // The four words take bytes 0 to 15, which is why the reciprocal viewport size is kept at 16
    // and survives each Apply.
    auto* pRandom = reinterpret_cast<uint32_t*>(m_frame);
    for (int i = 0; i < 4; ++i) {
        pRandom[i] = Math::RandomU32();
    }
    WriteMatrix(m_block, kViewProjectionOffset, ViewProjection(*pCamera));
    WriteMatrix(m_block, kRayMatrixOffset, RayMatrix(*pCamera));
    WriteVector3(m_block, kEyeRelativeOffset, CameraForward(*pCamera));
    CWorldMaterial::Apply();
}

void CMatSourceSignal::OnResize(App::CPanel* /*pPanel*/)
{
    // The pointer is null until Create has run; a resize before that needs no write because Setup
    // reads the size itself.
    if (m_frame != nullptr) {
        WriteReciprocalViewport(m_frame, 16);
    }
}

void CMatBlockBreak::Setup()
{
    auto* pData = reinterpret_cast<uint8_t*>(m_data);
    const float extent[3] = {1.0f, 1.0f, 1.0f};
    WriteFloats(pData, kExtentOffset, extent, 3);
    WriteReciprocalViewport(reinterpret_cast<uint8_t*>(m_frameBlock), 0);
    SetupBuffer(0, 160, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_frameBlock, BufferMode::Dynamic);
}

void CMatBlockBreak::Create()
{
    // The counts have to be in place before the base Create. The test is for equality, so any
    // other flag value leaves them as they were.
    if (m_variantFlags == 1) {
        m_constantBufferCount = 2;
        m_textureSlotCount = 4;
    }
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_frame = BufferData(1);
}

void CMatBlockBreak::Apply()
{
    const CCameraData* pCamera = CameraOrActive();
    if (pCamera == nullptr || m_block == nullptr) {
        return;
    }
    // Subtracting the eye gives a camera-relative centre: a block at x = 10.5 seen from x = 8
    // yields 2.5. The matrices below do not change this value.
    const Math::Vector4 relative{m_position[0] - pCamera->m_position.x, m_position[1] - pCamera->m_position.y,
                                 m_position[2] - pCamera->m_position.z, 0.0f};
    WriteVector3(m_block, kEyeRelativeOffset, relative);
    WriteMatrix(m_block, kViewProjectionOffset, ViewProjection(*pCamera));
    WriteMatrix(m_block, kRayMatrixOffset, RayMatrix(*pCamera));
    CWorldMaterial::Apply();
}

void CMatBlockBreak::OnResize(App::CPanel* /*pPanel*/)
{
    if (m_frame != nullptr) {
        WriteReciprocalViewport(m_frame, 0);
    }
}

CMatLostSource::CMatLostSource()
{
    m_constantBufferCount = 2;
    m_textureSlotCount = 1;
}

void CMatLostSource::Setup()
{
    const float colour[4] = {3.0f, 3.0f, 3.0f, 1.0f};
    // Byte 144 is float 36 (144 / 4), the same place that buffer 1 is registered from below, so
    // buffer 0 ends exactly where the colour starts.
    WriteFloats(reinterpret_cast<uint8_t*>(m_data), 144, colour, 4);
    SetupBuffer(0, 144, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 16, m_data + 36, BufferMode::RootConstants);
}

void CMatLostSource::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_colour = reinterpret_cast<float*>(BufferData(1));
}

void CMatLostSource::Apply()
{
    if (m_camera == nullptr || m_transform == nullptr) {
        return;
    }
    // This layout differs from the other two materials: the world matrix comes first and the
    // view-projection second, so the shared offsets at the top do not apply here.
    WriteMatrix(m_block, 0, m_transform->m_worldMatrix);
    WriteMatrix(m_block, 64, ViewProjection(*m_camera));
    WriteVector(m_block, 128, m_camera->m_position);
    CWorldMaterial::Apply();
}

}  // namespace Graphics
