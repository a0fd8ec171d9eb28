/*
 * Builds models out of small cubes and answers box queries for two of the blocks. An Init sizes
 * the grid with Alloc, fills it with SetCell and calls Build, which hands the visible faces to the
 * owning item as quads; only then does it go on to the orientations or the base Init. The sapling
 * and the beacon each also have one box, written out separately in the constructor, ContainsPoint
 * and RayTest, so a change of shape must reach all of them.
 */
#include "blocks/voxel_models.h"

#include <cfloat>
#include <cmath>

#include "blocks/block_tables.h"
#include "blocks/item_receiver.h"

namespace Actors {

// Must come before any SetCell, which ignores cells outside the current size. Build empties the
// grid but keeps the sizes, so a second model needs a new Alloc first.
void CItemUtilBuilder::Alloc(uint32_t sizeX, uint32_t sizeY, uint32_t sizeZ)
{
    m_sizeX = sizeX;
    m_sizeY = sizeY;
    m_sizeZ = sizeZ;
    m_cells.assign(static_cast<size_t>(sizeX) * sizeY * sizeZ, Cell{});
}

void CItemUtilBuilder::SetCell(uint32_t x, uint32_t y, uint32_t z, Cell cell)
{
    if (x < m_sizeX && y < m_sizeY && z < m_sizeZ) {
        // x varies slowest and z fastest: in an 8x8x8 grid, cell (2, 3, 4) is at (2 * 8 + 3) * 8 +
        // 4 = 156. Build reads with the same formula.
        m_cells[(static_cast<size_t>(x) * m_sizeY + y) * m_sizeZ + z] = cell;
    }
}

void CItemUtilBuilder::Build()
{
    const float s = m_voxelSize;
    const float half = s / 2;
    // Centre of the first voxel on an axis. The first term centres the grid, the second shifts it
    // so that its high edge lies at +0.5. With 0.125 voxels, 8 cells start at -0.4375 and 4 cells
    // at 0.0625; both end at 0.4375.
    const auto origin = [&](uint32_t n) {
        return -(static_cast<float>(n) * 0.5f - 0.5f) * s + (1.0f / s - static_cast<float>(n)) * half;
    };
    const float oX = origin(m_sizeX);
    const float oY = origin(m_sizeY);
    const float oZ = origin(m_sizeZ);
    // Outside the grid counts as empty, so voxels on the border get their outer faces. The signed
    // 64-bit arguments let x - 1 be -1 at x = 0 instead of wrapping round.
    const auto empty = [&](int64_t x, int64_t y, int64_t z) {
        if (x < 0 || y < 0 || z < 0 || x >= m_sizeX || y >= m_sizeY || z >= m_sizeZ) {
            return true;
        }
        return m_cells[(static_cast<size_t>(x) * m_sizeY + static_cast<size_t>(y)) * m_sizeZ +
                       static_cast<size_t>(z)]
                   .m_entry == 0xFFFFFFFF;
    };
    for (uint32_t x = 0; x < m_sizeX; ++x) {
        for (uint32_t y = 0; y < m_sizeY; ++y) {
            for (uint32_t z = 0; z < m_sizeZ; ++z) {
                const Cell& cell = m_cells[(static_cast<size_t>(x) * m_sizeY + y) * m_sizeZ + z];
                if (cell.m_entry == 0xFFFFFFFF) {
                    continue;
                }
                // Bit k stands for face k, in the order -X, +X, -Y, +Y, -Z, +Z. Cell (1, 0, 1) of
                // the coin has filled neighbours on all four sides, so its mask is 0x0C: bottom
                // and top only.
                uint8_t mask = 0;
                mask |= empty(int64_t{x} - 1, y, z) ? 0x01 : 0;
                mask |= empty(int64_t{x} + 1, y, z) ? 0x02 : 0;
                mask |= empty(x, int64_t{y} - 1, z) ? 0x04 : 0;
                mask |= empty(x, int64_t{y} + 1, z) ? 0x08 : 0;
                mask |= empty(x, y, int64_t{z} - 1) ? 0x10 : 0;
                mask |= empty(x, y, int64_t{z} + 1) ? 0x20 : 0;
                const float centre[3] = {x * s + oX, y * s + oY, z * s + oZ};
                EmitVoxelFaces(centre, mask, cell);
            }
        }
    }
    // The grid is scratch: give it back at once.
    m_cells.clear();
    m_cells.shrink_to_fit();
}

void CItemUtilBuilder::EmitVoxelFaces(const float centre[3], uint8_t faceMask, const Cell& cell)
{
    static constexpr uint8_t kOrder[6] = {FacePosZ, FaceNegZ, FaceNegX, FacePosX, FacePosY, FaceNegY};
    for (uint8_t face : kOrder) {
        if ((faceMask & (1u << face)) == 0) {
            continue;
        }
        ModelQuad quad;
        for (int i = 0; i < 3; ++i) {
            // From the voxel's centre to the face's centre, half a voxel along the normal: a voxel
            // at x = 0.4375 has its +X face at 0.5.
            quad.m_centre[i] = centre[i] + kFaceNormals[face][i] * m_voxelSize * 0.5f;
        }
        quad.m_firstExtent = m_voxelSize;
        quad.m_secondExtent = m_voxelSize;
        quad.m_face = face;
        quad.m_palette[0] = cell.m_entry;
        quad.m_palette[1] = cell.m_second;
        m_owner->AddModelQuad(0, quad);
    }
}

namespace {

// The side faces of a box, nearest first; top and bottom never take part.
bool SideFacePush(const float boxMin[3], const float boxMax[3], const float point[3], float margin, float push[3])
{
    // A point on the surface still counts as inside. For a point outside, push is left untouched.
    for (int i = 0; i < 3; ++i) {
        if (point[i] < boxMin[i] || point[i] > boxMax[i]) {
            return false;
        }
    }
    static constexpr int kSides[4] = {FaceNegX, FacePosX, FaceNegZ, FacePosZ};
    float best = FLT_MAX;
    for (int k : kSides) {
        // Even faces are the low side of their axis and odd faces the high side, so k / 2 is the
        // axis.
        const int axis = k / 2;
        const float bound = (k % 2 == 0) ? boxMin[axis] : boxMax[axis];
        const float d = std::fabs(bound - point[axis]);
        // The strict comparison keeps the earlier side on a tie: a point midway between all four
        // goes out through -X.
        if (best > d) {
            push[0] = push[1] = push[2] = 0.0f;
            // Moves the point past the face by the margin. In the sapling's box, x = 0.2 and z = 0
            // with margin 0.01 is 0.05 from +X, so the push is 0.06 along x.
            push[axis] = (k % 2 == 1) ? bound - point[axis] + margin : bound - point[axis] - margin;
            best = d;
        }
    }
    return true;
}

}  // namespace

CBlockSapling::CBlockSapling()
{
    // Centre and height put the box from y = -0.5 to 0.375, the seven voxel layers that Init
    // fills.
    static constexpr float kCentre[3] = {0.0f, -0.0625f, 0.0f};
    static constexpr float kSize[3] = {0.5f, 0.875f, 0.5f};
    SetModelBounds(0, kCentre, kSize);
    m_ownCollisionFaces = 1;
}

void CBlockSapling::Init()
{
    m_builder.Alloc(8, 8, 8);
    const CItemUtilBuilder::Cell stem{11, 0};
    const CItemUtilBuilder::Cell leaf{12, 0};
    for (uint32_t y = 0; y <= 5; ++y) {
        for (uint32_t x = 3; x <= 4; ++x) {
            for (uint32_t z = 3; z <= 4; ++z) {
                m_builder.SetCell(x, y, z, stem);
            }
        }
    }
    // The eight cells that touch the sides of the 2x2 stem, without the corners; they give the
    // model its width of 0.5.
    static constexpr uint32_t kRing[8][2] = {{2, 3}, {2, 4}, {5, 3}, {5, 4}, {3, 2}, {4, 2}, {3, 5}, {4, 5}};
    for (uint32_t y = 2; y <= 5; ++y) {
        for (const auto& xz : kRing) {
            m_builder.SetCell(xz[0], y, xz[1], leaf);
        }
    }
    for (uint32_t x = 3; x <= 4; ++x) {
        for (uint32_t z = 3; z <= 4; ++z) {
            m_builder.SetCell(x, 6, z, leaf);
        }
    }
    m_builder.Build();
    PrecomputeOrientations();
}

bool CBlockSapling::ContainsPoint(const float point[3], uint8_t) const
{
    return std::fabs(point[0]) < 0.25f && std::fabs(point[1] + 0.0625f) < 0.4375f && std::fabs(point[2]) < 0.25f;
}

// Traces no ray: it pushes a point inside the box out through the nearest side. The open faces and
// data play no part, and face is not written.
bool CBlockSapling::RayTest(uint8_t, const float point[3], float margin, uint8_t, float push[3], uint8_t&) const
{
    static constexpr float kMin[3] = {-0.25f, -0.5f, -0.25f};
    static constexpr float kMax[3] = {0.25f, 0.375f, 0.25f};
    return SideFacePush(kMin, kMax, point, margin, push);
}

CBlockBeacon::CBlockBeacon()
{
    static constexpr float kCentre[3] = {0.0f, -0.0625f, 0.0f};
    static constexpr float kSize[3] = {0.75f, 0.875f, 0.75f};
    SetModelBounds(0, kCentre, kSize);
    m_ownCollisionFaces = 1;
}

void CBlockBeacon::Init()
{
    m_builder.Alloc(8, 8, 8);
    const CItemUtilBuilder::Cell a{13, 0};
    const CItemUtilBuilder::Cell b{14, 0};
    const CItemUtilBuilder::Cell c{1, 1};
    // Indexed by y. Layers 4 and 5 are empty here because the wider loops below fill them.
    const CItemUtilBuilder::Cell stemLayers[7] = {a, b, a, c, {}, {}, c};
    for (uint32_t y : {0u, 1u, 2u, 3u, 6u}) {
        for (uint32_t x = 3; x <= 4; ++x) {
            for (uint32_t z = 3; z <= 4; ++z) {
                m_builder.SetCell(x, y, z, stemLayers[y]);
            }
        }
    }
    for (uint32_t x = 2; x <= 5; ++x) {
        for (uint32_t z = 2; z <= 5; ++z) {
            m_builder.SetCell(x, 4, z, c);
        }
    }
    // Rows are x and columns are z. The C cells carry on the 2x2 stem, and the six filled rows
    // make this the widest layer, 0.75 across.
    static constexpr const char* kPlate[8] = {
        "........", "..ABBA..", ".AAAAAA.", ".BACCAB.", ".BACCAB.", ".AAAAAA.", "..ABBA..", "........",
    };
    for (uint32_t x = 0; x < 8; ++x) {
        for (uint32_t z = 0; z < 8; ++z) {
            const char ch = kPlate[x][z];
            if (ch != '.') {
                m_builder.SetCell(x, 5, z, ch == 'A' ? a : ch == 'B' ? b : c);
            }
        }
    }
    m_builder.Build();
    PrecomputeOrientations();
}

bool CBlockBeacon::ContainsPoint(const float point[3], uint8_t) const
{
    return std::fabs(point[0]) < 0.375f && std::fabs(point[1] + 0.0625f) < 0.4375f && std::fabs(point[2]) < 0.375f;
}

bool CBlockBeacon::RayTest(uint8_t, const float point[3], float margin, uint8_t, float push[3], uint8_t&) const
{
    static constexpr float kMin[3] = {-0.375f, -0.5f, -0.375f};
    static constexpr float kMax[3] = {0.375f, 0.375f, 0.375f};
    return SideFacePush(kMin, kMax, point, margin, push);
}

void CItemCredit::Init()
{
    m_builder.Alloc(4, 1, 4);
    for (uint32_t x = 0; x < 4; ++x) {
        for (uint32_t z = 0; z < 4; ++z) {
            // Without its corners the coin has 12 cells and yields 40 quads: 12 on top, 12 below
            // and 16 round the rim.
            const bool corner = (x == 0 || x == 3) && (z == 0 || z == 3);
            if (!corner) {
                m_builder.SetCell(x, 0, z, {1, 2});
            }
        }
    }
    m_builder.Build();
    CItem::Init();
}

uint8_t CItemCredit::GiveTo(IItemReceiver& receiver, uint8_t, uint8_t&)
{
    receiver.AddCredit();
    return 0;
}

}  // namespace Actors
