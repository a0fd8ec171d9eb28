#pragma once
// One voxel body of a player's avatar: every point of a point cloud is a coloured cube, and only the faces between
// a solid cell and an empty one (or the grid's edge) become quads of the part's mesh. A part draws with the avatar
// material and may carry child parts, which it loads, updates, draws and releases after itself.
//
// Threads: the mesh and the renderer are built on a job thread; afterwards the main thread alone uses the part.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/game_object.h"
#include "graphics/mesh_data.h"
#include "resources/point_cloud_loader.h"

namespace Graphics {
class CGraphicsBuilder;
class CMeshRenderer;
}  // namespace Graphics

namespace Actors {

// One point of the cloud and one cell of the voxel grid.
struct AvatarPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    uint8_t faces = 0;  // grid cells: bit 0 -X, 1 +X, 2 -Y, 3 +Y, 4 -Z, 5 +Z
};

// The vertex of an avatar mesh, as the avatar shader reads it.
struct AvatarVertex {
    float position[3];
    float normal[3];
    float colour[4];
    float uv[2];
};
static_assert(sizeof(AvatarVertex) == 48);

class CAvatarPart : public CGameObject {
public:
    static constexpr uint64_t kRootKey = 0xf7dbe8a7c839a675ull;
    // A grid larger than this many cells is not a player model: its cloud is refused as unreadable.
    static constexpr uint64_t kMaxGridCells = uint64_t{1} << 20;
    // The mesh's indices are 16 bits wide.
    static constexpr uint64_t kMaxVertices = uint64_t{1} << 16;

    explicit CAvatarPart(uint64_t nameKey) : m_nameKey(nameKey), m_mesh(this) {}
    ~CAvatarPart() override;
    CAvatarPart(const CAvatarPart&) = delete;
    CAvatarPart& operator=(const CAvatarPart&) = delete;

    // The renderers' upload buffers go.
    void Load() override;
    void Update() override;
    // Draws with the frame's camera, then the children.
    void Render() override;
    // The mesh arrays are freed and the renderer goes through the deferred-destruction queue.
    void Release() override;

    // The part's mesh from the cloud's points and bounds (their own coordinates, before the offset). False, with
    // no mesh, when the points' grid would be larger than a player model's or its faces more than 16-bit indices
    // reach.
    bool BuildMesh(std::span<const CloudPoint> points, const CloudBounds& minimum, const CloudBounds& maximum);
    // A renderer for the mesh with the avatar material, created (its upload recorded) on the builder; then each
    // child under this part's transform the same way.
    void CreateRenderer(Graphics::CGraphicsBuilder* pBuilder);

    uint64_t m_nameKey;
    float m_pivot[3] = {};
    int32_t m_offset[3] = {};
    std::vector<std::unique_ptr<CAvatarPart>> m_children;
    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;
};

}  // namespace Actors
