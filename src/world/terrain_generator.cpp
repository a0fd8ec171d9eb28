/*
 * Fills chunk columns with terrain in two passes. GenerateTerrain loads the saved chunk, or writes
 * each column from the top down as soil, sand, stone, water or air, decided by two noise octaves
 * or a flat level. Decorate then links the eight neighbours and adds trees, ore veins and
 * waterfalls, which look across chunk borders through those links. Trees and veins share
 * GrowCluster, a breadth-first spread that hands each accepted cell to a callback. Generation
 * takes its rolls from position hashes, while PlaceTree can also draw from a random source.
 */
#include "world/terrain_generator.h"

#include <algorithm>
#include <cmath>

#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "core/debug_log.h"
#include "core/random.h"
#include "core/ring_queue.h"
#include "world/chunk_persistence.h"
#include "world/physics_chunk.h"
#include "world/world_gen_noise.h"

namespace Multiverse {

// Each entry holds a weight, the distances from the world's origin between which the ore fades in,
// and the block. The weights lie end to end along a single roll: copper has 0 to 0.00085, metal
// 0.00085 to 0.0016, and so on up to 0.002775. Reordering the entries therefore changes which
// cells get which ore.
const OreBand kOreBands[5] = {
    {0.00085f, 0.0f, 192.0f, Actors::OreCopper}, {0.00075f, 0.0f, 256.0f, Actors::OreMetal},
    {0.000425f, 0.0f, 384.0f, Actors::Crystal},  {0.00045f, 256.0f, 768.0f, Actors::Silver},
    {0.0003f, 512.0f, 1024.0f, Actors::Gold},
};

namespace {

using Physics::CPhysicsChunk;

constexpr uint8_t kPlacedData = kDefaultOrientation;
constexpr uint8_t kWaterSourceData = 0x0F;  // level 7, source
constexpr uint8_t kUpFaceBit = 0x08;

bool IsAirOrWater(uint16_t id)
{
    return id == Actors::Air || id == Actors::Water;
}

uint16_t IdAt(const CPhysicsChunk& chunk, int lx, int ly, int lz)
{
    return chunk.ReadCell(MakeCellIndex(lx, ly, lz)).m_blockId;
}

// Ore ranks compare as unsigned 16-bit numbers: rank -1 (no ore, not stone) is the highest and never replaced.
uint16_t OreRank(uint16_t id)
{
    // A block without a type also ranks 65535, so veins leave it as it is.
    const Actors::CItemBlock* type = Actors::FindBlockType(id);
    return static_cast<uint16_t>(type != nullptr ? type->m_oreRank : -1);
}

float ClusterSpread(uint16_t id)
{
    const Actors::CItemBlock* type = Actors::FindBlockType(id);
    return type != nullptr ? type->m_clusterSpread : 0.0f;
}

bool BlocksSkyFromAbove(uint16_t id)
{
    const Actors::CItemBlock* type = Actors::FindBlockType(id);
    return type != nullptr && (type->m_skyBlockingFaces & kUpFaceBit) != 0;
}

float Uniform(CTerrainGenerator::RandomFn random)
{
    // Scales 64 random bits to the range 0 to 1; the highest values round to exactly 1.
    const uint64_t value = random != nullptr ? random() : Math::RandomU64();
    return static_cast<float>(static_cast<double>(value) * 0x1p-64);
}

void WriteGeneratedCell(CPhysicsChunk& chunk, uint32_t cell, uint16_t id, uint8_t data, uint8_t flags)
{
    // Air written over a not-yet-loaded chunk's cell has no side effect to run: the old block counts as air too.
    if (id == Actors::Air && chunk.m_state.load() == Physics::kStateNotLoaded) {
        chunk.StoreCellId(cell, id);
    } else {
        chunk.SetBlock(static_cast<uint16_t>(cell), id, data);
    }
    // Flags and data go in last, so the caller's values stand whatever SetBlock left in the cell.
    chunk.StoreCellFlags(cell, flags);
    chunk.StoreCellData(cell, data);
}

}  // namespace

bool ClusterVisited::TestAndSet(int dx, int dy, int dz)
{
    // Offsets must lie in -4..4, which GrowCluster checks first. That makes 9 * 9 * 9 = 729 bits:
    // the centre (0, 0, 0) is bit 364, which is bit 44 of word 5.
    const int bit = 81 * (dx + 4) + 9 * (dy + 4) + (dz + 4);
    const uint64_t mask = uint64_t{1} << (bit & 63);
    const bool set = (m_bits[bit >> 6] & mask) != 0;
    m_bits[bit >> 6] |= mask;
    return set;
}

int CTerrainGenerator::SandLevel(uint8_t worldType)
{
    // GenerateColumn compares with <, so in a noise world sand reaches up to y 47. In a flat world
    // the ground ends at y 36 and cells under 32 are already too deep in it to become sand.
    return worldType == kWorldNoise ? 48 : worldType == kWorldFlat ? 32 : 0;
}

int CTerrainGenerator::WaterLevel(uint8_t worldType)
{
    // Also exclusive: the highest water cell is at y 45.
    return worldType == kWorldNoise ? 46 : 0;
}

namespace {

// The density of the noise test for both octaves; Stone where it is at most 0. It grows with either octave.
float NoiseDensity(float s1, float s2, float height)
{
    // With both octaves at 0, v is 0.5 and the first part of the density cancels out, leaving the
    // height term alone. Stone then reaches up to y 97, where LayerHeight is 0.
    const float v = std::clamp((0.5f * s1 + 0.25f * s2 + 1.0f) * 0.5f, 0.0f, 1.0f);
    return 2.0f * Smoothstep(v) - 1.0f + height;
}

// Far larger than the rounding of one density, far smaller than the span of the second octave.
constexpr float kDecidedMargin = 1e-4f;

}  // namespace

bool CTerrainGenerator::IsNoiseStone(int32_t x, int32_t y, int32_t z)
{
    // The column is built for this one cell. A caller testing many cells of one x and z does
    // better with the overload that takes a column it keeps.
    CNoiseColumn column(GetWorldGenerator().m_noise, 0.05f * static_cast<float>(x), 0.05f * static_cast<float>(z));
    return IsNoiseStone(column, x, y, z);
}

namespace {

// Per layer, the first octave below which a cell is Stone and above which it is air whatever the second octave says
// (it lies in [-1, 1.0000005]): density grows with both octaves, and the margin covers the rounding of one density.
struct DecidedOctave {
    float m_stoneBelow[256];
    float m_airAbove[256];
};

float LayerHeight(int32_t y)
{
    return static_cast<float>(y - 1) / 96.0f - 1.0f;
}

const DecidedOctave& DecidedByFirstOctave()
{
    static const DecidedOctave table = [] {
        DecidedOctave decided{};
        for (int32_t y = 0; y < 256; ++y) {
            const float height = LayerHeight(y);
            const auto bisect = [](auto&& holds, float low, float high) {
                // holds(low) is wanted true and holds(high) false; answers the last point found to hold.
                for (int i = 0; i < 64; ++i) {
                    const float middle = 0.5f * (low + high);
                    (holds(middle) ? low : high) = middle;
                }
                return low;
            };
            // Each test puts the second octave at its least favourable end: a cell that is Stone
            // with it at its highest is Stone with any value it can take. The air test does the
            // same with the lowest.
            const auto stone = [height](float s1) { return NoiseDensity(s1, 1.0000005f, height) < -kDecidedMargin; };
            const auto air = [height](float s1) { return NoiseDensity(s1, -1.0f, height) > kDecidedMargin; };
            // -3 and 3 lie outside the range of the first octave, so in a layer where it cannot
            // decide alone neither comparison in NoiseStone succeeds.
            decided.m_stoneBelow[y] = stone(-2.0f) ? bisect(stone, -2.0f, 2.0f) : -3.0f;
            // Air holds for high octaves, while bisect wants its condition true at the low end, so
            // the search runs on the negated value and the answer is negated back.
            decided.m_airAbove[y] = air(2.0f) ? -bisect([&air](float n) { return air(-n); }, -2.0f, 2.0f) : 3.0f;
        }
        return decided;
    }();
    return table;
}

}  // namespace

namespace {

bool NoiseStone(CNoiseColumn& column, const DecidedOctave& decided, const CWorldGenNoise& noise, int32_t x, int32_t y,
                int32_t z)
{
    // The two octaves keep v within [0.125, 0.875], so the lowest layers are always Stone and the highest always air.
    if (y <= 9) {
        return true;
    }
    if (y >= 185) {
        return false;
    }
    // The column was built from x and z at this same 0.05 scale and is sampled by height alone. If
    // the scales differ, the two octaves describe different places.
    const float p[3] = {0.05f * static_cast<float>(x), 0.05f * static_cast<float>(y), 0.05f * static_cast<float>(z)};
    const float s1 = column.Sample(p[1]);
    // Where the first octave decides the cell either way the second is not sampled: same answer, far less work.
    if (s1 < decided.m_stoneBelow[y]) {
        return true;
    }
    // What is left is the band between the two limits, where the sign of the density depends on
    // the second octave.
    if (s1 > decided.m_airAbove[y]) {
        return false;
    }
    const auto dot = [&p](const float e[3]) { return e[0] * p[0] + e[1] * p[1] + e[2] * p[2]; };
    const float s2 = noise.Sample(dot(noise.m_e0), dot(noise.m_e1), dot(noise.m_e2));
    return NoiseDensity(s1, s2, LayerHeight(y)) <= 0.0f;
}

}  // namespace

bool CTerrainGenerator::IsNoiseStone(CNoiseColumn& column, int32_t x, int32_t y, int32_t z)
{
    return NoiseStone(column, DecidedByFirstOctave(), GetWorldGenerator().m_noise, x, y, z);
}

bool CTerrainGenerator::GenerateTerrain(CPhysicsChunk& chunk, CChunkPersistence* pPersistence, uint8_t worldType)
{
    // True means the cells came from the save and nothing was generated; false means the terrain
    // below was written.
    if (pPersistence != nullptr && pPersistence->LoadSavedChunk()) {
        return true;
    }
    // Every cell is written below, so the cells may start as the air that most of them become: the sections of air
    // above the ground then never need their whole arrays. Nothing else touches a chunk that is not loaded yet,
    // which Fill and Compact ask of their caller.
    chunk.m_cells.Fill(BlockCell{0, kPlacedData, Actors::Air});
    for (int lx = 0; lx < kChunkWidth; ++lx) {
        for (int lz = 0; lz < kChunkWidth; ++lz) {
            GenerateColumn(chunk, lx, lz, worldType);
        }
    }
    chunk.m_cells.Compact(false);
    return false;
}

void CTerrainGenerator::GenerateColumn(CPhysicsChunk& chunk, int lx, int lz, uint8_t worldType)
{
    const int sandLevel = SandLevel(worldType);
    const int waterLevel = WaterLevel(worldType);
    const int32_t x = chunk.m_origin.x + lx;
    const int32_t z = chunk.m_origin.z + lz;
    const bool stoneShadesBelow = BlocksSkyFromAbove(Actors::Stone);
    const CWorldGenNoise& noise = GetWorldGenerator().m_noise;
    const DecidedOctave& decided = DecidedByFirstOctave();
    CNoiseColumn column(noise, 0.05f * static_cast<float>(x), 0.05f * static_cast<float>(z));
    uint8_t data = kPlacedData;
    uint8_t sky = 0;
    int run = 0;
    uint16_t previous = Actors::Air;
    // Cell indices grow downwards within a column: the loop raises cell as ly falls, and cell - 1
    // is the cell above.
    uint32_t cell = MakeCellIndex(lx, 255, lz);
    for (int ly = 255; ly >= 0; --ly, ++cell) {
        uint16_t id = Actors::Air;
        if (ly == 0) {
            id = Actors::Bedrock;
        } else {
            // A world type that is neither noise nor flat has no solid cells, so its columns are
            // air over a layer of Bedrock.
            const bool solid = worldType == kWorldNoise  ? NoiseStone(column, decided, noise, x, ly, z)
                               : worldType == kWorldFlat ? ly <= 36
                                                         : false;
            if (solid) {
                data = kPlacedData;
                // Set at the first solid cell from above and never cleared, so that cell and
                // everything under it carry the sky bit, caves included. Water does not set it.
                if (stoneShadesBelow) {
                    sky = 1;
                }
                id = Actors::Stone;
                // run counts the solid cells since the last open one. Ground with its top at y 60
                // becomes Grass, Dirt, then Stone; with its top at y 40 it becomes three cells of
                // Sand, then Stone. Ground topped at y 48 gets Grass, then Sand at 47 and 46.
                if (ly < sandLevel) {
                    if (run < 3) {
                        id = Actors::Sand;
                    }
                } else if (run == 0) {
                    id = Actors::Grass;
                } else if (run == 1) {
                    id = Actors::Dirt;
                }
                ++run;
            } else {
                if (ly < waterLevel) {
                    id = Actors::Water;
                    data = kWaterSourceData;
                }
                // Any open cell restarts the layers, so the floors under overhangs and in caves
                // get their own soil.
                run = 0;
            }
        }
        WriteGeneratedCell(chunk, cell, id, data, static_cast<uint8_t>(sky * kSkyBit));

        // Tall grass on a Grass cell under open air, written into the cell above after the fact.
        if (id == Actors::Grass && previous == Actors::Air && ly < 255) {
            uint64_t hash = 0;
            const float u = CWorldGenNoise::HashPosition(x, ly, z, hash);
            if (u < 0.25f) {
                const float patch = noise.Sample(static_cast<float>(x) * 0.08f,
                                                                       static_cast<float>(ly) * 0.08f - 1024.0f,
                                                                       static_cast<float>(z) * 0.08f);
                // A quarter of the rolls pass the first test, but they count only where the patch
                // noise is under -0.6. Elsewhere only rolls below 0.0001 leave a lone tuft.
                if (patch * 0.5f + 0.5f < 0.2f || u < 0.0001f) {
                    const auto grassData = static_cast<uint8_t>(kPlacedData + hash % 4);
                    chunk.SetBlock(static_cast<uint16_t>(cell - 1), Actors::TallGrass, grassData);
                    chunk.StoreCellData(cell - 1, grassData);
                }
            }
        }
        previous = id;
    }
}

bool CTerrainGenerator::LinkNeighbours(CPhysicsChunk& chunk, const FindChunkFn& findChunk)
{
    struct Link {
        int dx;
        int dz;
        int slot;
    };
    static constexpr Link kLinks[8] = {
        {-1, 0, Physics::NeighbourNegX},     {1, 0, Physics::NeighbourPosX},
        {0, -1, Physics::NeighbourNegZ},     {0, 1, Physics::NeighbourPosZ},
        {-1, 1, Physics::NeighbourNegXPosZ}, {-1, -1, Physics::NeighbourNegXNegZ},
        {1, 1, Physics::NeighbourPosXPosZ},  {1, -1, Physics::NeighbourPosXNegZ},
    };
    for (const Link& link : kLinks) {
        const Math::VectorInt3 key{chunk.m_key.x + link.dx, chunk.m_key.y, chunk.m_key.z + link.dz};
        // All eight slots are written, with null where there is no finder, so no link from an
        // earlier call remains.
        chunk.SetNeighbour(link.slot, findChunk ? findChunk(key) : nullptr);
    }
    return true;
}

bool CTerrainGenerator::Decorate(CPhysicsChunk& chunk, const FindChunkFn& findChunk)
{
    // Must come first: WallCount and GrowCluster find the cells beyond the chunk's edge through
    // ChunkHolding.
    LinkNeighbours(chunk, findChunk);
    for (int lx = 0; lx < kChunkWidth; ++lx) {
        for (int lz = 0; lz < kChunkWidth; ++lz) {
            DecorateColumn(chunk, lx, lz);
        }
    }
    return true;
}

void CTerrainGenerator::DecorateColumn(CPhysicsChunk& chunk, int lx, int lz)
{
    int freeAbove = 0;
    bool waterfall = false;
    const int32_t x = chunk.m_origin.x + lx;
    const int32_t z = chunk.m_origin.z + lz;
    const ColumnOres ores = OresOfColumn(chunk, lx, lz);
    const uint64_t seed = GetWorldGenerator().m_seed;
    for (int ly = 255; ly >= 0; --ly) {
        const uint16_t cell = MakeCellIndex(lx, ly, lz);
        uint16_t id = chunk.ReadCell(cell).m_blockId;
        // Eight free cells leave room for the tallest trunk of seven logs and one cell over it.
        // Tall grass is neither air nor water and resets the count, so no tree starts under it.
        if (id == Actors::Grass && freeAbove >= 8) {
            PlaceTree(chunk, cell, lx, ly, lz, true, nullptr);
            // PlaceTree may have turned the ground into Dirt, so the id is read again.
            id = chunk.ReadCell(cell).m_blockId;
        }
        freeAbove = IsAirOrWater(id) ? freeAbove + 1 : 0;
        // A cell that an earlier vein made into one of these three ores still rolls and can start
        // a vein of its own. Silver and Gold cells do not.
        if (id != Actors::Stone && id != Actors::OreCopper && id != Actors::OreMetal && id != Actors::Crystal) {
            continue;
        }
        uint64_t hash = 0;
        const float m = CWorldGenNoise::HashPositionWithSeed(seed, x, ly, z, hash);
        if (TryOreBands(chunk, ores, lx, ly, lz, m)) {
            continue;
        }
        // The same roll serves ores and waterfalls. Values under 0.0015 fall in the copper and
        // metal bands, so waterfalls come from the part of those bands that is not yet filled near
        // the origin; from 256 blocks out both are at full width and leave practically nothing. At
        // most one is made per column.
        if (!waterfall && m < 0.0015f && TryWaterfall(chunk, lx, ly, lz)) {
            waterfall = true;
        }
    }
}

CTerrainGenerator::ColumnOres CTerrainGenerator::OresOfColumn(const CPhysicsChunk& chunk, int lx, int lz)
{
    const float wx = static_cast<float>(chunk.m_origin.x + lx) + 0.5f;
    const float wz = static_cast<float>(chunk.m_origin.z + lz) + 0.5f;
    const float distance = std::sqrt(wz * wz + wx * wx);
    ColumnOres ores{};
    for (int i = 0; i < 5; ++i) {
        const OreBand& band = kOreBands[i];
        // Zero up to the inner distance, the full weight from the outer one. At 96 blocks copper
        // is halfway, so its threshold is 0.000425.
        const float t = std::clamp((distance - band.m_inner) / (band.m_outer - band.m_inner), 0.0f, 1.0f);
        ores.m_threshold[i] = Smoothstep(t) * band.m_weight;
    }
    return ores;
}

bool CTerrainGenerator::TryOreBands(CPhysicsChunk& chunk, const ColumnOres& ores, int lx, int ly, int lz, float m)
{
    float sum = 0.0f;
    for (int i = 0; i < 5; ++i) {
        const OreBand& band = kOreBands[i];
        // The sum advances by full weights, not thresholds, so a band keeps its place at any
        // distance. At 96 blocks a roll of 0.0005 is above copper's 0.000425 and below metal's
        // start at 0.00085, so it gives no ore.
        if (m > sum && m < ores.m_threshold[i] + sum) {
            const auto ore = static_cast<uint16_t>(band.m_blockId);
            ClusterVisited visited;
            // A starting strength of 1 accepts the first cell for any roll, and a depth limit of 4
            // keeps the vein within three steps of it.
            GrowCluster(
                chunk, {lx, ly, lz}, {0, 0, 0}, ore, visited,
                [ore](CPhysicsChunk& target, int cx, int cy, int cz, int, int) {
                    return PlaceVeinCell(target, cx, cy, cz, ore);
                },
                1.0f, 4, false, true);
            return true;
        }
        sum += band.m_weight;
    }
    return false;
}

int CTerrainGenerator::WallCount(CPhysicsChunk& chunk, int lx, int ly, int lz)
{
    static constexpr int kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int walls = 0;
    for (const auto& side : kSides) {
        int nx = lx + side[0];
        int nz = lz + side[1];
        // ChunkHolding turns nx and nz into coordinates of the chunk it returns. A side whose
        // chunk is absent counts as open.
        const CPhysicsChunk* holder = chunk.ChunkHolding(nx, nz);
        if (holder != nullptr && !IsAirOrWater(IdAt(*holder, nx, ly, nz))) {
            ++walls;
        }
    }
    return walls;
}

bool CTerrainGenerator::TryWaterfall(CPhysicsChunk& chunk, int lx, int ly, int lz)
{
    // The height limits keep ly + 1 and the 31 cells below inside the column. The source needs a
    // ceiling that is neither air nor water, and air right under it.
    if (ly <= 128 || ly > 254 || IsAirOrWater(IdAt(chunk, lx, ly + 1, lz)) ||
        IdAt(chunk, lx, ly - 1, lz) != Actors::Air) {
        return false;
    }
    int walls = WallCount(chunk, lx, ly, lz);
    if (walls != 2 && walls != 3) {
        return false;
    }
    for (int level = 1; level <= 31; ++level) {
        if (IdAt(chunk, lx, ly - level, lz) != Actors::Air) {
            return false;
        }
        // The shaft must open out as it falls: each level may have at most one wall fewer than the
        // level above had. Starting from three walls the limits are at most 3, 2, 1 and then 0, so
        // from the fourth cell down a single wall rejects the place.
        const int wallsBelow = WallCount(chunk, lx, ly - level, lz);
        if (wallsBelow > walls) {
            return false;
        }
        walls = std::max(wallsBelow - 1, 0);
    }
    // Only the source cell is written; the shaft below stays air.
    WriteGeneratedCell(chunk, MakeCellIndex(lx, ly, lz), Actors::Water, kWaterSourceData, kSkyBit);
    chunk.MarkEncodeNeeded();
    DebugLog(kLogInfo, kLogChannelGeneral, "Waterfall!");
    return true;
}

void CTerrainGenerator::PlaceTree(CPhysicsChunk& chunk, uint16_t groundCell, int lx, int ly, int lz, bool generated,
                                  std::vector<BlockPlaceRecord>* pList, RandomFn random)
{
    const int32_t wx = chunk.m_origin.x + lx;
    const int32_t wy = chunk.m_origin.y + ly;
    const int32_t wz = chunk.m_origin.z + lz;
    if (generated) {
        const float u = CWorldGenNoise::HashPosition(wx, wy, wz);
        // Trees need a roll under 0.01 where the forest noise is negative; a roll under 0.0005 is
        // enough anywhere.
        if (u >= 0.01f) {
            return;
        }
        const float forest = GetWorldGenerator().m_noise.Sample(0.005f * static_cast<float>(wx),
                                                                0.005f * static_cast<float>(wy) + 1024.0f,
                                                                0.005f * static_cast<float>(wz));
        if (!(forest * 0.5f + 0.5f < 0.5f || u < 0.0005f)) {
            return;
        }
    }

    if (pList != nullptr) {
        pList->push_back({Actors::Dirt, lx, ly, lz});
    } else {
        WriteGeneratedCell(chunk, groundCell, Actors::Dirt, kPlacedData, kSkyBit);
    }

    int logs = 0;
    for (int i = 1; i <= 7; ++i) {
        if (i == 7) {
            // The seventh log is an even chance, so a trunk has six or seven logs unless the top
            // of the world cuts it short.
            const float r = generated ? CWorldGenNoise::HashPosition(wx, wy + 6, wz) : Uniform(random);
            if (r < 0.5f) {
                break;
            }
        }
        if (ly + i > 255) {
            break;  // a sapling near the top of the world grows no further than the world does
        }
        if (pList != nullptr) {
            pList->push_back({Actors::WoodLog, lx, ly + i, lz});
        }
        // Logs go into the chunk even when a list records them: PlaceLeaf recognises the trunk by
        // reading its cells, and without them it would list leaves in the trunk's place.
        WriteGeneratedCell(chunk, MakeCellIndex(lx, ly + i, lz), Actors::WoodLog, kPlacedData, kSkyBit);
        logs = i;
    }
    if (logs == 0) {
        return;
    }

    // The canopy grows from the log below the top one: for ground at y 60 and six logs, 61 to 66,
    // that is y 65.
    const int centreY = ly + logs - 1;
    const float r2 = generated ? CWorldGenNoise::HashPosition(wx, centreY, wz) : Uniform(random);
    ClusterVisited visited;
    GrowCluster(
        chunk, {lx, centreY, lz}, {0, 0, 0}, Actors::Leaves, visited,
        [pList](CPhysicsChunk& target, int cx, int cy, int cz, int rx, int rz) {
            return PlaceLeaf(target, cx, cy, cz, rx, rz, pList);
        },
        1.25f + r2, 5, true, generated, random);
}

void CTerrainGenerator::GrowCluster(CPhysicsChunk& chunk, const Math::VectorInt3& start, const Math::VectorInt3& offset,
                                    uint16_t blockId, ClusterVisited& visited, const CellFn& onCell, float a,
                                    int32_t maxDepth, bool canopy, bool deterministic, RandomFn random)
{
    const float spread = ClusterSpread(blockId);
    CRingQueue<ClusterItem> queue(4);
    // The parameter a plays two parts: for a vein it is the strength of the first cell, for a
    // canopy the limit on reach, with the strength starting at 1.
    queue.Push(ClusterItem{0, canopy ? 1.0f : a, offset.x, offset.y, offset.z});
    ClusterItem item;
    while (queue.Pop(item)) {
        const int y = start.y + item.m_dy;
        // The limits of 4 match the range of ClusterVisited, and y < 1 keeps clusters out of the
        // bottom layer.
        if (item.m_depth >= maxDepth || y < 1 || y > 255 || std::abs(item.m_dx) > 4 || std::abs(item.m_dy) > 4 ||
            std::abs(item.m_dz) > 4) {
            continue;
        }
        const float r = deterministic ? CWorldGenNoise::HashPosition(chunk.m_origin.x + start.x + item.m_dx,
                                                                     chunk.m_origin.y + y,
                                                                     chunk.m_origin.z + start.z + item.m_dz)
                                      : Uniform(random);
        const float s = item.m_strength;
        bool accepted = false;
        if (canopy) {
            // Height counts half, so a canopy grows taller than it is wide. As the strength falls,
            // the factor drops from 1 towards r and farther cells can pass: with s 0.5, r 0.4 and
            // reach 2 it is 0.7 * 2 = 1.4, which passes if a is at least 1.4.
            const float hy = 0.5f * static_cast<float>(item.m_dy);
            const float fx = static_cast<float>(item.m_dx);
            const float fz = static_cast<float>(item.m_dz);
            const float reach = std::max(std::sqrt(hy * hy + fx * fx + fz * fz), 1.0f);
            accepted = (r * (1.0f - s) + s) * reach <= a;
        } else {
            accepted = r <= s;
        }
        // A rejected cell is not marked, because the test stops before TestAndSet, so it may be
        // tried again when reached from another side.
        if (!accepted || visited.TestAndSet(item.m_dx, item.m_dy, item.m_dz)) {
            continue;
        }
        const int cx = start.x + item.m_dx;
        const int cz = start.z + item.m_dz;
        int localX = cx;
        int localZ = cz;
        CPhysicsChunk* target = chunk.ChunkHolding(localX, localZ);
        // The callback gets both the holding chunk's local coordinates and those relative to the
        // starting chunk. If it answers false, or no chunk holds the cell, the cluster does not
        // spread on from there.
        if (target == nullptr || !onCell(*target, localX, y, localZ, cx, cz)) {
            continue;
        }
        const int depth = item.m_depth + 1;
        const float strength = s * spread;
        queue.Push({depth, strength, item.m_dx - 1, item.m_dy, item.m_dz});
        queue.Push({depth, strength, item.m_dx + 1, item.m_dy, item.m_dz});
        queue.Push({depth, strength, item.m_dx, item.m_dy + 1, item.m_dz});
        queue.Push({depth, strength, item.m_dx, item.m_dy - 1, item.m_dz});
        queue.Push({depth, strength, item.m_dx, item.m_dy, item.m_dz + 1});
        queue.Push({depth, strength, item.m_dx, item.m_dy, item.m_dz - 1});
    }
}

bool CTerrainGenerator::PlaceVeinCell(CPhysicsChunk& chunk, int lx, int y, int lz, uint16_t oreId)
{
    const uint32_t cell = MakeCellIndex(lx, y, lz);
    const uint16_t current = chunk.ReadCell(cell).m_blockId;
    // Only a strictly lower rank is replaced, so a vein does not overwrite its own ore or a higher
    // one. Air is left empty.
    if (current != Actors::Air && OreRank(current) < OreRank(oreId)) {
        WriteGeneratedCell(chunk, cell, oreId, kPlacedData, kSkyBit);
        chunk.MarkEncodeNeeded();
    }
    // True even when nothing was written, so a vein carries on through air and through blocks it
    // may not replace.
    return true;
}

bool CTerrainGenerator::PlaceLeaf(CPhysicsChunk& chunk, int lx, int y, int lz, int cx, int cz,
                                  std::vector<BlockPlaceRecord>* pList)
{
    const uint32_t cell = MakeCellIndex(lx, y, lz);
    const uint16_t current = chunk.ReadCell(cell).m_blockId;
    if (current != Actors::Air) {
        // The canopy passes through logs, which it must do as it starts inside the trunk; any
        // other block stops it.
        return current == Actors::WoodLog;
    }
    if (pList != nullptr) {
        // Records use coordinates relative to the tree's chunk, so cx and cz may lie outside it.
        // The cell itself stays air, and only the visited set prevents a second record for it.
        pList->push_back({Actors::Leaves, cx, y, cz});
        return true;
    }
    // A leaf that goes under another tree's top leaf is shaded by it, though that leaf's own bit is clear.
    const uint8_t skyAbove = y < 255 && Physics::IsShadedBy(chunk.ReadCell(cell - 1)) ? kSkyBit : 0;
    WriteGeneratedCell(chunk, cell, Actors::Leaves, kPlacedData, skyAbove);
    // The new leaf shades its whole column, so the cells under it get the sky bit right down to y
    // 0.
    for (int below = y - 1; below >= 0; --below) {
        chunk.StoreCellFlags(MakeCellIndex(lx, below, lz), kSkyBit);
    }
    chunk.MarkEncodeNeeded();
    return true;
}

}  // namespace Multiverse
