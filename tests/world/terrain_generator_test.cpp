#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "blocks/item_id.h"
#include "core/hash_name.h"
#include "world/physics_chunk.h"
#include "support/temp_folder.h"
#include "world/chunk_fixture.h"
#include "world/played_world.h"
#include "world/terrain_generator.h"
#include "world/world_gen_noise.h"

namespace {

using Multiverse::CTerrainGenerator;
using WorldTest::TestChunk;

uint64_t CellHash(const std::vector<BlockCell>& cells)
{
    uint64_t hash = kFnvOffsetBasis;
    for (const BlockCell& cell : cells) {
        hash = HashStep(hash, CellWord(cell));
    }
    return hash;
}

// A seeded generator over a temporary world, and a small world of chunks that can find each other.
class TerrainTest : public WorldTest::ChunkTest {
protected:
    void SetUp() override
    {
        WorldTest::ChunkTest::SetUp();
        Seed(u"Orrivane");
    }
    void TearDown() override { Multiverse::GetPlayedWorld().SetFolder(u""); }

    // Each seed in a world folder of its own, as a new world has: a folder that holds another seed's noise table
    // generates from that table.
    void Seed(const std::u16string& seedText)
    {
        const std::string name = "world" + std::to_string(++worlds);
        Multiverse::GetPlayedWorld().SetFolder(folder.WidePath() + std::u16string(name.begin(), name.end()));
        std::filesystem::create_directories(folder.Path() / name);
        Multiverse::WorldGenerator& generator = Multiverse::GetWorldGenerator();
        generator.m_seed = HashName(std::u16string_view(seedText));
        generator.m_noise.Seed(generator.m_seed);
    }

    TestChunk& Generate(int x, int z, uint8_t worldType = CTerrainGenerator::kWorldNoise)
    {
        auto chunk = std::make_unique<TestChunk>(Math::VectorInt3{x, 0, z});
        CTerrainGenerator::GenerateTerrain(*chunk->chunk, nullptr, worldType);
        chunk->chunk->m_state.store(0);
        TestChunk& made = *chunk;
        chunks[{x, z}] = std::move(chunk);
        return made;
    }

    CTerrainGenerator::FindChunkFn Finder()
    {
        return [this](const Math::VectorInt3& key) -> Physics::CPhysicsChunk* {
            auto found = chunks.find({key.x, key.z});
            return found == chunks.end() ? nullptr : found->second->chunk.get();
        };
    }

    TestSupport::CTempFolder folder;
    int worlds = 0;
    std::map<std::pair<int, int>, std::unique_ptr<TestChunk>> chunks;
};

// Cells that break the sky rule: a cell below a sky-blocking block without the sky bit, or a cell with the bit that
// has nothing blocking at or above it. A blocking cell with nothing above it may carry the bit (generated ground) or
// not (a leaf at the top of its column). The first few are described.
std::vector<std::string> SkyRuleBreaches(const TestChunk& chunk)
{
    std::vector<std::string> breaches;
    for (int lx = 0; lx < 16; ++lx) {
        for (int lz = 0; lz < 16; ++lz) {
            bool covered = false;
            for (int ly = 255; ly >= 0; --ly) {
                const BlockCell cell = chunk.At(lx, ly, lz);
                const bool blocks = Physics::IsSkyBlocking(cell.m_blockId, cell.m_data);
                const bool bit = (cell.m_flags & kSkyBit) != 0;
                if ((covered && !bit) || (!covered && !blocks && bit)) {
                    breaches.push_back("chunk " + std::to_string(chunk.chunk->m_key.x) + "," +
                                       std::to_string(chunk.chunk->m_key.z) + " cell " + std::to_string(lx) + "," +
                                       std::to_string(ly) + "," + std::to_string(lz) + " id " +
                                       std::to_string(cell.m_blockId) + (bit ? " has" : " lacks") + " the bit");
                }
                covered = covered || blocks;
            }
        }
    }
    return breaches;
}

TEST_F(TerrainTest, FlatWorldColumn)
{
    TestChunk& chunk = Generate(3, -2, CTerrainGenerator::kWorldFlat);
    for (int lx = 0; lx < 16; lx += 5) {
        for (int lz = 0; lz < 16; lz += 3) {
            EXPECT_EQ(chunk.At(lx, 0, lz).m_blockId, Actors::Bedrock);
            for (int y = 1; y <= 34; ++y) {
                ASSERT_EQ(chunk.At(lx, y, lz), (BlockCell{0x80, 0x20, Actors::Stone})) << y;
            }
            EXPECT_EQ(chunk.At(lx, 35, lz), (BlockCell{0x80, 0x20, Actors::Dirt}));
            EXPECT_EQ(chunk.At(lx, 36, lz), (BlockCell{0x80, 0x20, Actors::Grass}));
            const BlockCell above = chunk.At(lx, 37, lz);
            EXPECT_TRUE(above.m_blockId == Actors::Air || above.m_blockId == Actors::TallGrass);
            EXPECT_EQ(above.m_flags, 0);
            for (int y = 38; y < 256; ++y) {
                ASSERT_EQ(chunk.At(lx, y, lz), (BlockCell{0, 0x20, Actors::Air})) << y;
            }
        }
    }
}

TEST_F(TerrainTest, OtherWorldTypesAreBedrockUnderAir)
{
    TestChunk& chunk = Generate(0, 0, 7);
    EXPECT_EQ(chunk.At(4, 0, 4).m_blockId, Actors::Bedrock);
    for (int y = 1; y < 256; ++y) {
        ASSERT_EQ(chunk.At(4, y, 4).m_blockId, Actors::Air);
    }
}

TEST_F(TerrainTest, NoiseWorldInvariants)
{
    for (const auto& [x, z] : {std::pair{0, 0}, std::pair{-7, 11}, std::pair{40, -3}}) {
        TestChunk& chunk = Generate(x, z);
        for (int lx = 0; lx < 16; ++lx) {
            for (int lz = 0; lz < 16; ++lz) {
                bool shaded = false;
                for (int y = 255; y >= 0; --y) {
                    const BlockCell cell = chunk.At(lx, y, lz);
                    shaded = shaded || cell.m_blockId == Actors::Stone || cell.m_blockId == Actors::Grass ||
                             cell.m_blockId == Actors::Dirt || cell.m_blockId == Actors::Sand;
                    ASSERT_EQ(cell.m_flags, shaded ? 0x80 : 0) << y;
                    if (y == 0) {
                        ASSERT_EQ(cell.m_blockId, Actors::Bedrock);
                    } else if (y <= 9) {
                        ASSERT_NE(cell.m_blockId, Actors::Air);
                    } else if (y >= 185) {
                        ASSERT_TRUE(cell.m_blockId == Actors::Air || (y == 185 && cell.m_blockId == Actors::TallGrass));
                    }
                    if (cell.m_blockId == Actors::Grass) {
                        ASSERT_GE(y, 48);
                    }
                    if (cell.m_blockId == Actors::Sand) {
                        ASSERT_LT(y, 48);
                    }
                    if (y < 46 && y > 0 && cell.m_blockId != Actors::Stone && cell.m_blockId != Actors::Sand) {
                        ASSERT_EQ(cell, (BlockCell{cell.m_flags, 0x0F, Actors::Water})) << y;
                    }
                    if (cell.m_blockId == Actors::Air) {
                        ASSERT_EQ(cell.m_data, 0x20);
                    }
                }
            }
        }
    }
}

// Golden cell hashes: one seed text gives these chunks, before and after decoration.
TEST_F(TerrainTest, CellHashesPerSeedText)
{
    struct Golden {
        const char16_t* m_seedText;
        int m_x;
        int m_z;
        uint64_t m_generated;
        uint64_t m_decorated;
    };
    const Golden goldens[] = {
        {u"Orrivane", 0, 0, 0x917c36482e02f7dcull, 0x27f6a7d64f60e682ull},
        {u"Orrivane", 13, -21, 0x3be637eb73d5e5d1ull, 0x377c902560802496ull},
        {u"second world", -40, 9, 0x2accb2279b806f3full, 0x4a78955edaf946deull},
        {u"alpha", -109, -75, 0xc411ef8e1846ce0full, 0xd1865896ff0f8807ull},
    };
    for (const Golden& golden : goldens) {
        Seed(golden.m_seedText);
        chunks.clear();
        TestChunk& chunk = Generate(golden.m_x, golden.m_z);
        EXPECT_EQ(CellHash(chunk.Cells()), golden.m_generated);
        EXPECT_EQ(chunk.chunk->m_cells.WholeSections(), 0) << "generated cells are left compact";
        CTerrainGenerator::Decorate(*chunk.chunk, Finder());
        EXPECT_EQ(CellHash(chunk.Cells()), golden.m_decorated);
    }
}

// Both smoothsteps square their input first, (3 - 2t) * (t * t); the other order rounds differently and moves cells
// like this one across the stone test.
TEST_F(TerrainTest, SmoothstepsSquareFirstSoBorderlineCellsFallOnTheRightSide)
{
    Seed(u"alpha");
    EXPECT_TRUE(CTerrainGenerator::IsNoiseStone(-109 * 16 + 1, 141, -75 * 16 + 2));
    EXPECT_EQ(Generate(-109, -75).At(1, 141, 2).m_blockId, Actors::Stone);
}

TEST_F(TerrainTest, DecorationAcrossBordersIsRepeatableWithLinkedNeighbours)
{
    std::vector<uint64_t> hashes[2];
    for (int round = 0; round < 2; ++round) {
        chunks.clear();
        for (int x = -1; x <= 1; ++x) {
            for (int z = -1; z <= 1; ++z) {
                Generate(20 + x, 30 + z);
            }
        }
        CTerrainGenerator::Decorate(*chunks[{20, 30}]->chunk, Finder());
        for (const auto& [key, chunk] : chunks) {
            hashes[round].push_back(CellHash(chunk->Cells()));
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(TerrainTest, VeinsReplaceOnlyLowerRanksAndFarOresStayFar)
{
    // Near the origin there is no silver or gold.
    for (int x = -2; x <= 1; ++x) {
        for (int z = -2; z <= 1; ++z) {
            Generate(x, z);
        }
    }
    for (const auto& [key, chunk] : chunks) {
        CTerrainGenerator::Decorate(*chunk->chunk, Finder());
    }
    for (const auto& [key, chunk] : chunks) {
        for (const BlockCell& cell : chunk->Cells()) {
            ASSERT_NE(cell.m_blockId, Actors::Silver);
            ASSERT_NE(cell.m_blockId, Actors::Gold);
        }
    }

    // A copper vein changes Stone alone; a gold vein changes Stone and every ore; nothing else is ever replaced.
    const uint16_t kinds[] = {Actors::Air,     Actors::Stone,   Actors::Dirt,      Actors::Grass,
                              Actors::Sand,    Actors::Bedrock, Actors::WoodLog,   Actors::Leaves,
                              Actors::Water,   Actors::OreCopper, Actors::OreMetal, Actors::Crystal,
                              Actors::Silver,  Actors::Gold};
    for (const auto& [ore, replaced] :
         {std::pair<uint16_t, std::vector<uint16_t>>{Actors::OreCopper, {Actors::Stone}},
          std::pair<uint16_t, std::vector<uint16_t>>{
              Actors::Gold, {Actors::Stone, Actors::OreCopper, Actors::OreMetal, Actors::Crystal, Actors::Silver}}}) {
        TestChunk chunk;
        chunk.chunk->m_state.store(0);
        for (int i = 0; i < 14; ++i) {
            chunk.Set(i, 100, 0, kinds[i]);
            Multiverse::CTerrainGenerator::PlaceVeinCell(*chunk.chunk, i, 100, 0, ore);
            const bool changes = std::find(replaced.begin(), replaced.end(), kinds[i]) != replaced.end();
            EXPECT_EQ(chunk.At(i, 100, 0).m_blockId, changes ? ore : kinds[i]) << kinds[i];
        }
    }
}

// A waterfall source needs a Stone cell with rock above, air below for 31 cells and walls on two or three sides
// that thin out below it; its position hash must be below 0.0015, and it must lie above y 128.
TEST_F(TerrainTest, WaterfallSourcesNeedAHighOverhangOverAnOpenDrop)
{
    const auto findCandidate = [](int y, int& lx, int& lz) {
        for (lx = 1; lx < 15; ++lx) {
            for (lz = 1; lz < 15; ++lz) {
                if (Multiverse::CWorldGenNoise::HashPosition(lx, y, lz) < 0.0015f) {
                    return true;
                }
            }
        }
        return false;
    };
    struct Case {
        const char* m_what;
        bool m_thickerWallBelow;
        bool m_expected;
    };
    for (const Case& test : {Case{"thinning walls", false, true}, Case{"walls thicken below", true, false}}) {
        SCOPED_TRACE(test.m_what);
        int y = 129;
        int lx = 0;
        int lz = 0;
        while (!findCandidate(y, lx, lz)) {
            ++y;
        }
        TestChunk chunk;
        chunk.chunk->m_cells.Fill(BlockCell{0, 0x20, Actors::Air});
        chunk.Set(lx, y, lz, Actors::Stone);
        chunk.Set(lx, y + 1, lz, Actors::Stone);
        chunk.Set(lx - 1, y, lz, Actors::Stone);
        chunk.Set(lx + 1, y, lz, Actors::Stone);
        if (test.m_thickerWallBelow) {
            chunk.Set(lx - 1, y - 1, lz, Actors::Stone);
            chunk.Set(lx + 1, y - 1, lz, Actors::Stone);
            chunk.Set(lx, y - 1, lz + 1, Actors::Stone);
        }
        chunk.chunk->m_state.store(0);
        CTerrainGenerator::Decorate(*chunk.chunk, nullptr);
        const BlockCell source = chunk.At(lx, y, lz);
        EXPECT_EQ(source == (BlockCell{0x80, 0x0F, Actors::Water}), test.m_expected) << y;
    }

    // At y 128 the drop is never deep enough.
    for (uint64_t seed = 1;; ++seed) {
        Multiverse::GetWorldGenerator().m_seed = seed;
        int lx = 0;
        int lz = 0;
        if (!findCandidate(128, lx, lz)) {
            continue;
        }
        TestChunk chunk;
        chunk.chunk->m_cells.Fill(BlockCell{0, 0x20, Actors::Air});
        for (const auto& [x, y, z] : {std::tuple{lx, 128, lz}, std::tuple{lx, 129, lz}, std::tuple{lx - 1, 128, lz},
                                      std::tuple{lx + 1, 128, lz}}) {
            chunk.Set(x, y, z, Actors::Stone);
        }
        chunk.chunk->m_state.store(0);
        CTerrainGenerator::Decorate(*chunk.chunk, nullptr);
        EXPECT_EQ(chunk.At(lx, 128, lz).m_blockId, Actors::Stone);
        break;
    }
}

TEST_F(TerrainTest, SaplingTreeReportsItsBlocksAndPlacesOnlyItsLogs)
{
    TestChunk& chunk = Generate(0, 0, CTerrainGenerator::kWorldFlat);
    const auto before = chunk.Cells();
    std::vector<Multiverse::BlockPlaceRecord> placed;
    // Every draw 0.75: seven logs, and a canopy radius of 2.
    CTerrainGenerator::PlaceTree(*chunk.chunk, MakeCellIndex(8, 36, 8), 8, 36, 8, false, &placed,
                                 [] { return uint64_t{0xC000000000000000ull}; });
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0], (Multiverse::BlockPlaceRecord{Actors::Dirt, 8, 36, 8}));
    int logs = 0;
    int leaves = 0;
    for (const auto& record : placed) {
        logs += record.m_blockId == Actors::WoodLog;
        leaves += record.m_blockId == Actors::Leaves;
        if (record.m_blockId == Actors::Leaves) {
            EXPECT_EQ(chunk.At(record.m_x, record.m_y, record.m_z).m_blockId, Actors::Air);
        }
    }
    EXPECT_EQ(logs, 7);
    EXPECT_GT(leaves, 10);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(chunk.At(8, 36 + i, 8), (BlockCell{0x80, 0x20, Actors::WoodLog}));
    }
    EXPECT_EQ(chunk.At(8, 36, 8).m_blockId, Actors::Grass);  // the dirt travels only as a record
}

TEST_F(TerrainTest, GeneratedTreeWritesDirtLogsAndShadedLeaves)
{
    TestChunk& chunk = Generate(0, 0, CTerrainGenerator::kWorldFlat);
    chunk.chunk->m_encodeNeeded.store(0);
    CTerrainGenerator::PlaceTree(*chunk.chunk, MakeCellIndex(8, 36, 8), 8, 36, 8, false, nullptr,
                                 [] { return uint64_t{0}; });  // draws 0: six logs, radius 1.25
    EXPECT_EQ(chunk.At(8, 36, 8), (BlockCell{0x80, 0x20, Actors::Dirt}));
    EXPECT_EQ(chunk.At(8, 42, 8).m_blockId, Actors::WoodLog);
    EXPECT_EQ(chunk.At(8, 43, 8).m_blockId, Actors::Leaves);  // the canopy closes over the top log
    EXPECT_EQ(chunk.At(8, 44, 8).m_blockId, Actors::Air);
    // Leaves beside the canopy centre shade the cells below them.
    ASSERT_EQ(chunk.At(9, 41, 8).m_blockId, Actors::Leaves);
    EXPECT_EQ(chunk.At(9, 40, 8).m_flags, 0x80);
    EXPECT_EQ(chunk.chunk->m_encodeNeeded.load(), 1);
}

// Over a sweep of generated and decorated chunks, trees crossing borders and standing in each other's canopies,
// and again after the random tick has turned every grass under cover into dirt, every cell below a sky-blocking
// block has the sky bit and no open cell has it.
TEST_F(TerrainTest, EveryCellBelowASkyBlockingBlockKeepsTheSkyBitThroughDecorationAndTheRandomTick)
{
    // In this world two trees stand so close that one's leaf lies right under the other's top leaf.
    Seed(u"alpha");
    constexpr int kSide = 20;
    for (int x = 0; x < kSide; ++x) {
        for (int z = 0; z < kSide; ++z) {
            Generate(x, z);
        }
    }
    for (int x = 1; x < kSide - 1; ++x) {
        for (int z = 1; z < kSide - 1; ++z) {
            CTerrainGenerator::Decorate(*chunks[{x, z}]->chunk, Finder());
        }
    }
    const auto expectTheRule = [&](const char* stage) {
        std::vector<std::string> breaches;
        for (const auto& [key, chunk] : chunks) {
            for (std::string& breach : SkyRuleBreaches(*chunk)) {
                breaches.push_back(std::move(breach));
            }
        }
        EXPECT_TRUE(breaches.empty()) << stage << ": " << breaches.size() << " cells, the first " << breaches.front();
    };
    expectTheRule("decorated");

    // The tick's draw names each covered grass cell in turn; it turns into dirt under leaves, logs and ground.
    static uint64_t s_draw = 0;
    int turned = 0;
    for (int x = 1; x < kSide - 1; ++x) {
        for (int z = 1; z < kSide - 1; ++z) {
            TestChunk& chunk = *chunks[{x, z}];
            chunk.chunk->m_state = Physics::kStateLive;
            chunk.chunk->CopyBorderSnapshot();
            chunk.chunk->m_random = [] { return s_draw; };
            for (int lx = 0; lx < 16; ++lx) {
                for (int lz = 0; lz < 16; ++lz) {
                    for (int ly = 1; ly < 255; ++ly) {
                        if (chunk.At(lx, ly, lz).m_blockId != Actors::Grass ||
                            chunk.At(lx, ly + 1, lz).m_blockId == Actors::Air) {
                            continue;
                        }
                        s_draw = static_cast<uint64_t>(Physics::SnapshotIndex(lx, ly, lz));
                        chunk.chunk->RandomTick();
                        turned += chunk.At(lx, ly, lz).m_blockId == Actors::Dirt ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(turned, 0);
    expectTheRule("ticked");
}

}  // namespace
