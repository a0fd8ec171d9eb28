/*
 * Fills the constant blocks of three screen-space passes with fog, camera and viewport values.
 * Setup, which the base Create calls, registers the member arrays after writing any sizes and
 * fixed numbers into them; Create then fetches the live block pointers used for later writes. The
 * first two materials refresh camera and fog values in Update and sizes in OnResize, while the
 * field material writes its whole block in Apply.
 */
#include "graphics/mat_post_screen_space.h"

#include "core/linear_arena.h"
#include "core/math_rotation.h"
#include "graphics/camera_data.h"
#include "graphics/post_inputs.h"

namespace Graphics {

namespace {

// The fog record, or zeros without a universe.
void WriteFogRecord(uint8_t* pBlock, uint32_t offset)
{
    EnvironmentRecords records;
    // The reset makes the four floats zero whatever a failed read left in the records.
    if (!ReadEnvironment(records)) {
        records = EnvironmentRecords{};
    }
    WriteFloats(pBlock, offset, records.fog, 4);
}

void WriteDepthRatio(uint8_t* pBlock, uint32_t offset, const CCameraData& camera)
{
    // With near 0.1 and far 1000 the pair is 10000 and -9999.
    const float ratio = camera.m_far / camera.m_near;
    const float values[2] = {ratio, 1.0f - ratio};
    WriteFloats(pBlock, offset, values, 2);
}

void WriteViewportSize(uint8_t* pBlock, uint32_t offset)
{
    float size[2];
    ViewportSize(size[0], size[1]);
    WriteFloats(pBlock, offset, size, 2);
}

void WriteTexelSize(uint8_t* pBlock, uint32_t offset)
{
    float size[2];
    ReciprocalViewportSize(size);
    WriteFloats(pBlock, offset, size, 2);
}

}  // namespace

CMatPostSSAO* CMatPostSSAO::Allocate()
{
    auto* pMaterial = CLinearArena::Get().New<CMatPostSSAO>();
    pMaterial->m_constantBufferCount = 2;
    pMaterial->m_textureSlotCount = 4;
    return pMaterial;
}

void CMatPostSSAO::Setup()
{
    auto* pFrame = reinterpret_cast<uint8_t*>(m_frameBlock);
    const float fixed[4] = {0.015625f, 1.0f, 1.0f, 0.01f};
    WriteFloats(pFrame, 16, fixed, 4);
    // The fixed values end at byte 31 and bytes 32-39 are kept for the tuning pair, so the size
    // starts at 40.
    WriteViewportSize(pFrame, 40);
    SetupBuffer(0, 48, m_data, BufferMode::RootConstants);
    SetupBuffer(1, 256, m_frameBlock, BufferMode::Dynamic);
}

void CMatPostSSAO::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_frame = BufferData(1);
}

void CMatPostSSAO::Update()
{
    const CCameraData* pCamera = CameraOrActive();
    if (pCamera == nullptr || m_block == nullptr) {
        return;
    }
    WriteFogRecord(m_frame, 0);
    WriteFarRays(m_block, 0, pCamera->m_triangleRays);
    WriteDepthRatio(m_frame, 48, *pCamera);
}

void CMatPostSSAO::OnResize(App::CPanel* /*pPanel*/)
{
    if (m_frame != nullptr) {
        WriteViewportSize(m_frame, 40);
    }
}

CMatPostEdgeDetect::CMatPostEdgeDetect()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 3;
}

void CMatPostEdgeDetect::Setup()
{
    WriteTexelSize(reinterpret_cast<uint8_t*>(m_frameBlock), 0);
    SetupBuffer(0, 256, m_frameBlock, BufferMode::Dynamic);
}

void CMatPostEdgeDetect::Create()
{
    CWorldMaterial::Create();
    m_frame = BufferData(0);
}

void CMatPostEdgeDetect::Update()
{
    const CCameraData* pCamera = CameraOrActive();
    if (pCamera == nullptr || m_frame == nullptr) {
        return;
    }
    // Starts behind the 8-byte texel size; the three rays take bytes 16-63 and the fog 64-79, so
    // OnResize can rewrite bytes 0-7 alone.
    WriteDepthRatio(m_frame, 8, *pCamera);
    WriteFarRays(m_frame, 16, pCamera->m_viewTriangleRays);
    WriteFogRecord(m_frame, 64);
}

void CMatPostEdgeDetect::OnResize(App::CPanel* /*pPanel*/)
{
    if (m_frame != nullptr) {
        WriteTexelSize(m_frame, 0);
    }
}

CMatPostField::CMatPostField()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 3;
}

void CMatPostField::Setup()
{
    SetupBuffer(0, 240, m_data, BufferMode::RootConstants);
}

void CMatPostField::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
}

void CMatPostField::Apply()
{
    const CCameraData* pCamera = CameraOrActive();
    // Returning here also skips the base Apply, so neither the shader nor the constants are bound.
    if (pCamera == nullptr || m_block == nullptr) {
        return;
    }
    EnvironmentRecords records;
    const bool world = ReadEnvironment(records);
    const Math::Vector4 marker{0.0f, 0.0f, 0.0f, world ? 1.0f : 0.0f};
    WriteVector(m_block, 0, marker);
    WriteFloats(m_block, 16, world ? records.fog : EnvironmentRecords{}.fog, 4);
    const Math::Matrix4& cameraWorld = pCamera->m_world;
    // The translation is the matrix's fourth column, so the position is gathered row by row.
    const Math::Vector4 position{cameraWorld.m[0][3], cameraWorld.m[1][3], cameraWorld.m[2][3], cameraWorld.m[3][3]};
    WriteVector(m_block, 32, position);
    WriteMatrix(m_block, 48, pCamera->m_inverseProjection);
    WriteMatrix(m_block, 112, cameraWorld);
    Math::Matrix4 product;
    // The middle argument receives the result and the first matrix acts first: inverse projection,
    // then camera to world. Written at 176, its 64 bytes end exactly at the 240 registered in
    // Setup.
    Math::MatrixMultiply(pCamera->m_inverseProjection, product, cameraWorld);
    WriteMatrix(m_block, 176, product);
    CWorldMaterial::Apply();
}

}  // namespace Graphics
