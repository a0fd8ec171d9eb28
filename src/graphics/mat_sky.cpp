/*
 * Keeps the matrix and the parameters in one array but registers them as two root-constant
 * buffers, so the parameters can change through their own pointer. Apply rebuilds the matrix from
 * the camera and transform, which must be set first, or nothing is bound.
 */
#include "graphics/mat_sky.h"

#include "core/game_object.h"
#include "core/hash_name.h"
#include "core/math_rotation.h"
#include "graphics/camera_data.h"
#include "resources/resource_pack.h"

namespace Graphics {

CMatSkyObject::CMatSkyObject(uint32_t parameterBytes, std::array<float, 4> initial, const char* textureName)
    : m_parameterBytes(parameterBytes), m_initial(initial), m_textureName(textureName)
{
    m_constantBufferCount = 2;
    m_textureSlotCount = 1;
}

void CMatSkyObject::Setup()
{
    SetupBuffer(0, 64, m_data, BufferMode::RootConstants);
    SetupBuffer(1, m_parameterBytes, m_data + 16, BufferMode::RootConstants);
}

void CMatSkyObject::Create()
{
    CWorldMaterial::Create();
    m_block = BufferData(0);
    m_parameters = reinterpret_cast<float*>(BufferData(1));
    // Bytes over 4 give the float count: the stars' 8 bytes take only the first two of the four
    // initial values.
    WriteFloats(BufferData(1), 0, m_initial.data(), m_parameterBytes / 4);
}

void CMatSkyObject::CreateViews()
{
    CWorldMaterial::CreateViews();
    // Works only after Create has sized the slot array, since SetTexture ignores an index past its
    // end.
    SetTexture(0, Resources::CResourcePack::Get().FindTexture(HashName(m_textureName)));
}

void CMatSkyObject::Apply()
{
    if (m_camera == nullptr || m_transform == nullptr) {
        return;
    }
    // Projection · view · world.
    const Math::Matrix4 viewProjection = ViewProjection(*m_camera);
    Math::Matrix4 worldViewProjection;
    Math::MatrixMultiply(m_transform->m_worldMatrix, worldViewProjection, viewProjection);
    WriteMatrix(m_block, 0, worldViewProjection);
    CWorldMaterial::Apply();
}

}  // namespace Graphics
