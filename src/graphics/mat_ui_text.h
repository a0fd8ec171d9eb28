#pragma once
// The text material: glyph batches of the interface in 2-D, and 3-D text placed in the world. Variant bits: 1 the
// outline group, 2 the second group, 4 the soft-edge group (else the alternative group), 8 3-D text. The groups in
// use are packed into a static buffer when the material is created, so the values set before registration are the
// ones the GPU reads. Main thread.

#include <cstdint>
#include <memory>

#include "graphics/material.h"

namespace Graphics {

class CMatUIText final : public CWorldMaterial {
public:
    static constexpr uint32_t kOutline = 1;
    static constexpr uint32_t kSecondGroup = 2;
    static constexpr uint32_t kSoftEdges = 4;
    static constexpr uint32_t kText3D = 8;

    // In the arena with the factory defaults: 2 buffers, 1 texture slot (the font atlas).
    static CMatUIText* Allocate();

    void Setup() override;
    void Create() override;
    void Apply() override;
    void OnResize(App::CPanel* pPanel) override;
    void Destroy() override;

    // The material's own data; 2-D text sends its first 256 bytes, 3-D text the 160 from the position on.
    struct alignas(16) Constants {
        float screen[4] = {0.0f, 0.0f, 10.0f, 0.0f};  // screen scale, 10 pixels per unit, 0
        float position[4] = {};
        Math::Matrix4 world = Math::kMatIdentity;
        Math::Matrix4 viewProjection = Math::kMatIdentity;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float outline[8] = {0.2f, 0.4f, 0.4f, 0.6f, 0.0f, 0.0f, 0.0f, 1.0f};
        float second[8] = {0.0f, 0.0f, 0.1f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f};
        float softEdges[4] = {0.2f, 0.6f, 0.0f, 0.0f};
        float alternative[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    };
    static_assert(sizeof(Constants) == 272);

    Constants m_constants;
    float* m_screenScale = m_constants.screen;
    float* m_block3D = m_constants.position;
    // Into the packed block once it exists.
    float* m_outlineGroup = m_constants.outline;
    float* m_secondGroup = m_constants.second;
    float* m_softEdgeGroup = m_constants.softEdges;
    float* m_alternativeGroup = m_constants.alternative;

private:
    void Pack(uint8_t* pBlock);

    std::unique_ptr<uint8_t[]> m_packed;
};

}  // namespace Graphics
