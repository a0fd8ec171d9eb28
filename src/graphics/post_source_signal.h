#pragma once
// The source-signal effect: one sphere per visible signal source (beacons and terminals), all drawn in one instanced
// draw into one float pass that the lighting adds. The local world client queues the sources of each chunk it
// draws; spheres outside the chunk's camera frustum, and any past 1024 in a frame, are dropped. Main thread.

#include <cstdint>

#include "core/math_types.h"
#include "graphics/mesh_data.h"
#include "graphics/post_effect.h"

class CCameraData;

namespace Graphics {

class CMaterial;
class CVkMeshRenderer;

class CPostSourceSignal final : public CPostEffect {
public:
    static constexpr uint32_t kInstanceCapacity = 1024;

    CPostSourceSignal();
    void Init() override;
    void Load() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    // Its images are read by name, never as the previous picture.
    bool FeedsNext() const override { return false; }
    void Release() override;

    // A source block of a chunk: its cell from the source entry (bits 12-15 x, 8-11 z, 0-7 255 - y) over the
    // chunk's block origin, with the signal radius of its block type, tested against the chunk's camera record.
    void AddSource(const Math::VectorInt3& chunkOrigin, const CCameraData& camera, uint32_t sourceEntry, float radius);
    uint32_t InstanceCount() const { return m_sphere.m_instanceCount; }

    float m_referenceEye[3] = {};
    CMeshData m_sphere;
    CVkMeshRenderer* m_renderer = nullptr;
    CMaterial* m_material = nullptr;
};

}  // namespace Graphics
