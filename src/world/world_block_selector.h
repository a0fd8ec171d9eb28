#pragma once
// The outline of the block face the local player aims at: a square of side 1 around the object's origin in its x-y
// plane, drawn as four lines. The player controller owns it and places it on the face each frame it targets one.
// Main thread only.

#include "world/drawn_object.h"

namespace Multiverse {

class CWorldBlockSelector final : public CDrawnObject {
public:
    struct LineVertex {
        float x, y, z;
    };
    static_assert(sizeof(LineVertex) == 12);
    static constexpr uint32_t kVertexCount = 8;

    // The line mesh, the material "world_block_selector" (none while it is not registered) and the renderer.
    void Init() override;
    void Render() override { Draw(); }

    const LineVertex* Vertices() const { return reinterpret_cast<const LineVertex*>(m_mesh.m_vertices); }
};

}  // namespace Multiverse
