#pragma once
// What a draw binds: one shader instance, found by key, plus the constant buffers, unordered-access buffers and
// textures its root signature expects, in the order of its root parameters. Drawing objects hold a shared material
// and, through their mesh renderer, give it the drawn object's transform and camera record and call Apply before
// the draw call. Materials live in the linear arena from registration to process exit.
//
// Main thread: created, updated, applied and destroyed there. Job threads only look materials up (the registry
// does not change after start-up).

#include <cstdint>
#include <vector>

#include "core/math_types.h"

struct Transform;
class CCameraData;

namespace App {
class CPanel;
}

namespace Graphics {

class CConstantBuffer;
class CUAVBuffer;
class CTexture;
class CShaderInstance;
class CMeshRenderer;

// How a material's constant buffer reaches the GPU.
enum class BufferMode : uint8_t {
    RootConstants,  // copied into the command list with each Bind
    Static,         // uploaded once by Create
    Dynamic,        // written by the CPU whenever it likes; each Bind takes what it holds then
};

class CMaterial {
public:
    CMaterial() = default;
    virtual ~CMaterial() = default;
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

    // The binding walk: the shader instance, then every constant buffer, filled unordered-access slot and filled
    // texture slot at the running root-parameter index. An empty slot binds nothing and does not move the index.
    virtual void Apply();
    virtual void SetTransform(Transform* /*pTransform*/) {}
    virtual void SetObjectParam(CCameraData* /*pCamera*/) {}
    // Fills in each constant buffer's size, data and mode before the buffers are made.
    virtual void Setup() {}
    // Builds the buffers and slot arrays, finds the shader instance and makes the buffers.
    virtual void Create();
    virtual void CreateViews();
    virtual void Update() {}
    virtual void OnResize(App::CPanel* /*pPanel*/) {}
    virtual void Destroy();

    // Slot setters that ignore an index the material does not have.
    void SetTexture(uint32_t slot, CTexture* pTexture);
    void SetUnordered(uint32_t slot, CUAVBuffer* pBuffer);
    CTexture* Texture(uint32_t slot) const { return slot < m_textureSlots.size() ? m_textureSlots[slot] : nullptr; }

    uint64_t m_shaderKey = 0;
    uint32_t m_variantFlags = 0;
    uint32_t m_constantBufferCount = 0;
    uint32_t m_unorderedSlotCount = 0;
    uint32_t m_textureSlotCount = 0;
    std::vector<CConstantBuffer*> m_constantBuffers;
    std::vector<CUAVBuffer*> m_unorderedSlots;
    std::vector<CTexture*> m_textureSlots;
    CShaderInstance* m_shader = nullptr;

protected:
    // For Setup: buffer i takes this many bytes from the data block in the given mode.
    void SetupBuffer(uint32_t index, uint32_t byteSize, void* pData, BufferMode mode);
    // The data pointer of buffer i (its own copy for dynamic buffers), or none before Create.
    uint8_t* BufferData(uint32_t index) const;
};

// The base of every material that needs the drawn object's transform and camera record, which a mesh renderer
// hands over right before Apply.
class CWorldMaterial : public CMaterial {
public:
    void SetTransform(Transform* pTransform) override { m_transform = pTransform; }
    void SetObjectParam(CCameraData* pCamera) override { m_camera = pCamera; }

    Transform* m_transform = nullptr;
    CCameraData* m_camera = nullptr;

protected:
    // The camera set for this draw; else the frame context's active camera, which is then kept.
    CCameraData* CameraOrActive();
};

// Looks the material up (its reference count rises by one) and stores it in the renderer; an unknown key stores
// none.
void BindMaterialByKey(CMeshRenderer* pRenderer, uint64_t materialKey);

// Byte-exact writers for constant blocks: matrices go as stored (rows of the engine's row-major layout), which the
// shaders read back with their column-major packing as the transpose.
void WriteFloats(uint8_t* pBlock, uint32_t offset, const float* pValues, uint32_t count);
void WriteVector(uint8_t* pBlock, uint32_t offset, const Math::Vector4& value);
void WriteVector3(uint8_t* pBlock, uint32_t offset, const Math::Vector4& value);
void WriteMatrix(uint8_t* pBlock, uint32_t offset, const Math::Matrix4& value);
void WriteFloat(uint8_t* pBlock, uint32_t offset, float value);

// The far-plane rays (the last three of six full-screen-triangle rays) as three vectors.
void WriteFarRays(uint8_t* pBlock, uint32_t offset, const Math::Vector4* pTriangleRays);

// The active viewport's size (width − x, height − y), at least one pixel each way.
void ViewportSize(float& width, float& height);
// Two over the viewport's size: turns lengths in pixels into clip-space units.
void ScreenScale(float out[2]);
// One over the viewport's size.
void ReciprocalViewportSize(float out[2]);

// Projection · view of a camera record.
Math::Matrix4 ViewProjection(const CCameraData& camera);
// The camera's world matrix with its translation column cleared.
Math::Matrix4 CameraRotation(const CCameraData& camera);
// The camera's world matrix times (0, 0, 1, 0).
Math::Vector4 CameraForward(const CCameraData& camera);

}  // namespace Graphics
