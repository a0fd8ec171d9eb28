/*
 * Turns a cloud of coloured points into a mesh of cube faces and hands it to a renderer. BuildMesh
 * bakes m_offset and m_pivot into the vertices, so both have to be set before it runs, and it
 * fills this part's mesh only: each child needs its own call. CreateRenderer comes next, because
 * the renderer is given a pointer to m_mesh, and it walks down the children itself. Load, Update,
 * Render and Release pass through the same tree, and a part without a renderer still passes the
 * call on.
 */
#include "player/avatar_part.h"

#include <cstring>

#include "core/destroy_queue.h"
#include "core/hash_name.h"
#include "graphics/graphics_builder.h"
#include "graphics/material.h"
#include "graphics/mesh_renderer.h"

namespace Actors {

namespace {

constexpr uint64_t kAvatarMaterialKey = HashName(std::string_view("avatar_default"));

// The four corners go round the face in the same turning sense for all six faces, so the index
// pattern 0 1 2, 0 2 3 gives every triangle the same winding relative to its normal. Reordering
// the corners of one face would flip it against the others.
struct FaceCorners {
    float normal[3];
    float corners[4][3];  // signs of the half-cell offsets from the centre
};

// Faces in the order -X, +X, -Y, +Y, -Z, +Z.
constexpr FaceCorners kFaces[6] = {
    {{-1, 0, 0}, {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
    {{1, 0, 0}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, -1, 0}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},
    {{0, 1, 0}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
    {{0, 0, -1}, {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},
    {{0, 0, 1}, {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
};
constexpr float kUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// The neighbour across each face, as a step in the grid's x, y and z.
constexpr int kSteps[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

}  // namespace

// Release may already have run, directly or through the parent. Since it clears m_renderer, the
// renderer is not queued a second time.
CAvatarPart::~CAvatarPart() { Release(); }

void CAvatarPart::Load()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
    for (const auto& child : m_children) {
        child->Load();
    }
}

void CAvatarPart::Update()
{
    for (const auto& child : m_children) {
        child->Update();
    }
}

void CAvatarPart::Render()
{
    if (m_renderer != nullptr) {
        m_renderer->Draw(false);
    }
    for (const auto& child : m_children) {
        child->Render();
    }
}

void CAvatarPart::Release()
{
    m_mesh.Release();
    if (m_renderer != nullptr) {
        CDestroyQueue::Get().PushComponent("Avatar Part: ", m_renderer);
        m_renderer = nullptr;
    }
    // The children are released but stay in m_children; they are destroyed with the vector.
    for (const auto& child : m_children) {
        child->Release();
    }
}

// Works in three passes: the points are placed in a dense grid, each solid cell's exposed faces
// are flagged and counted, and the arrays are then filled to exactly that count. An empty cloud
// skips the first two and gives zero counts and true.
bool CAvatarPart::BuildMesh(std::span<const CloudPoint> points, const CloudBounds& minimum,
                            const CloudBounds& maximum)
{
    uint64_t faceCount = 0;
    std::vector<AvatarPoint> grid;
    std::vector<const AvatarPoint*> solid;
    if (!points.empty()) {
        // Sizes in 64 bits: a cloud's extremes may lie the whole integer range apart.
        const int64_t sx = int64_t{maximum.x} - minimum.x + 1;
        const int64_t sy = int64_t{maximum.y} - minimum.y + 1;
        const int64_t sz = int64_t{maximum.z} - minimum.z + 1;
        // The order of the tests keeps the products from overflowing: each side is at most 2^20
        // before sx * sy is formed, and that product is at most 2^20 before it is multiplied by
        // sz.
        if (sx <= 0 || sy <= 0 || sz <= 0 || static_cast<uint64_t>(sx) > kMaxGridCells ||
            static_cast<uint64_t>(sy) > kMaxGridCells || static_cast<uint64_t>(sz) > kMaxGridCells ||
            static_cast<uint64_t>(sx * sy) > kMaxGridCells || static_cast<uint64_t>(sx * sy * sz) > kMaxGridCells) {
            return false;
        }
        // z runs fastest, then y, then x. In a 2 x 3 x 4 grid, cell (1, 2, 3) is (1 * 3 + 2) * 4 +
        // 3 = 23, the last of 24.
        const auto index = [&](int64_t x, int64_t y, int64_t z) { return static_cast<size_t>((x * sy + y) * sz + z); };
        // The grid is not resized after this, which keeps the cell pointers collected in solid
        // valid.
        grid.resize(static_cast<size_t>(sx * sy * sz));
        for (const CloudPoint& point : points) {
            // The points must lie within minimum and maximum, as index checks no range. When two
            // points share a cell, the later one wins.
            AvatarPoint& cell = grid[index(int64_t{point.x} - minimum.x, int64_t{point.y} - minimum.y,
                                           int64_t{point.z} - minimum.z)];
            // The offset changes only the stored coordinates; the cell's place in the grid, and so
            // the neighbour test, does not depend on it.
            cell.x = point.x + m_offset[0];
            cell.y = point.y + m_offset[1];
            cell.z = point.z + m_offset[2];
            cell.r = point.r;
            cell.g = point.g;
            cell.b = point.b;
            cell.a = point.a;
        }
        const auto empty = [&](int64_t x, int64_t y, int64_t z) {
            // The range tests must stay ahead of the grid access, because a step from an edge cell
            // leaves the grid.
            return x < 0 || y < 0 || z < 0 || x >= sx || y >= sy || z >= sz || grid[index(x, y, z)].a == 0.0f;
        };
        for (int64_t x = 0; x < sx; ++x) {
            for (int64_t y = 0; y < sy; ++y) {
                for (int64_t z = 0; z < sz; ++z) {
                    AvatarPoint& cell = grid[index(x, y, z)];
                    if (cell.a == 0.0f) {
                        continue;
                    }
                    cell.faces = 0;
                    for (int f = 0; f < 6; ++f) {
                        if (empty(x + kSteps[f][0], y + kSteps[f][1], z + kSteps[f][2])) {
                            // A lone cube gets all six bits, hence 24 vertices and 36 indices. Two
                            // cubes side by side in x lose bit 1 on the lower and bit 0 on the
                            // higher, leaving 10 faces.
                            cell.faces = static_cast<uint8_t>(cell.faces | (1u << f));
                            ++faceCount;
                        }
                    }
                    solid.push_back(&cell);
                }
            }
        }
    }

    // Its vertices are counted by 16-bit indices.
    if (4 * faceCount > kMaxVertices) {
        // 16384 faces are still accepted: they make 65536 vertices, the last with index 65535.
        // This return, like the one above, comes before m_mesh is touched.
        return false;
    }
    m_mesh.Release();
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_mesh.m_vertexStride = sizeof(AvatarVertex);
    m_mesh.m_vertexCount = static_cast<uint32_t>(4 * faceCount);
    m_mesh.m_indexSize = 2;
    m_mesh.m_indexCount = static_cast<uint32_t>(6 * faceCount);
    m_mesh.m_instanceStride = 0;
    m_mesh.m_instanceCapacity = 0;
    m_mesh.m_instanceCount = 0;
    m_mesh.Init();

    uint32_t written = 0;
    auto* pIndices = reinterpret_cast<uint16_t*>(m_mesh.m_indices);
    for (const AvatarPoint* pCell : solid) {
        // A cell fills one unit from its coordinate upwards. With x = 3 and a pivot of 1 the
        // centre is 2.5, and the corners fall at 2 and 3.
        const float centre[3] = {static_cast<float>(pCell->x) + 0.5f - m_pivot[0],
                                 static_cast<float>(pCell->y) + 0.5f - m_pivot[1],
                                 static_cast<float>(pCell->z) + 0.5f - m_pivot[2]};
        for (int f = 0; f < 6; ++f) {
            if ((pCell->faces & (1u << f)) == 0) {
                continue;
            }
            // The vertex limit above keeps b + 3 within 16 bits.
            const auto b = static_cast<uint16_t>(written);
            const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                      b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
            std::memcpy(pIndices, quad, sizeof(quad));
            pIndices += 6;
            for (int k = 0; k < 4; ++k) {
                AvatarVertex vertex{};
                for (int a = 0; a < 3; ++a) {
                    vertex.position[a] = centre[a] + 0.5f * kFaces[f].corners[k][a];
                    vertex.normal[a] = kFaces[f].normal[a];
                }
                vertex.colour[0] = pCell->r;
                vertex.colour[1] = pCell->g;
                vertex.colour[2] = pCell->b;
                vertex.colour[3] = pCell->a;
                vertex.uv[0] = kUVs[k][0];
                vertex.uv[1] = kUVs[k][1];
                std::memcpy(m_mesh.m_vertices + static_cast<size_t>(written) * sizeof(AvatarVertex), &vertex,
                            sizeof(vertex));
                ++written;
            }
        }
    }
    return true;
}

void CAvatarPart::CreateRenderer(Graphics::CGraphicsBuilder* pBuilder)
{
    m_renderer = Graphics::CMeshRenderer::Allocate(this, false);
    // The renderer points into this object, so the mesh must stay in place while the renderer uses
    // it.
    m_renderer->m_meshData = &m_mesh;
    m_renderer->m_debugName = u"Avatar Part";
    Graphics::BindMaterialByKey(m_renderer, kAvatarMaterialKey);
    m_renderer->m_builder = pBuilder;
    m_renderer->Init();
    for (const auto& child : m_children) {
        m_transform.AddChild(&child->m_transform);
        child->CreateRenderer(pBuilder);
    }
}

}  // namespace Actors
