/*
 * Builds two fixed meshes in the same order: the counts and strides are set, Init is called, and
 * only then are positions and 16-bit indices written through the mesh's own pointers. The cube is
 * computed from per-face axes, while the icosahedron is copied from tables.
 */
#include "graphics/post_meshes.h"

#include <cstring>

namespace Graphics {

namespace {

struct Vec3 {
    float x, y, z;
};

// Per face, in the order -X, +X, -Y, +Y, -Z, +Z: the outward normal and the face's right and up as seen from
// outside, so its corners run counter-clockwise on screen.
constexpr Vec3 kNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// For each face, up cross right equals the normal. Flipping a single axis would mirror the face
// and reverse its winding.
constexpr Vec3 kRights[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
constexpr Vec3 kUps[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

// The squares of kA and kB add up to 1, which puts all twelve corners on the unit sphere; the flat
// faces between them lie slightly inside it.
constexpr float kA = 0.525731f;
constexpr float kB = 0.850651f;
constexpr float kIcosahedron[12][3] = {{-kA, 0, kB}, {kA, 0, kB},   {-kA, 0, -kB}, {kA, 0, -kB},
                                       {0, kB, kA},  {0, kB, -kA},  {0, -kB, kA},  {0, -kB, -kA},
                                       {kB, kA, 0},  {-kB, kA, 0},  {kB, -kA, 0},  {-kB, -kA, 0}};
constexpr uint16_t kIcosahedronIndices[60] = {0, 4,  1, 0, 9,  4,  9, 5,  4, 4, 5,  8, 4, 8,  1,  8, 10, 1, 8, 3,
                                              10, 5, 3, 8, 5,  2,  3, 2,  7, 3, 7,  10, 3, 7, 6, 10, 7, 11, 6, 11,
                                              0, 6,  0, 1, 6,  6,  1, 10, 9, 0, 11, 9, 11, 2, 9, 2,  5,  7, 2, 11};

}  // namespace

void BuildUnitCube(CMeshData& mesh)
{
    mesh.m_topology = 2;
    mesh.m_vertexCount = 24;
    mesh.m_vertexStride = 12;
    mesh.m_indexCount = 36;
    mesh.m_indexSize = 2;
    mesh.Init();
    auto* pVertex = reinterpret_cast<float*>(mesh.m_vertices);
    auto* pIndex = reinterpret_cast<uint16_t*>(mesh.m_indices);
    // Halving the sum gives a cube of edge 1 centred on the origin: face 0 with corner (-1, -1)
    // becomes (-0.5, -0.5, 0.5).
    constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (uint16_t face = 0; face < 6; ++face) {
        for (const auto& corner : kCorners) {
            const Vec3& n = kNormals[face];
            const Vec3& r = kRights[face];
            const Vec3& u = kUps[face];
            *pVertex++ = 0.5f * (n.x + r.x * corner[0] + u.x * corner[1]);
            *pVertex++ = 0.5f * (n.y + r.y * corner[0] + u.y * corner[1]);
            *pVertex++ = 0.5f * (n.z + r.z * corner[0] + u.z * corner[1]);
        }
        // Faces share no vertices, so face 2 owns vertices 8 to 11 and its indices are 8, 9, 10,
        // 8, 10, 11.
        const uint16_t base = static_cast<uint16_t>(face * 4);
        for (uint16_t index : {0, 1, 2, 0, 2, 3}) {
            *pIndex++ = static_cast<uint16_t>(base + index);
        }
    }
}

void BuildUnitIcosahedron(CMeshData& mesh)
{
    mesh.m_topology = 6;  // patches of three control points
    mesh.m_vertexCount = 12;
    mesh.m_vertexStride = 12;
    mesh.m_indexCount = 60;
    mesh.m_indexSize = 2;
    mesh.Init();
    // The copies take their size from the tables, 144 and 120 bytes, which must equal the counts
    // times the strides set above.
    std::memcpy(mesh.m_vertices, kIcosahedron, sizeof(kIcosahedron));
    std::memcpy(mesh.m_indices, kIcosahedronIndices, sizeof(kIcosahedronIndices));
}

}  // namespace Graphics
