#pragma once
// World generation of one chunk column: the terrain from the noise by world type, then decoration (trees, ore
// veins, waterfall sources) that may reach into the eight neighbours. Every choice comes from the position hash or
// the noise, so a seed always makes the same chunks; a tree grown from a sapling during play draws from the random
// source instead and reports what it placed.
//
// Threads: generation writes a fresh chunk's cells with atomic stores before any other job can see it; decoration
// runs on one worker at a time and writes its own and its neighbours' cells the same way, taking a written chunk's
// cell lock only to mark it for re-encoding. This code is built without floating-point contraction.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/math_types.h"
#include "world/block_cell.h"
#include "world/chunk_records.h"

namespace Physics {
class CPhysicsChunk;
}

namespace Multiverse {

class CChunkPersistence;
class CNoiseColumn;

// One ore band: its weight grows with a smoothstep from the inner to the outer horizontal distance.
struct OreBand {
    float m_weight;
    float m_inner;
    float m_outer;
    uint32_t m_blockId;
};
extern const OreBand kOreBands[5];

// An entry of the cluster fill's queue.
struct ClusterItem {
    int32_t m_depth = 0;
    float m_strength = 0.0f;
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    int32_t m_dz = 0;
};

// The cells a fill has reached: bit 81 (dx + 4) + 9 (dy + 4) + (dz + 4).
struct ClusterVisited {
    uint64_t m_bits[12] = {};
    bool TestAndSet(int dx, int dy, int dz);
};

class CTerrainGenerator {
public:
    using FindChunkFn = std::function<Physics::CPhysicsChunk*(const Math::VectorInt3&)>;
    using RandomFn = uint64_t (*)();
    // (chunk, local x, y, local z, x and z relative to the fill's chunk) -> expand further.
    using CellFn = std::function<bool(Physics::CPhysicsChunk&, int, int, int, int, int)>;

    static constexpr uint8_t kWorldNoise = 0;
    static constexpr uint8_t kWorldFlat = 1;

    // The levels of a world type: sand below the first, water below the second.
    static int SandLevel(uint8_t worldType);
    static int WaterLevel(uint8_t worldType);

    // Loads the chunk's saved file when there is one (true then); otherwise fills the cells for the world type.
    static bool GenerateTerrain(Physics::CPhysicsChunk& chunk, CChunkPersistence* pPersistence, uint8_t worldType);
    // The noise test of the noise world: true for Stone at world position (x, y, z), y at least 1.
    static bool IsNoiseStone(int32_t x, int32_t y, int32_t z);
    // The same, with the first octave read through the column's sampler (x and z of the sampler's column).
    static bool IsNoiseStone(CNoiseColumn& column, int32_t x, int32_t y, int32_t z);
    // Stores the eight horizontal neighbours the world has loaded (null where none is).
    static bool LinkNeighbours(Physics::CPhysicsChunk& chunk, const FindChunkFn& findChunk);
    // Links the neighbours, then places trees, ore veins and waterfall sources.
    static bool Decorate(Physics::CPhysicsChunk& chunk, const FindChunkFn& findChunk);
    static void PlaceTree(Physics::CPhysicsChunk& chunk, uint16_t groundCell, int lx, int ly, int lz, bool generated,
                          std::vector<BlockPlaceRecord>* pList, RandomFn random = nullptr);
    static void GrowCluster(Physics::CPhysicsChunk& chunk, const Math::VectorInt3& start,
                            const Math::VectorInt3& offset, uint16_t blockId, ClusterVisited& visited,
                            const CellFn& onCell, float a, int32_t maxDepth, bool canopy, bool deterministic,
                            RandomFn random = nullptr);
    // The vein's cell callback: an ore replaces a non-air cell whose ore rank is lower than its own (ranks compared
    // unsigned, so a block without a rank is never replaced).
    static bool PlaceVeinCell(Physics::CPhysicsChunk& chunk, int lx, int y, int lz, uint16_t oreId);
    static bool PlaceLeaf(Physics::CPhysicsChunk& chunk, int lx, int y, int lz, int cx, int cz,
                          std::vector<BlockPlaceRecord>* pList);

private:
    static void GenerateColumn(Physics::CPhysicsChunk& chunk, int lx, int lz, uint8_t worldType);
    static void DecorateColumn(Physics::CPhysicsChunk& chunk, int lx, int lz);
    // The bands' thresholds in one column: weight grown by the column's distance from the origin.
    struct ColumnOres {
        float m_threshold[5];
    };
    static ColumnOres OresOfColumn(const Physics::CPhysicsChunk& chunk, int lx, int lz);
    static bool TryOreBands(Physics::CPhysicsChunk& chunk, const ColumnOres& ores, int lx, int ly, int lz, float m);
    static bool TryWaterfall(Physics::CPhysicsChunk& chunk, int lx, int ly, int lz);
    static int WallCount(Physics::CPhysicsChunk& chunk, int lx, int ly, int lz);
};

}  // namespace Multiverse
