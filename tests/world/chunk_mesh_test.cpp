/*
 * Builds chunk meshes from a few hand-placed cells and checks the quads, indices, vertex contents
 * and side groups that come out. Cells go straight into the chunk's storage, the solid and liquid
 * builders turn them into mesh data, and static helpers turn that data back into plain floats and
 * 32-bit indices, so the expectations need not know how a vertex is packed. The solid mesh is
 * built before a liquid one throughout. One test leaves single builds behind and lets a writer
 * thread change water levels while liquid meshes are being built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "core/debug_log.h"
#include "graphics/chunk_vertex.h"
#include "graphics/mesh_data.h"
#include "world/chunk_facing.h"
#include "world/world_fixture.h"

namespace {

using namespace Multiverse;
using WorldTest::TestWorld;

// One vertex in the layout of a liquid mesh, which is copied in bytewise; packed solid vertices
// are expanded into the same shape. In a solid mesh the two words of second are palette values,
// while in a liquid mesh the second word carries the bits of a float, the flow.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint32_t second[2];
    uint32_t light;
};
// 44 bytes are eleven 4-byte words without padding, so a quad of four vertices is 44 words. The
// bytewise copy in Vertices and the word-by-word quad comparison both depend on this.
static_assert(sizeof(Vertex) == 44);

class ChunkMeshing : public ::testing::Test {
public:
    void SetUp() override
    {
        // At chunk coordinates {0, 0, 0} a cell's coordinates are also its world coordinates, so
        // the tests can compare positions such as 8.5 or 100.375 directly.
        chunk = t.world.ChunkMap().GetOrCreateChunk({0, 0, 0}, -1, nullptr, CChunkMap::kCreate);
        // The tests put the chunk in the decorated state by hand instead of generating terrain. A
        // solid build then moves it on to live, which the quad count test checks.
        chunk->m_physics.m_state.store(Physics::kStateDecorated);
    }
    // Writes the whole cell, so flags left at 0 clear its sky bit. A clear bit means the cell is
    // open to the sky: the lighting test sets kSkyBit to get shade.
    void Set(int x, int y, int z, uint16_t id, uint8_t data = 0x20, uint8_t flags = 0)
    {
        chunk->m_physics.StoreCell(MakeCellIndex(x, y, z), BlockCell{flags, data, id});
    }
    Graphics::CMeshData& Solid()
    {
        chunk->BuildSolidMesh(nullptr, 0);
        return *chunk->SolidMesh(0);
    }
    Graphics::CMeshData& Liquid()
    {
        // The solid build comes first, as it also does in the racing test, where a single solid
        // build precedes fifty liquid ones.
        chunk->BuildSolidMesh(nullptr, 0);
        chunk->BuildLiquidMesh(nullptr, 0);
        return *chunk->LiquidMesh(0);
    }
    // The mesh's vertices in floats: a liquid mesh's as they are; a solid mesh's packed ones (graphics/
    // chunk_vertex.h) as the shader reads them back, the chunk standing at the world's origin.
    static std::vector<Vertex> Vertices(const Graphics::CMeshData& mesh)
    {
        // The stride tells the two formats apart: 44 bytes is the float layout and can be copied
        // whole, while a solid mesh has the stride of ChunkVertex and is unpacked field by field.
        std::vector<Vertex> out(mesh.m_vertexCount);
        if (mesh.m_vertexStride == sizeof(Vertex)) {
            std::memcpy(out.data(), mesh.m_vertices, out.size() * sizeof(Vertex));
            return out;
        }
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns a vector.
        EXPECT_EQ(mesh.m_vertexStride, sizeof(Graphics::ChunkVertex));
        const auto* packed = reinterpret_cast<const Graphics::ChunkVertex*>(mesh.m_vertices);
        // Indexed by the face number in a packed vertex's flags, negative direction first on each
        // axis: 0 is -x, 1 is +x. The groups of ChunkFacing run the other way round, with +x as
        // group 0, so the two numberings must not be mixed.
        static constexpr float kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (size_t v = 0; v < out.size(); ++v) {
            const Graphics::ChunkVertex& p = packed[v];
            for (int a = 0; a < 3; ++a) {
                out[v].position[a] = Graphics::ChunkVertexPosition(p, a);
                out[v].normal[a] = kNormals[p.m_flags & Graphics::kChunkFaceMask][a];
            }
            out[v].uv[0] = p.m_uv[0] / Graphics::kChunkUvUnits;
            out[v].uv[1] = p.m_uv[1] / Graphics::kChunkUvUnits;
            out[v].second[0] = p.m_palette[0];
            out[v].second[1] = p.m_palette[1];
            // The single sky light bit is widened to all ones or zero, so light expectations are
            // written alike for both vertex formats.
            out[v].light = (p.m_flags & Graphics::kChunkSkyLight) != 0 ? 0xFFFFFFFFu : 0u;
        }
        return out;
    }
    // Indices first to first + count, whatever their size.
    static std::vector<uint32_t> Indices(const Graphics::CMeshData& mesh, uint32_t first, uint32_t count)
    {
        std::vector<uint32_t> out;
        // The second bound stops at the end of the mesh. A range that runs past it gives a shorter
        // list, so a comparison with six expected indices fails instead of reading beyond the
        // buffer.
        for (uint32_t i = first; i < first + count && i < mesh.m_indexCount; ++i) {
            if (mesh.m_indexSize == 2) {
                uint16_t index = 0;
                // The indices are addressed as bytes, so the offset is scaled by the index size by
                // hand, and memcpy reads the value without asking for alignment.
                std::memcpy(&index, mesh.m_indices + 2 * static_cast<size_t>(i), sizeof(index));
                out.push_back(index);
            } else {
                uint32_t index = 0;
                std::memcpy(&index, mesh.m_indices + 4 * static_cast<size_t>(i), sizeof(index));
                out.push_back(index);
            }
        }
        return out;
    }
    // The four vertices of the first quad whose normal is the face's.
    static std::vector<Vertex> Face(const Graphics::CMeshData& mesh, float nx, float ny, float nz)
    {
        const std::vector<Vertex> all = Vertices(mesh);
        // Steps a quad at a time and lets the first vertex's normal stand for the quad. Exact
        // float comparison works because the normals are made of 0, 1 and -1.
        for (size_t v = 0; v + 4 <= all.size(); v += 4) {
            const Vertex& first = all[v];
            if (first.normal[0] == nx && first.normal[1] == ny && first.normal[2] == nz) {
                return {all.begin() + static_cast<std::ptrdiff_t>(v), all.begin() + static_cast<std::ptrdiff_t>(v + 4)};
            }
        }
        // A missing face gives an empty vector. Callers either check for a size of 4 or use at(0),
        // which throws and so fails the test rather than reading nothing.
        return {};
    }

    TestWorld t;
    CWorldChunk* chunk = nullptr;
};

TEST_F(ChunkMeshing, QuadCountsOfHandBuiltColumns)
{
    // Faces between two stones are dropped and the rest are not merged into larger quads. Two
    // adjacent stones therefore give 2 * 6 - 2 = 10 quads, and the 3 x 3 x 3 cube gives nine per
    // side, 6 * 9 = 54. The world's bottom and top layers lose their outward face, but a stone at
    // x = 0, z = 0 keeps both border faces while no neighbour is linked.
    const struct {
        const char* name;
        std::function<void(ChunkMeshing&)> build;
        uint32_t quads;
    } cases[] = {
        {"all air", [](ChunkMeshing&) {}, 0},
        {"one stone in the air", [](ChunkMeshing& m) { m.Set(8, 100, 8, Actors::Stone); }, 6},
        {"two stones side by side",
         [](ChunkMeshing& m) {
             m.Set(8, 100, 8, Actors::Stone);
             m.Set(9, 100, 8, Actors::Stone);
         },
         10},
        {"a cube of 27 stones",
         [](ChunkMeshing& m) {
             for (int x = 4; x < 7; ++x) {
                 for (int y = 50; y < 53; ++y) {
                     for (int z = 4; z < 7; ++z) {
                         m.Set(x, y, z, Actors::Stone);
                     }
                 }
             }
         },
         54},
        {"a stone on the bottom layer has no bottom", [](ChunkMeshing& m) { m.Set(8, 0, 8, Actors::Stone); }, 5},
        {"a stone on the top layer has no top", [](ChunkMeshing& m) { m.Set(8, 255, 8, Actors::Stone); }, 5},
        {"water above does not hide a top",
         [](ChunkMeshing& m) {
             m.Set(8, 100, 8, Actors::Stone);
             m.Set(8, 101, 8, Actors::Water, 7);
         },
         6},
        {"a stone at the border faces an unlinked neighbour", [](ChunkMeshing& m) { m.Set(0, 100, 0, Actors::Stone); },
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the chunk again, since the cases share one fixture and stones from the case
        // before would add to the count.
        chunk->m_physics.m_cells.Fill(BlockCell{});
        c.build(*this);
        const Graphics::CMeshData& mesh = Solid();
        EXPECT_EQ(mesh.m_vertexCount, 4 * c.quads);
        EXPECT_EQ(mesh.m_indexCount, 6 * c.quads);
        EXPECT_EQ(chunk->m_physics.m_state.load(), Physics::kStateLive);
        EXPECT_EQ(mesh.m_indexSize, 2u);
        for (uint32_t q = 0; q < c.quads; ++q) {
            const uint32_t b = 4 * q;
            // Each quad is two triangles sharing the diagonal from its first to its third vertex.
            // Quad 2, for instance, has base 8 and the indices 8, 9, 10, 8, 10, 11.
            const uint32_t expected[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            EXPECT_EQ(Indices(mesh, 6 * q, 6), std::vector<uint32_t>(expected, expected + 6)) << "quad " << q;
        }
    }
}

// Indices take 16 bits while they can name every vertex of the mesh, 32 once they cannot.
TEST_F(ChunkMeshing, IndicesAreNarrowUntilAMeshHasMoreVerticesThanTheyName)
{
    // Stones on every other cell of 22 layers, each alone in the air: 2,816 stones, 16,896 faces, 67,584 vertices.
    for (int x = 0; x < 16; ++x) {
        for (int y = 50; y < 72; ++y) {
            for (int z = 0; z < 16; ++z) {
                // Moving to a neighbouring cell changes the sum by one, so no two stones touch and
                // none of the faces is hidden. 22 layers are the fewest that pass the 16-bit
                // limit: 21 would give 64,512 vertices, which 16 bits can still number.
                if ((x + y + z) % 2 == 0) {
                    Set(x, y, z, Actors::Stone);
                }
            }
        }
    }
    const Graphics::CMeshData& mesh = Solid();
    ASSERT_EQ(mesh.m_vertexCount, 67584u);
    EXPECT_EQ(mesh.m_indexSize, 4u);
    // The last quad starts at vertex 67,580, a number 16 bits cannot hold, so its indices would
    // come back wrong if they had been narrowed.
    const uint32_t last = mesh.m_vertexCount - 4;
    EXPECT_EQ(Indices(mesh, mesh.m_indexCount - 6, 6),
              (std::vector<uint32_t>{last, last + 1, last + 2, last, last + 2, last + 3}));
}

TEST_F(ChunkMeshing, SolidVerticesAreTheBlockModelsRecordsPlacedAtTheCell)
{
    // Stairs turned two ways, the first turn again after the second (a type's records are looked up by its data
    // byte, so a change of byte between cells must not reuse the last one's), and a lone stone; all in the air.
    const struct {
        int x;
        uint16_t id;
        uint8_t data;
    } blocks[] = {{2, Actors::StepsStone, 0x21}, {5, Actors::StepsStone, 0x33}, {8, Actors::StepsStone, 0x21},
                  {11, Actors::Stone, 0x20}};
    for (const auto& b : blocks) {
        Set(b.x, 100, 4, b.id, b.data);
    }
    const Graphics::CMeshData& mesh = Solid();
    // The mesh holds each record's quad once, grouped by the side it faces (see ChunkFacing); compared as sets.
    std::vector<std::vector<float>> expected;
    for (const auto& b : blocks) {
        const Actors::CItemBlock* type = Actors::FindBlockType(b.id);
        ASSERT_NE(type, nullptr);
        // A model's positions are relative to the middle of its block and lie within half a block
        // of it, hence the centre of the cell as origin.
        const float centre[3] = {b.x + 0.5f, 100.5f, 4.5f};
        for (uint8_t face = 0; face < 6; ++face) {
            // The count is in quads but the lookup below takes a vertex number, so k runs over
            // four records per quad and a new quad starts whenever k % 4 is 0.
            const uint32_t count = 4u * type->GetFaceQuadCount(face, &b.data, false, false, Actors::kNoNeighbours);
            for (uint32_t k = 0; k < count; ++k) {
                const auto* record = static_cast<const Actors::ItemVertex*>(type->GetFaceQuads(
                    face, static_cast<uint8_t>(k), &b.data, false, false, Actors::kNoNeighbours));
                ASSERT_NE(record, nullptr);
                if (k % 4 == 0) {
                    expected.emplace_back();
                }
                Vertex vertex{};
                for (int a = 0; a < 3; ++a) {
                    vertex.position[a] = centre[a] + record->m_position[a];
                    vertex.normal[a] = record->m_normal[a];
                }
                vertex.uv[0] = record->m_uv[0];
                vertex.uv[1] = record->m_uv[1];
                vertex.second[0] = record->m_palette[0];
                vertex.second[1] = record->m_palette[1];
                // The light is compared elsewhere; it is left out here.
                const float* words = reinterpret_cast<const float*>(&vertex);
                // The first eight words are position, normal and uv. The three that follow are the
                // two palette words and the zero light, carried over as raw bits, which makes
                // eleven words per vertex and 44 per quad, as on the built side.
                expected.back().insert(expected.back().end(), words, words + 8);
                const uint32_t* bits = vertex.second;
                for (int w = 0; w < 3; ++w) {
                    float word = 0.0f;
                    std::memcpy(&word, bits + w, sizeof(word));
                    expected.back().push_back(word);
                }
            }
        }
    }
    ASSERT_EQ(4 * expected.size(), mesh.m_vertexCount);
    std::vector<std::vector<float>> built;
    const std::vector<Vertex> all = Vertices(mesh);
    for (uint32_t q = 0; 4 * q < mesh.m_vertexCount; ++q) {
        std::vector<Vertex> quad(all.begin() + 4 * q, all.begin() + 4 * q + 4);
        for (Vertex& vertex : quad) {
            // The expected quads hold zero light, so the built light is cleared to match before
            // the bytes are compared.
            vertex.light = 0;
        }
        const auto* words = reinterpret_cast<const float*>(quad.data());
        built.emplace_back(words, words + 44);
    }
    // Orders by bytes, not by float value: palette bits seen as floats may be NaN, which would
    // break the ordering std::sort requires. Comparing bytes also tells 0.0 from -0.0.
    const auto bytesLess = [](const std::vector<float>& a, const std::vector<float>& b) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) < 0;
    };
    std::sort(expected.begin(), expected.end(), bytesLess);
    std::sort(built.begin(), built.end(), bytesLess);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), built.begin(), built.end(),
                           [](const std::vector<float>& a, const std::vector<float>& b) {
                               return std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
                           }));
    // The models' normals point to the side each quad shows: every quad of a group has its group's normal.
    const ChunkFacing& facing = chunk->SolidFacing(0);
    // The entry after the last run is the total number of quads, so the runs cover the whole mesh.
    EXPECT_EQ(facing.m_firstQuad[ChunkFacing::kRuns] * 4, mesh.m_vertexCount);
    for (uint32_t g = 0; g < 6; ++g) {
        float normal[3] = {0, 0, 0};
        // Even groups face the positive direction and odd ones the negative: group 2 is +y and
        // group 3 is -y.
        normal[g / 2] = g % 2 == 0 ? 1.0f : -1.0f;
        // The stairs and the stone together show at least one quad to each side, so no group may
        // be empty here.
        EXPECT_LT(facing.GroupFirst(g), facing.GroupEnd(g)) << "group " << g;
        // All in the cells at y = 100, section 6.
        EXPECT_EQ(facing.GroupEnd(g) - facing.GroupFirst(g),
                  facing.m_firstQuad[g * ChunkFacing::kSections + 7] - facing.m_firstQuad[g * ChunkFacing::kSections + 6]);
        for (uint32_t v = 4 * facing.GroupFirst(g); v < 4 * facing.GroupEnd(g); ++v) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(all[v].normal[a], normal[a]) << "group " << g << ", vertex " << v;
            }
        }
    }
}

// The packed vertex holds sixteenths of a block, 1/512ths of the atlas and an axis: every record of every block
// model, whatever its data byte and neighbours, must land on those grids, or a mesh would draw it moved.
TEST_F(ChunkMeshing, EveryBlockModelFitsThePackedChunkVertexExactly)
{
    // A value lies on the grid when scaling it by the units gives a whole number. With sixteenths,
    // 0.375 gives 6 and passes, while 0.3 gives 4.8 and fails.
    const auto onGrid = [](float value, float units) { return value * units == std::round(value * units); };
    // Counts the records looked at, so that the test cannot pass by finding no block types or no
    // quads.
    uint32_t records = 0;
    for (uint32_t id = 1; id <= Actors::kBlockIdCount; ++id) {
        const Actors::CItemBlock* type = Actors::FindBlockType(id);
        if (type == nullptr) {
            continue;
        }
        // Eight neighbour sets per type: none, the same block on one side for each of the six
        // sides, and the same block on six sides at once (side == 6). Models that change shape
        // beside their own kind are thereby tried in those shapes too.
        std::vector<Actors::NeighbourIds> neighbourSets = {Actors::kNoNeighbours};
        for (int side = 0; side <= 6; ++side) {
            Actors::NeighbourIds ids{};
            for (int k = 0; k < 6; ++k) {
                ids[k] = (side == 6 || side == k) ? static_cast<uint16_t>(id) : 0;
            }
            neighbourSets.push_back(ids);
        }
        for (uint32_t data = 0; data < 256; ++data) {
            const auto byte = static_cast<uint8_t>(data);
            for (const Actors::NeighbourIds& ids : neighbourSets) {
                for (uint8_t face = 0; face < 6; ++face) {
                    const uint32_t count = 4u * type->GetFaceQuadCount(face, &byte, false, false, ids);
                    for (uint32_t k = 0; k < count; ++k) {
                        const auto* record = static_cast<const Actors::ItemVertex*>(
                            type->GetFaceQuads(face, static_cast<uint8_t>(k), &byte, false, false, ids));
                        ASSERT_NE(record, nullptr);
                        ++records;
                        // The packed vertex stores a face number in place of a normal, so a normal
                        // with two non-zero parts, or with none, could not be represented.
                        int axes = 0;
                        for (int a = 0; a < 3; ++a) {
                            ASSERT_TRUE(onGrid(record->m_position[a], Graphics::kChunkPositionUnits) &&
                                        std::fabs(record->m_position[a]) <= 0.5f)
                                << "id " << id << " data " << data << " face " << int{face};
                            axes += record->m_normal[a] != 0.0f ? 1 : 0;
                        }
                        ASSERT_EQ(axes, 1) << "id " << id << " data " << data << " face " << int{face};
                        for (int a = 0; a < 2; ++a) {
                            ASSERT_TRUE(onGrid(record->m_uv[a], Graphics::kChunkUvUnits) && record->m_uv[a] >= 0.0f &&
                                        record->m_uv[a] <= 1.0f)
                                << "id " << id << " data " << data << " face " << int{face};
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(records, 0u);
}

TEST_F(ChunkMeshing, FacesAreLitFromTheSkyBitInFrontAndNeverFromBelow)
{
    // The top face looks into the shaded cell and gets no light, and the side faces look into open
    // cells and are lit. The bottom face is dark although the cell below has no sky bit set,
    // because downward faces take no sky light.
    Set(8, 100, 8, Actors::Stone);
    Set(8, 101, 8, Actors::Air, 0x20, kSkyBit);  // shaded from above
    const Graphics::CMeshData& mesh = Solid();
    ASSERT_EQ(mesh.m_vertexCount, 24u);
    EXPECT_EQ(Face(mesh, 0, 1, 0).at(0).light, 0u);
    EXPECT_EQ(Face(mesh, 0, -1, 0).at(0).light, 0u);
    EXPECT_EQ(Face(mesh, 1, 0, 0).at(0).light, 0xFFFFFFFFu);
    EXPECT_EQ(Face(mesh, 0, 0, -1).at(0).light, 0xFFFFFFFFu);
    // Every vertex sits on the cube around the cell's centre.
    for (const Vertex& vertex : Vertices(mesh)) {
        EXPECT_EQ(std::fabs(vertex.position[0] - 8.5f), 0.5f);
        EXPECT_EQ(std::fabs(vertex.position[1] - 100.5f), 0.5f);
    }
}

TEST_F(ChunkMeshing, ShallowWaterShowsItsSideUpToItsLevel)
{
    Set(8, 100, 8, Actors::Water, 3);
    const Graphics::CMeshData& mesh = Liquid();
    ASSERT_EQ(mesh.m_vertexCount, 24u);
    const std::vector<Vertex> side = Face(mesh, -1, 0, 0);
    ASSERT_EQ(side.size(), 4u);
    // The corners run along the bottom edge and back along the top. Each water level is an eighth
    // of a block, so level 3 reaches 100 + 3 / 8 = 100.375. A full block spans 1/8 of the
    // texture's v, so the same level reaches 3 / 8 * 1 / 8 = 3 / 64.
    const float expectedY[4] = {100.0f, 100.0f, 100.375f, 100.375f};
    const float expectedUv[4][2] = {{0, 0}, {1, 0}, {1, 3.0f / 64}, {0, 3.0f / 64}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(side[k].position[0], 8.0f);
        EXPECT_FLOAT_EQ(side[k].position[1], expectedY[k]);
        EXPECT_FLOAT_EQ(side[k].uv[0], expectedUv[k][0]);
        EXPECT_FLOAT_EQ(side[k].uv[1], expectedUv[k][1]);
    }
    EXPECT_EQ(Face(mesh, 0, -1, 0).at(0).light, 0u);
}

TEST_F(ChunkMeshing, WaterTopHeightAndFlowByDirection)
{
    const struct {
        const char* name;
        uint8_t data;
        bool waterAbove;
        float topY;       // of the top face, or NAN when hidden
        float flow;       // the top face's flow
        float sideV2;     // v of a side face's third vertex
    } cases[] = {
        {"full water under air", 7, false, 100.875f, 0.0f, 7.0f / 64},
        {"a source keeps its sides unshifted", 15, false, 100.875f, 0.0f, 7.0f / 64},
        {"flowing diagonally", 0x27, false, 100.875f, Math::kInvSqrt2 * 0.125f, 0.125f * 7.0f / 8.0f},
        {"flowing the other diagonal", 0x67, false, 100.875f, -Math::kInvSqrt2 * 0.125f, 0.125f * 7.0f / 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chunk->m_physics.m_cells.Fill(BlockCell{});
        Set(8, 100, 8, Actors::Water, c.data);
        const Graphics::CMeshData& mesh = Liquid();
        const std::vector<Vertex> top = Face(mesh, 0, 1, 0);
        ASSERT_EQ(top.size(), 4u);
        EXPECT_FLOAT_EQ(top[0].position[1], c.topY);
        float flow = 0.0f;
        // The flow travels as float bits in an integer field, so it is copied out bytewise;
        // converting the integer would give a different number.
        std::memcpy(&flow, &top[0].second[1], sizeof(flow));
        EXPECT_FLOAT_EQ(flow, c.flow);
        const std::vector<Vertex> side = Face(mesh, 0, 0, -1);
        ASSERT_EQ(side.size(), 4u);
        // The third vertex is on the side's upper edge, where v depends on the water level.
        EXPECT_FLOAT_EQ(side[2].uv[1], c.sideV2);
    }
    // Full water under water reaches the top of its block.
    chunk->m_physics.m_cells.Fill(BlockCell{});
    Set(8, 100, 8, Actors::Water, 7);
    Set(8, 101, 8, Actors::Water, 7);
    const Graphics::CMeshData& mesh = Liquid();
    const std::vector<Vertex> all = Vertices(mesh);
    bool found = false;
    for (uint32_t v = 0; v + 4 <= mesh.m_vertexCount; v += 4) {
        const Vertex* quad = all.data() + v;
        // Both water blocks have a +x side. The starting height of 100 picks the lower block's, as
        // the upper one's starts at 101.
        if (quad[0].normal[0] == 1.0f && quad[0].position[1] == 100.0f) {
            // The upper edge must reach 101 and not 100.875, or a gap of an eighth of a block
            // would show between the two water cells.
            EXPECT_FLOAT_EQ(quad[2].position[1], 101.0f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ChunkMeshing, AFluidChangeRacingTheMesherNeverOverrunsTheMesh)
{
    // A 12 x 12 pool on a stone floor, kept clear of the chunk's borders. Its levels start mixed,
    // so neighbouring cells differ in height from the first build on.
    for (int x = 2; x < 14; ++x) {
        for (int z = 2; z < 14; ++z) {
            Set(x, 60, z, Actors::Stone);
            Set(x, 61, z, Actors::Water, static_cast<uint8_t>((x + z) % 8));
        }
    }
    chunk->BuildSolidMesh(nullptr, 0);
    std::atomic<int> overloads{0};
    // The sink holds references to locals of this test, so it is replaced by an empty one at the
    // end, before they go away. Lines mentioning an overload are counted and none is expected.
    SetDebugLogSink([&](const std::u16string& line) {
        if (line.find(u"Overload") != std::u16string::npos) {
            ++overloads;
        }
    });
    std::atomic<bool> stop{false};
    // A writer flips water levels in the snapshot the way fluid flow does, under the snapshot's own lock.
    std::thread writer([&] {
        uint32_t step = 0;
        while (!stop.load()) {
            // The lock is taken anew for each cell, which lets the mesher in between two changes.
            std::unique_lock lock(chunk->m_physics.m_snapshotLock);
            const int index = Physics::SnapshotIndex(2 + static_cast<int>(step % 12), 61, 2 + static_cast<int>((step / 12) % 12));
            const uint32_t level = (chunk->m_physics.m_snapshot[index] >> 8) & 7;
            // The data byte sits in bits 8 to 15 of a snapshot word, with the level in its low
            // three bits. Adding 3 modulo 8 takes a cell through all eight levels on successive
            // passes (0, 3, 6, 1, 4, 7, 2, 5), so faces keep appearing and vanishing under the
            // mesher.
            chunk->m_physics.m_snapshot[index] =
                (chunk->m_physics.m_snapshot[index] & ~0xFF00u) | (((level + 3) & 7) << 8);
            ++step;
        }
    });
    for (int build = 0; build < 50; ++build) {
        // Alternates between mesh slots 0 and 1, so each build writes over the mesh from two
        // builds before.
        chunk->BuildLiquidMesh(nullptr, static_cast<uint8_t>(build % 2));
        const Graphics::CMeshData& mesh = *chunk->LiquidMesh(static_cast<uint8_t>(build % 2));
        // Six indices for every four vertices, written without division. The ratio breaks if a
        // level change between counting and filling leaves the two totals out of step.
        ASSERT_EQ(mesh.m_indexCount * 2, mesh.m_vertexCount * 3);
        for (uint32_t index : Indices(mesh, 0, mesh.m_indexCount)) {
            ASSERT_LT(index, mesh.m_vertexCount);
        }
        for (const Vertex& vertex : Vertices(mesh)) {
            // Each vertex must have a unit normal along one axis; one that was counted but left
            // zeroed would sum to 0.
            ASSERT_EQ(std::fabs(vertex.normal[0]) + std::fabs(vertex.normal[1]) + std::fabs(vertex.normal[2]), 1.0f);
        }
    }
    stop.store(true);
    // The writer is joined before the sink is removed and the count read, and before the locals it
    // refers to go out of scope.
    writer.join();
    SetDebugLogSink({});
    EXPECT_EQ(overloads.load(), 0);
}

}  // namespace
