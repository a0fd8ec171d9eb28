/*
 * Builds and binds what a draw needs, and holds the helpers that write values into constant
 * blocks. Create sizes the slot arrays from the counts, lets the derived Setup describe each
 * buffer, looks up the shader and gives the buffers their ranges before creating them. Apply then
 * binds the shader followed by constants, unordered buffers and textures. The counts and the
 * shader key must therefore be set before Create. Derived classes fetch their block pointers
 * afterwards and write through helpers that ignore a null block.
 */
#include "graphics/material.h"

#include <cstring>

#include <algorithm>

#include "core/debug_log.h"
#include "graphics/graphics_api.h"
#include "platform/service_locator.h"
#include "core/frame_context.h"
#include "core/linear_arena.h"
#include "core/math_rotation.h"
#include "graphics/camera_data.h"
#include "graphics/mesh_renderer.h"
#include "graphics/shader_instance.h"
#include "graphics/texture.h"
#include "graphics/uav_buffer.h"
#include "graphics/vk_constant_buffer.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// Descriptor count of range i of a table, 0 past its end (a buffer the shader does not declare binds nothing).
template <typename Range>
uint32_t RangeCount(const std::vector<Range>& ranges, size_t i)
{
    return i < ranges.size() ? ranges[i].count : 0;
}

}  // namespace

void CMaterial::Create()
{
    m_constantBuffers.assign(m_constantBufferCount, nullptr);
    for (CConstantBuffer*& buffer : m_constantBuffers) {
        buffer = CLinearArena::Get().New<CVkConstantBuffer>();
    }
    m_unorderedSlots.assign(m_unorderedSlotCount, nullptr);
    m_textureSlots.assign(m_textureSlotCount, nullptr);
    // The arrays need their final size first, because SetupBuffer, SetTexture and SetUnordered
    // ignore an index past the end.
    Setup();
    m_shader = Resources::CResourcePack::Get().FindShader(m_shaderKey);
    if (m_shader == nullptr) {
        // The manifest registers every instance before its materials; a material without one draws nothing.
        DebugLog(kLogError, kLogChannelGeneral, "A material's shader instance %llx is not registered",
                 static_cast<unsigned long long>(m_shaderKey));
    } else {
        uint32_t offset = 0;
        // Each range starts where the previous one ended: counts of 20 and 1 give offsets 0 and
        // 20. The loop stops at the shorter list, so a buffer the shader does not declare gets no
        // range here.
        for (size_t i = 0; i < m_constantBuffers.size() && i < m_shader->m_constants.size(); ++i) {
            m_constantBuffers[i]->m_rangeOffset = offset;
            m_constantBuffers[i]->m_rangeEntry = &m_shader->m_constants[i];
            offset += m_shader->m_constants[i].count;
        }
    }
    // Comes last so that size, data, mode and range are already set on each buffer.
    for (CConstantBuffer* buffer : m_constantBuffers) {
        buffer->Create();
    }
}

void CMaterial::Apply()
{
    if (m_shader == nullptr) {
        return;
    }
    m_shader->Bind();
    // One index is handed by address to each Bind across the three loops, so their order matters
    // to the index a resource is given.
    uint32_t rootIndex = 0;
    for (size_t i = 0; i < m_constantBuffers.size(); ++i) {
        for (uint32_t n = RangeCount(m_shader->m_constants, i); n > 0; --n) {
            m_constantBuffers[i]->Bind(&rootIndex);
        }
    }
    for (size_t i = 0; i < m_unorderedSlots.size(); ++i) {
        // An empty slot makes no Bind call; textures below follow the same rule.
        if (m_unorderedSlots[i] != nullptr) {
            for (uint32_t n = RangeCount(m_shader->m_unordered, i); n > 0; --n) {
                m_unorderedSlots[i]->Bind(&rootIndex);
            }
        }
    }
    for (size_t i = 0; i < m_textureSlots.size(); ++i) {
        if (m_textureSlots[i] != nullptr) {
            for (uint32_t n = RangeCount(m_shader->m_textures, i); n > 0; --n) {
                m_textureSlots[i]->Bind(&rootIndex);
            }
        }
    }
}

void CMaterial::CreateViews()
{
    for (auto it = m_constantBuffers.rbegin(); it != m_constantBuffers.rend(); ++it) {
        (*it)->CreateViews();
    }
}

void CMaterial::Destroy()
{
    // Swapping with an empty vector also frees the storage, which clear would not promise.
    // Textures and unordered buffers are only pointed to, so they are not released here.
    std::vector<CTexture*>().swap(m_textureSlots);
    std::vector<CUAVBuffer*>().swap(m_unorderedSlots);
    for (CConstantBuffer*& buffer : m_constantBuffers) {
        buffer->Release();
        buffer = nullptr;
    }
    std::vector<CConstantBuffer*>().swap(m_constantBuffers);
}

void CMaterial::SetTexture(uint32_t slot, CTexture* pTexture)
{
    if (slot < m_textureSlots.size()) {
        m_textureSlots[slot] = pTexture;
    }
}

void CMaterial::SetUnordered(uint32_t slot, CUAVBuffer* pBuffer)
{
    if (slot < m_unorderedSlots.size()) {
        m_unorderedSlots[slot] = pBuffer;
    }
}

// Only records the description; the buffer is created later in Create. The data is kept as a
// pointer, so it must outlive Setup. Dynamic leaves both mode flags at 0.
void CMaterial::SetupBuffer(uint32_t index, uint32_t byteSize, void* pData, BufferMode mode)
{
    if (index >= m_constantBuffers.size()) {
        return;
    }
    CConstantBuffer& buffer = *m_constantBuffers[index];
    buffer.m_size = byteSize;
    buffer.m_data = pData;
    buffer.m_rootConstants = mode == BufferMode::RootConstants ? 1 : 0;
    buffer.m_static = mode == BufferMode::Static ? 1 : 0;
}

uint8_t* CMaterial::BufferData(uint32_t index) const
{
    // Null past the end, which the Write helpers accept, so a variant with fewer buffers needs no
    // extra check for them.
    return index < m_constantBuffers.size() ? static_cast<uint8_t*>(m_constantBuffers[index]->GetData()) : nullptr;
}

CCameraData* CWorldMaterial::CameraOrActive()
{
    if (m_camera == nullptr) {
        // The active camera is stored, not just returned, so later calls keep it until m_camera
        // changes. The result can still be null if no camera is active.
        m_camera = App::CFrameContext::Get().m_camera;
    }
    return m_camera;
}

void BindMaterialByKey(CMeshRenderer* pRenderer, uint64_t materialKey)
{
    if (pRenderer != nullptr) {
        pRenderer->m_material = Resources::CResourcePack::Get().FindMaterial(materialKey);
    }
}

// The offset is in bytes but the count in floats; the caller must keep offset + 4 * count within
// the block.
void WriteFloats(uint8_t* pBlock, uint32_t offset, const float* pValues, uint32_t count)
{
    if (pBlock != nullptr) {
        std::memcpy(pBlock + offset, pValues, count * sizeof(float));
    }
}

void WriteFloat(uint8_t* pBlock, uint32_t offset, float value)
{
    WriteFloats(pBlock, offset, &value, 1);
}

void WriteVector(uint8_t* pBlock, uint32_t offset, const Math::Vector4& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    WriteFloats(pBlock, offset, values, 4);
}

// Leaves the fourth float's bytes untouched, so a scalar can be packed there.
void WriteVector3(uint8_t* pBlock, uint32_t offset, const Math::Vector4& value)
{
    const float values[3] = {value.x, value.y, value.z};
    WriteFloats(pBlock, offset, values, 3);
}

void WriteMatrix(uint8_t* pBlock, uint32_t offset, const Math::Matrix4& value)
{
    // Copies 64 bytes in storage order, row after row, without transposing.
    WriteFloats(pBlock, offset, &value.m[0][0], 16);
}

void WriteFarRays(uint8_t* pBlock, uint32_t offset, const Math::Vector4* pTriangleRays)
{
    for (uint32_t i = 0; i < 3; ++i) {
        // Takes elements 3 to 5, so the array needs at least six rays; offset 16 writes at 16, 32
        // and 48.
        WriteVector(pBlock, offset + 16 * i, pTriangleRays[3 + i]);
    }
}

void ViewportSize(float& width, float& height)
{
    Viewport viewport;
    if (CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics; pGraphics != nullptr) {
        viewport = pGraphics->GetViewport();
    }
    // The lower bound of 1 keeps the reciprocals below from dividing by zero, also when there is
    // no graphics service.
    width = std::max(viewport.width - viewport.x, 1.0f);
    height = std::max(viewport.height - viewport.y, 1.0f);
}

void ScreenScale(float out[2])
{
    float width = 0.0f;
    float height = 0.0f;
    ViewportSize(width, height);
    // Dividing by half the size maps pixels to a range of -1 to 1: at 1920 × 1080 the scales are
    // 1/960 and 1/540, so 960 pixels become 1.
    out[0] = 1.0f / (width * 0.5f);
    out[1] = 1.0f / (height * 0.5f);
}

void ReciprocalViewportSize(float out[2])
{
    float width = 0.0f;
    float height = 0.0f;
    ViewportSize(width, height);
    out[0] = 1.0f / width;
    out[1] = 1.0f / height;
}

Math::Matrix4 ViewProjection(const CCameraData& camera)
{
    Math::Matrix4 result;
    // The first matrix acts first and the middle argument receives the result: view, then
    // projection.
    Math::MatrixMultiply(camera.m_view, result, camera.m_projection);
    return result;
}

Math::Matrix4 CameraRotation(const CCameraData& camera)
{
    Math::Matrix4 rotation = camera.m_world;
    for (int row = 0; row < 3; ++row) {
        // Clearing the fourth column of the upper three rows removes the translation and keeps the
        // axes.
        rotation.m[row][3] = 0.0f;
    }
    return rotation;
}

Math::Vector4 CameraForward(const CCameraData& camera)
{
    const Math::Matrix4& m = camera.m_world;
    // The third column is the camera's z axis in the world; w is 0 because it is a direction. It
    // is not normalised here, so any scale in the matrix carries over.
    return {m.m[0][2], m.m[1][2], m.m[2][2], 0.0f};
}

}  // namespace Graphics
