/*
 * Supplies camera, object and time values to the world's materials. Each Setup registers a member
 * array as root constants, and each Create fetches the pointers that later writes use, so Update
 * and Apply belong after Create. Values that differ per draw are written in Apply before the base
 * Apply binds them; chunks and liquids write their camera in Update instead, so it is shared by
 * the draws that follow.
 */
#include "graphics/mat_world.h"

#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "graphics/camera_data.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

constexpr uint32_t kPositionOffset = 0;
constexpr uint32_t kViewProjectionOffset = 16;
// 16 bytes of position and 64 of view-projection end at 80, where the chunk origin and the box
// corners begin.
constexpr uint32_t kOriginOffset = 80;

float RunningTime()
{
    return App::CFrameContext::Get().m_frameClock.m_time;
}

// Position at bytes 0-15 and view-projection at 16-79: the camera block every world material starts with.
void WriteCamera(uint8_t* pBlock, const CCameraData& camera)
{
    WriteVector(pBlock, kPositionOffset, camera.m_position);
    WriteMatrix(pBlock, kViewProjectionOffset, ViewProjection(camera));
}

}  // namespace

CMatWorldChunk::CMatWorldChunk()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 4;
}

void CMatWorldChunk::Setup()
{
    SetupBuffer(0, 96, m_data, BufferMode::RootConstants);
}

void CMatWorldChunk::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
}

void CMatWorldChunk::Update()
{
    // Does not fall back to the active camera: with none set, the block keeps its previous values.
    if (m_camera != nullptr) {
        WriteCamera(m_block, *m_camera);
    }
}

void CMatWorldChunk::Apply()
{
    // The packed vertices are relative to their mesh's origin, the drawing object's position (a chunk's block
    // origin); a mesh drawn without an object stands at the world's origin.
    WriteVector(m_block, kOriginOffset, m_transform != nullptr ? m_transform->m_worldPosition : Math::kVecZero);
    CWorldMaterial::Apply();
}

CMatDepthBox::CMatDepthBox()
{
    m_constantBufferCount = 1;
}

void CMatDepthBox::Setup()
{
    SetupBuffer(0, 112, m_data, BufferMode::RootConstants);
}

void CMatDepthBox::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
}

// Call it before Apply, which binds whatever box the block holds; until Create has fetched the
// block, the box is dropped.
void CMatDepthBox::SetBox(const float low[3], const float high[3])
{
    if (m_block != nullptr) {
        WriteFloats(m_block, kOriginOffset, low, 3);
        // Corners are 16 bytes apart but three floats long: low fills bytes 80-91, high 96-107.
        WriteFloats(m_block, kOriginOffset + 16, high, 3);
    }
}

void CMatDepthBox::Apply()
{
    if (const CCameraData* pCamera = CameraOrActive(); pCamera != nullptr && m_block != nullptr) {
        WriteCamera(m_block, *pCamera);
        CWorldMaterial::Apply();
    }
}

CMatWorldLiquid* CMatWorldLiquid::Allocate()
{
    return CLinearArena::Get().New<CMatWorldLiquid>();
}

CMatWorldLiquid::CMatWorldLiquid()
{
    m_constantBufferCount = 2;
    m_textureSlotCount = 2;
}

void CMatWorldLiquid::Setup()
{
    SetupBuffer(0, 80, m_data, BufferMode::RootConstants);
    // Float 20 is byte 80, right behind the camera values, so the time is a separate 4-byte buffer
    // over the same array.
    SetupBuffer(1, 4, m_data + 20, BufferMode::RootConstants);
}

void CMatWorldLiquid::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_timeBlock = BufferData(1);
}

void CMatWorldLiquid::Update()
{
    if (m_camera != nullptr) {
        WriteCamera(m_block, *m_camera);
        WriteFloat(m_timeBlock, 0, RunningTime());
    }
}

CMatItem::CMatItem()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 4;
}

void CMatItem::Setup()
{
    SetupBuffer(0, 144, m_data, BufferMode::RootConstants);
}

void CMatItem::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
}

void CMatItem::Apply()
{
    if (m_transform == nullptr || m_camera == nullptr) {
        return;
    }
    WriteVector(m_block, 0, m_camera->m_position);
    WriteMatrix(m_block, 16, m_transform->m_worldMatrix);
    // The world matrix sits between position and view-projection, so WriteCamera's layout does not
    // fit; this matrix runs from 80 to the block's end at 144.
    WriteMatrix(m_block, 80, ViewProjection(*m_camera));
    CWorldMaterial::Apply();
}

CMatAvatar::CMatAvatar()
{
    // Runs after the CMatItem constructor and replaces its four slots with one, in time for Create
    // to size the array.
    m_textureSlotCount = 1;
}

void CMatAvatar::Create()
{
    CMatItem::Create();
    // Must follow the base Create, because SetTexture drops a slot that does not exist yet.
    SetTexture(0, Resources::CResourcePack::Get().FindTexture(HashName("avatar_grid_albedo")));
}

CMatBlockFade::CMatBlockFade()
{
    m_constantBufferCount = 1;
    m_textureSlotCount = 2;
}

void CMatBlockFade::Setup()
{
    SetupBuffer(0, 96, m_data, BufferMode::RootConstants);
}

void CMatBlockFade::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
}

void CMatBlockFade::Apply()
{
    if (m_camera == nullptr) {
        return;
    }
    WriteCamera(m_block, *m_camera);
    // The first float behind the camera values; the last 12 of the 96 bytes are not written here.
    WriteFloat(m_block, 80, RunningTime());
    CWorldMaterial::Apply();
}

}  // namespace Graphics
