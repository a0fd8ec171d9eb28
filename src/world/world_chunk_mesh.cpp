// Chunk meshing: every loaded column is drawn as a solid mesh of its non-liquid blocks and a liquid mesh of its
// water, each built by a job into the back one of two buffers. The face pass counts the quads so the mesh is
// allocated once at its final size; the second pass writes the vertices and indices. Both passes read the bordered
// snapshot under one hold of its lock, so a fluid change between them cannot make the second pass write more than
// the first counted.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "blocks/block_fence.h"
#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "core/aligned_heap.h"
#include "core/debug_log.h"
#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "graphics/chunk_vertex.h"
#include "graphics/graphics_builder.h"
#include "graphics/material.h"
#include "graphics/mesh_data.h"
#include "graphics/mesh_renderer.h"
#include "world/chunk_atlas_tiles.h"
#include "world/chunk_facing.h"
#include "world/chunk_mesh_tables.h"
#include "world/world_chunk.h"
#include "platform/service_locator.h"

namespace Multiverse {

namespace {

constexpr uint64_t kChunkMaterialKey = HashName(std::string_view("world_chunk_default"));

// The solid mesh's vertex is the packed one of chunk_vertex.h; the liquid mesh keeps 44 bytes of floats (its flow
// vectors are not on a grid).
using Graphics::ChunkVertex;
struct LiquidVertex {
    float m_position[3];
    float m_normal[3];
    float m_uv[2];
    uint32_t m_second[2];  // the flow vector as float bits
    uint32_t m_light;
};
static_assert(sizeof(LiquidVertex) == 44);

// Faces in the order the meshes write them, with the snapshot step to the neighbour across each.
constexpr uint8_t kFaceOrder[6] = {Actors::FaceNegZ, Actors::FacePosZ, Actors::FaceNegY,
                                   Actors::FacePosY, Actors::FaceNegX, Actors::FacePosX};
constexpr int kNeighbourStep[6] = {-4608, 4608, 1, -1, -256, 256};  // by face -X, +X, -Y, +Y, -Z, +Z

// The face-mask scratch of this job thread.
uint8_t* ThreadMasks()
{
    thread_local std::unique_ptr<uint8_t[]> t_masks(new uint8_t[Physics::kFaceMaskBytes]);
    return t_masks.get();
}

// The vertex scratch of this job thread, which a solid mesh is filled into before it is grouped into its buffer:
// kept from job to job, so its pages are not taken from the system and given back for every mesh.
uint8_t* ThreadVertices(size_t bytes)
{
    thread_local std::vector<uint8_t> t_vertices;
    if (t_vertices.size() < bytes) {
        t_vertices.resize(bytes);
    }
    return t_vertices.data();
}

uint16_t EntryId(uint32_t entry) { return static_cast<uint16_t>(entry >> 16); }
uint8_t EntryData(uint32_t entry) { return static_cast<uint8_t>(entry >> 8); }

// A face is lit when the cell in front of it is above the column's highest sky-blocking block: 0xFFFFFFFF then,
// 0 when shaded; faces toward -Y are always 0.
uint32_t FaceLight(const uint32_t* snapshot, int index, uint8_t face)
{
    if (face == Actors::FaceNegY) {
        return 0;
    }
    return ((snapshot[index + kNeighbourStep[face]] >> 7) & 1u) - 1u;
}

// The packed vertices of one face's model records, relative to the cell's low corner (the models' records are
// relative to its centre and stay within the cell), with the atlas's flags of each quad (the sky light is the
// cell's, added when the face is placed).
void PackFace(const Actors::ItemVertex* const* pRecords, uint32_t vertices, const CChunkAtlasTiles& tiles,
              ChunkVertex* pOut)
{
    static constexpr float kCentre[3] = {0.5f, 0.5f, 0.5f};
    static constexpr float kNoNormal[3] = {};
    static constexpr float kNoUv[2] = {};
    static constexpr uint32_t kNoPalette[2] = {};
    for (uint32_t k = 0; k < vertices; ++k) {
        const Actors::ItemVertex* pRecord = pRecords[k];
        // A record the type does not have stands at the centre (a degenerate corner).
        if (pRecord == nullptr) {
            pOut[k] = Graphics::MakeChunkVertex(kCentre, kNoNormal, kNoUv, kNoPalette, 0);
            continue;
        }
        const float position[3] = {pRecord->m_position[0] + 0.5f, pRecord->m_position[1] + 0.5f,
                                   pRecord->m_position[2] + 0.5f};
        pOut[k] = Graphics::MakeChunkVertex(position, pRecord->m_normal, pRecord->m_uv, pRecord->m_palette, 0);
    }
    tiles.Mark(pOut, vertices / 4);
}

// Block types by id for one build. Only fences read their neighbours; every other type shows, for one data byte and
// face, one run of vertex records, which is looked up and packed once per id and data byte instead of per vertex.
struct TypeLookup {
    struct FaceRuns {
        int m_data = -1;
        uint32_t m_first[7] = {};  // each face's packed vertices in m_packed; the last entry is their count
        std::vector<ChunkVertex> m_packed;
    };

    const CChunkAtlasTiles& tiles;
    const Actors::CItemBlock* types[Actors::kBlockIdCount + 1] = {};
    bool fence[Actors::kBlockIdCount + 1] = {};
    FaceRuns runs[Actors::kBlockIdCount + 1];
    std::vector<const Actors::ItemVertex*> records;  // scratch

    explicit TypeLookup(const CChunkAtlasTiles& atlas) : tiles(atlas)
    {
        for (uint32_t id = 1; id <= Actors::kBlockIdCount; ++id) {
            types[id] = Actors::FindBlockType(id);
            fence[id] = dynamic_cast<const Actors::CBlockFence*>(types[id]) != nullptr;
        }
    }
    const Actors::CItemBlock* Find(uint16_t id) const { return id <= Actors::kBlockIdCount ? types[id] : nullptr; }
    // The packed vertices of a face of the type for the data byte and neighbours, into out.
    void PackRecords(uint16_t id, uint8_t face, uint8_t data, const Actors::NeighbourIds& ids,
                     std::vector<ChunkVertex>& out)
    {
        const Actors::CItemBlock* type = types[id];
        const uint32_t vertices = 4u * type->GetFaceQuadCount(face, &data, false, false, ids);
        records.resize(vertices);
        for (uint32_t k = 0; k < vertices; ++k) {
            records[k] = static_cast<const Actors::ItemVertex*>(
                type->GetFaceQuads(face, static_cast<uint8_t>(k), &data, false, false, ids));
        }
        const size_t at = out.size();
        out.resize(at + vertices);
        PackFace(records.data(), vertices, tiles, out.data() + at);
    }
    const FaceRuns& RunsOf(uint16_t id, uint8_t data)
    {
        FaceRuns& r = runs[id];
        if (r.m_data != data) {
            r.m_data = data;
            r.m_packed.clear();
            for (uint8_t face = 0; face < 6; ++face) {
                r.m_first[face] = static_cast<uint32_t>(r.m_packed.size());
                PackRecords(id, face, data, Actors::kNoNeighbours, r.m_packed);
            }
            r.m_first[6] = static_cast<uint32_t>(r.m_packed.size());
        }
        return r;
    }
};

Actors::NeighbourIds NeighbourIdsAt(const uint32_t* snapshot, int index)
{
    return {EntryId(snapshot[index - 4608]), EntryId(snapshot[index + 4608]), EntryId(snapshot[index - 256]),
            EntryId(snapshot[index + 256]),  EntryId(snapshot[index + 1]),    EntryId(snapshot[index - 1])};
}

// Writes vertices and indices, never past the counts the face pass made room for.
class CMeshWriter {
public:
    CMeshWriter(uint8_t* pVertices, uint8_t* pIndices, const Graphics::CMeshData& mesh, const char* vertexOverload,
                const char* indexOverload)
        : m_vertices(pVertices), m_indices(pIndices), m_stride(mesh.m_vertexStride), m_indexSize(mesh.m_indexSize),
          m_vertexCount(mesh.m_vertexCount), m_indexCount(mesh.m_indexCount), m_vertexOverload(vertexOverload),
          m_indexOverload(indexOverload)
    {
    }
    // Whatever the passes did not fill (they always fill it all, as both read one snapshot) is zero: degenerate
    // triangles rather than whatever the buffer held.
    void ZeroTheRest()
    {
        if (m_v < m_vertexCount) {
            std::memset(m_vertices + static_cast<size_t>(m_v) * m_stride, 0,
                        static_cast<size_t>(m_vertexCount - m_v) * m_stride);
        }
        if (m_n < m_indexCount) {
            std::memset(m_indices + static_cast<size_t>(m_n) * m_indexSize, 0,
                        static_cast<size_t>(m_indexCount - m_n) * m_indexSize);
        }
    }

    void BeginCell() { m_cellFirst = m_v; }
    // Room for the next n vertices, or none when they would not fit (they are then written one by one, and what
    // does not fit is dropped and reported).
    uint8_t* Room(uint32_t n)
    {
        if (m_v + n > m_vertexCount) {
            return nullptr;
        }
        uint8_t* pAt = m_vertices + static_cast<size_t>(m_v) * m_stride;
        m_v += n;
        return pAt;
    }
    template <typename Vertex>
    void Put(const Vertex& vertex)
    {
        if (m_v < m_vertexCount) {
            std::memcpy(m_vertices + static_cast<size_t>(m_v) * m_stride, &vertex, sizeof(vertex));
        }
        ++m_v;
    }
    void EndCell()
    {
        if (m_v > m_vertexCount) {
            DebugLog(kLogWarning, kLogChannelGeneral, "%s", m_vertexOverload);
        }
        for (uint32_t b = m_cellFirst; b + 4 <= m_v; b += 4) {
            if (m_n + 6 <= m_indexCount && b + 4 <= m_vertexCount) {
                const uint32_t quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
                uint8_t* pAt = m_indices + static_cast<size_t>(m_n) * m_indexSize;
                if (m_indexSize == 2) {
                    const uint16_t narrow[6] = {static_cast<uint16_t>(quad[0]), static_cast<uint16_t>(quad[1]),
                                                static_cast<uint16_t>(quad[2]), static_cast<uint16_t>(quad[3]),
                                                static_cast<uint16_t>(quad[4]), static_cast<uint16_t>(quad[5])};
                    std::memcpy(pAt, narrow, sizeof(narrow));
                } else {
                    std::memcpy(pAt, quad, sizeof(quad));
                }
            }
            m_n += 6;
            if (m_n > m_indexCount) {
                DebugLog(kLogWarning, kLogChannelGeneral, "%s", m_indexOverload);
            }
        }
    }

private:
    uint8_t* m_vertices;
    uint8_t* m_indices;
    uint32_t m_stride;
    uint32_t m_indexSize;
    uint32_t m_vertexCount;
    uint32_t m_indexCount;
    uint32_t m_v = 0;
    uint32_t m_n = 0;
    uint32_t m_cellFirst = 0;
    const char* m_vertexOverload;
    const char* m_indexOverload;
};

// A chunk mesh of the given quads; with its own arrays, or (written in place on the GPU) only its counts and sizes.
Graphics::CMeshData* NewChunkMesh(IObject* pOwner, uint32_t quads, bool solid, bool arrays)
{
    auto* pMesh = NewAligned<Graphics::CMeshData>(pOwner);
    pMesh->m_topology = Graphics::kTopologyTriangles;
    pMesh->m_vertexStride = solid ? sizeof(ChunkVertex) : sizeof(LiquidVertex);
    // 16-bit indices while every vertex can be named by one (nearly every column); 32-bit past that.
    pMesh->m_indexSize = 4 * quads <= 65536 ? 2 : 4;
    pMesh->m_instanceCount = 0;
    pMesh->m_instanceStride = 0;
    pMesh->m_vertexCount = 4 * quads;
    pMesh->m_indexCount = 6 * quads;
    if (arrays) {
        pMesh->Init();
    } else {
        pMesh->m_vertexBytes = pMesh->m_vertexStride * pMesh->m_vertexCount;
        pMesh->m_indexBytes = pMesh->m_indexSize * pMesh->m_indexCount;
    }
    return pMesh;
}

// What moves a face's packed vertices from their cell's corner to the cell at (x, y, z) of the column and lights
// them: added to a vertex's first eight bytes (x, y, z and the flags, little-endian). The positions within a cell
// and the cell's corner are never negative, and their sums stay far below 2^15, so one 64-bit add moves all three
// without a carry from one into the next; the sky-light bit is clear in every packed face, so adding it sets it.
// (Moving the fields of a copy one by one made the compiler write them into the copy on the stack and read it back
// whole, a load that waits for the narrow stores before it: most of the fill's time.)
uint64_t CellMove(int32_t x, int32_t y, int32_t z, bool lit)
{
    static_assert(offsetof(ChunkVertex, m_position) == 0 && offsetof(ChunkVertex, m_flags) == 6);
    constexpr uint64_t kUnits = 16;  // a block in sixteenths
    return static_cast<uint64_t>(x) * kUnits | static_cast<uint64_t>(y) * kUnits << 16 |
           static_cast<uint64_t>(z) * kUnits << 32 | uint64_t{lit ? Graphics::kChunkSkyLight : 0u} << 48;
}

void PlaceFace(const ChunkVertex* pFace, uint32_t vertices, uint64_t move, uint8_t* pOut)
{
    for (uint32_t k = 0; k < vertices; ++k) {
        uint64_t words[2];
        std::memcpy(words, pFace + k, sizeof(words));
        words[0] += move;
        std::memcpy(pOut + k * sizeof(ChunkVertex), words, sizeof(words));
    }
}

void FillSolid(const uint32_t* snapshot, const uint8_t* masks, const CChunkAtlasTiles& tiles, CMeshWriter& out)
{
    TypeLookup types(tiles);
    std::vector<ChunkVertex> neighbourly;  // a fence face's vertices, which depend on its neighbours
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        // Eight hidden cells at a time: most masks are zero.
        if ((cell & 7) == 0 && cell + 8 <= static_cast<uint32_t>(kChunkCells)) {
            uint64_t eight = 0;
            std::memcpy(&eight, masks + cell, sizeof(eight));
            if (eight == 0) {
                cell += 7;
                continue;
            }
        }
        const uint8_t mask = masks[cell];
        if (mask == 0) {
            continue;
        }
        const int index = Physics::SnapshotIndexOfCell(cell);
        const uint32_t entry = snapshot[index];
        const uint16_t id = EntryId(entry);
        const Actors::CItemBlock* type = types.Find(id);
        if (type == nullptr || type->m_liquid != 0) {
            continue;
        }
        const uint8_t data = EntryData(entry);
        const int32_t x = static_cast<int32_t>(cell >> 12);
        const int32_t y = 255 - static_cast<int32_t>(cell & 255);
        const int32_t z = static_cast<int32_t>((cell >> 8) & 15);
        out.BeginCell();
        const TypeLookup::FaceRuns* runs = types.fence[id] ? nullptr : &types.RunsOf(id, data);
        const Actors::NeighbourIds ids = types.fence[id] ? NeighbourIdsAt(snapshot, index) : Actors::kNoNeighbours;
        for (uint8_t face : kFaceOrder) {
            if ((mask & (1u << face)) == 0) {
                continue;
            }
            const ChunkVertex* pFace = nullptr;
            uint32_t vertices = 0;
            if (runs != nullptr) {
                pFace = runs->m_packed.data() + runs->m_first[face];
                vertices = runs->m_first[face + 1] - runs->m_first[face];
            } else {
                neighbourly.clear();
                types.PackRecords(id, face, data, ids, neighbourly);
                pFace = neighbourly.data();
                vertices = static_cast<uint32_t>(neighbourly.size());
            }
            const uint64_t move = CellMove(x, y, z, FaceLight(snapshot, index, face) != 0);
            if (uint8_t* pOut = out.Room(vertices); pOut != nullptr) {
                PlaceFace(pFace, vertices, move, pOut);
                continue;
            }
            // No room left (the snapshot changed since the count): written one by one, what does not fit dropped.
            for (uint32_t k = 0; k < vertices; ++k) {
                ChunkVertex vertex;
                PlaceFace(pFace + k, 1, move, reinterpret_cast<uint8_t*>(&vertex));
                out.Put(vertex);
            }
        }
        out.EndCell();
    }
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Level of a horizontal neighbour: its data's level when it is water, else 0.
int NeighbourLevel(uint32_t entry) { return EntryId(entry) == Actors::Water ? (EntryData(entry) & 7) : 0; }

void FillLiquid(const uint32_t* snapshot, const uint8_t* masks, const Math::VectorInt3& origin, CMeshWriter& out)
{
    static const CChunkAtlasTiles kNoAtlas = CChunkAtlasTiles::Unknown();  // liquids read no atlas tile
    const TypeLookup types(kNoAtlas);
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        const uint8_t mask = masks[cell];
        if (mask == 0) {
            continue;
        }
        const int index = Physics::SnapshotIndexOfCell(cell);
        const uint32_t entry = snapshot[index];
        const Actors::CItemBlock* type = types.Find(EntryId(entry));
        if (type == nullptr || type->m_liquid == 0) {
            continue;
        }
        const uint8_t d = EntryData(entry);
        const int level = d & 7;
        const bool source = (d & 8) != 0;
        // A flow direction above 9 comes only from a damaged or hostile stream; it draws as still water.
        const int r = (d >> 4) <= 9 ? (d >> 4) : 0;
        const float c[3] = {static_cast<float>(origin.x + static_cast<int>(cell >> 12)) + 0.5f,
                            static_cast<float>(origin.y + 255 - static_cast<int>(cell & 255)) + 0.5f,
                            static_cast<float>(origin.z + static_cast<int>((cell >> 8) & 15)) + 0.5f};
        const float top = (level == 7 && (mask & (1u << Actors::FacePosY)) == 0)
                              ? 0.5f
                              : static_cast<float>(level) * 0.125f - 0.5f;
        out.BeginCell();
        for (uint8_t face : kFaceOrder) {
            if ((mask & (1u << face)) == 0) {
                continue;
            }
            const int side = SideIndexOfFace(face);
            float neighbourHeight = -0.5f;
            int exposed = 8;
            if (side >= 0) {
                neighbourHeight = static_cast<float>(NeighbourLevel(snapshot[index + kNeighbourStep[face]])) * 0.125f - 0.5f;
                exposed = static_cast<int>(std::lround((top - neighbourHeight) * 8.0f));
                exposed = exposed < 0 ? 0 : (exposed > 8 ? 8 : exposed);
            }
            const float t = top;
            const float h = neighbourHeight;
            float corners[4][3];
            switch (face) {
            case Actors::FaceNegZ: {
                const float z = c[2] - 0.5f;
                const float p[4][2] = {{c[0] - 0.5f, c[1] + h}, {c[0] + 0.5f, c[1] + h}, {c[0] + 0.5f, c[1] + t},
                                       {c[0] - 0.5f, c[1] + t}};
                for (int k = 0; k < 4; ++k) {
                    corners[k][0] = p[k][0];
                    corners[k][1] = p[k][1];
                    corners[k][2] = z;
                }
                break;
            }
            case Actors::FacePosZ: {
                const float z = c[2] + 0.5f;
                const float p[4][2] = {{c[0] + 0.5f, c[1] + h}, {c[0] - 0.5f, c[1] + h}, {c[0] - 0.5f, c[1] + t},
                                       {c[0] + 0.5f, c[1] + t}};
                for (int k = 0; k < 4; ++k) {
                    corners[k][0] = p[k][0];
                    corners[k][1] = p[k][1];
                    corners[k][2] = z;
                }
                break;
            }
            case Actors::FaceNegY:
            case Actors::FacePosY: {
                const float y = face == Actors::FaceNegY ? c[1] - 0.5f : c[1] + t;
                const float p[2][4][2] = {
                    {{c[0] + 0.5f, c[2] - 0.5f}, {c[0] - 0.5f, c[2] - 0.5f}, {c[0] - 0.5f, c[2] + 0.5f},
                     {c[0] + 0.5f, c[2] + 0.5f}},
                    {{c[0] - 0.5f, c[2] - 0.5f}, {c[0] + 0.5f, c[2] - 0.5f}, {c[0] + 0.5f, c[2] + 0.5f},
                     {c[0] - 0.5f, c[2] + 0.5f}},
                };
                const int upper = face == Actors::FacePosY ? 1 : 0;
                for (int k = 0; k < 4; ++k) {
                    corners[k][0] = p[upper][k][0];
                    corners[k][1] = y;
                    corners[k][2] = p[upper][k][1];
                }
                break;
            }
            case Actors::FaceNegX:
            default: {
                const bool negative = face == Actors::FaceNegX;
                const float x = negative ? c[0] - 0.5f : c[0] + 0.5f;
                const float zs[4] = {negative ? 0.5f : -0.5f, negative ? -0.5f : 0.5f, negative ? -0.5f : 0.5f,
                                     negative ? 0.5f : -0.5f};
                const float ys[4] = {h, h, t, t};
                for (int k = 0; k < 4; ++k) {
                    corners[k][0] = x;
                    corners[k][1] = c[1] + ys[k];
                    corners[k][2] = c[2] + zs[k];
                }
                break;
            }
            }
            const LiquidFace& flow = kLiquidFlowFaces[r][face];
            const uint32_t light = FaceLight(snapshot, index, face);
            for (int k = 0; k < 4; ++k) {
                LiquidVertex vertex{};
                std::memcpy(vertex.m_position, corners[k], sizeof(corners[k]));
                for (int a = 0; a < 3; ++a) {
                    vertex.m_normal[a] = Actors::kFaceNormals[face][a];
                }
                float u = kLiquidPatterns[flow.m_pattern][k][0];
                float v = kLiquidPatterns[flow.m_pattern][k][1];
                if (side >= 0) {
                    const auto& scale = kLiquidSideScale[r][side][exposed];
                    u *= scale[0];
                    v *= scale[1];
                    const uint8_t* flips = kLiquidSideFlips[r][side];
                    if (flips[0] != 0) {
                        u = 1.0f - u;
                    }
                    if (flips[1] != 0) {
                        v = 1.0f - v;
                    }
                    if (flips[0] == 0 && flips[1] == 0 && source && r == 9) {
                        v += 1.0f / 64.0f;
                    }
                }
                vertex.m_uv[0] = u;
                vertex.m_uv[1] = v;
                vertex.m_second[0] = FloatBits(0.0f);
                vertex.m_second[1] = FloatBits(flow.m_flow);
                vertex.m_light = light;
                out.Put(vertex);
            }
        }
        out.EndCell();
    }
}

}  // namespace

void CWorldChunk::BuildSolidMesh(Graphics::CGraphicsBuilder* pBuilder, uint8_t buffer)
{
    BuildMesh(pBuilder, buffer, true);
}

void CWorldChunk::BuildLiquidMesh(Graphics::CGraphicsBuilder* pBuilder, uint8_t buffer)
{
    BuildMesh(pBuilder, buffer, false);
}

Graphics::CMeshRenderer* CWorldChunk::NewMeshRenderer(Graphics::CGraphicsBuilder* pBuilder, Graphics::CMeshData* pMesh,
                                                      bool solid, bool inPlace)
{
    Graphics::CMeshRenderer* pRenderer = Graphics::CMeshRenderer::Allocate(this, false);
    pRenderer->m_builder = pBuilder;
    pRenderer->m_meshData = pMesh;
    pRenderer->m_debugName = solid ? u"Chunk" : u"Chunk Liquid";
    pRenderer->m_dynamicVertices = inPlace ? 1 : 0;
    pRenderer->m_dynamicIndices = inPlace ? 1 : 0;
    if (solid) {
        Graphics::BindMaterialByKey(pRenderer, kChunkMaterialKey);
    }
    return pRenderer;
}

void CWorldChunk::BuildMesh(Graphics::CGraphicsBuilder* pBuilder, uint8_t buffer, bool solid)
{
    if (m_released.load() != 0) {
        return;
    }
    std::scoped_lock meshLock(solid ? m_solidMeshMutex : m_liquidMeshMutex);
    // The solid mesh copies the snapshot afresh; the liquid one meshes it as the last solid build or fluid flow
    // left it, or as the cells are when it was handed back meanwhile.
    std::optional<Physics::CPhysicsChunk::SnapshotUse> snapshot;
    {
        const auto neighbourUse = LockNeighbourUse();
        snapshot.emplace(m_physics, solid);
    }
    // Headless (no graphics backend) the mesh stays on the CPU. A device that draws from the host's memory gets
    // the mesh written straight into its buffers. An upload instead waits for the GPU queue, behind the frames the
    // main thread keeps submitting: on a software device a frame or two per mesh, most of a new world's loading.
    Graphics::CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics;
    const bool inPlace = pGraphics != nullptr && pGraphics->DrawsFromHostMemory();
    uint8_t* masks = ThreadMasks();
    Graphics::CMeshData* pMesh = nullptr;
    Graphics::CMeshRenderer* pRenderer = nullptr;
    {
        std::shared_lock snapshotLock(m_physics.m_snapshotLock);
        uint32_t quads = 0;
        m_physics.CountFacesHeld(quads, masks, !solid);
        RetireMesh(solid, buffer);
        pMesh = NewChunkMesh(this, quads, solid, !inPlace || quads == 0);
        kChunkMeshBytes.fetch_add(int64_t{pMesh->m_vertexBytes} + pMesh->m_indexBytes);
        uint8_t* pVertices = pMesh->m_vertices;
        uint8_t* pIndices = pMesh->m_indices;
        if (inPlace && quads != 0) {
            pRenderer = NewMeshRenderer(pBuilder, pMesh, solid, true);
            pRenderer->Init();
            pRenderer->MapVertices(0, pMesh->m_vertexCount);
            pRenderer->MapIndices(0, pMesh->m_indexCount);
            pVertices = pRenderer->VertexAt(0);
            pIndices = pRenderer->IndexAt(0);
        }
        if (pVertices != nullptr && pIndices != nullptr) {
            if (solid) {
                uint8_t* pScratch = ThreadVertices(pMesh->m_vertexBytes);
                CMeshWriter writer(pScratch, pIndices, *pMesh, "Vertex Overload!!!", "Index Overload!!!");
                FillSolid(m_physics.m_snapshot, masks, *CChunkAtlasTiles::Current(), writer);
                writer.ZeroTheRest();
                WritableSolidFacing(buffer).GroupInto(reinterpret_cast<const ChunkVertex*>(pScratch),
                                                      reinterpret_cast<ChunkVertex*>(pVertices), quads,
                                                      m_physics.m_origin);
                WritableSectionLinks(buffer).Compute(m_physics.m_snapshot);
            } else {
                CMeshWriter writer(pVertices, pIndices, *pMesh, "Liquid Vertex Overload!!!", "Liquid Index Overload!!!");
                FillLiquid(m_physics.m_snapshot, masks, m_physics.m_origin, writer);
                writer.ZeroTheRest();
            }
        }
        if (pRenderer != nullptr) {
            pRenderer->UnmapVertices(0, pMesh->m_vertexCount);
            pRenderer->UnmapIndices(0, pMesh->m_indexCount);
        }
    }
    if (pRenderer == nullptr && pMesh->m_vertexCount != 0 && pGraphics != nullptr) {
        pRenderer = NewMeshRenderer(pBuilder, pMesh, solid, false);
        if (pBuilder != nullptr) {
            pBuilder->Begin();
        }
        pRenderer->Init();
        if (pBuilder != nullptr) {
            pBuilder->SubmitAndWait();
            // The mesh is on the GPU now; its counts stay for the draws, its arrays are not read again.
            pMesh->Release();
        }
    }
    (solid ? m_solidMeshes : m_liquidMeshes)[buffer] = pMesh;
    (solid ? m_solidRenderers : m_liquidRenderers)[buffer] = pRenderer;
    uint8_t state = m_physics.m_state.load();
    while (state < Physics::kStateLive && !m_physics.m_state.compare_exchange_weak(state, Physics::kStateLive)) {
    }
}

}  // namespace Multiverse
