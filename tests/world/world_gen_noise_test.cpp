/*
 * Checks that a seed yields the same noise table and samples each time, and that the table file in
 * the world folder is reused when good and replaced when not. Seeding looks for the file under the
 * played world's folder and writes it when it is absent, so the fixture points that folder at a
 * temporary one before a test seeds anything. The file tests seed once to get a good table, damage
 * the file, seed a second object and compare. The sampling tests tie the float results back to
 * single table bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/hash_name.h"
#include "support/file_bytes.h"
#include "support/notice_lines.h"
#include "support/temp_folder.h"
#include "world/played_world.h"
#include "world/world_gen_noise.h"

namespace {

using TestFiles::ReadBytes;

using Multiverse::CWorldGenNoise;
using Multiverse::GetPlayedWorld;
using Multiverse::GetWorldGenerator;

// The played world and the world generator are shared by the whole process: SetUp redirects the
// one and remembers the seed of the other, and TearDown puts the seed back so that tests do not
// depend on their order.
struct NoiseFixture : ::testing::Test {
    TestSupport::CTempFolder folder;
    std::filesystem::path world;
    uint64_t savedSeed = 0;

    void SetUp() override
    {
        world = folder.Path() / "world";
        std::filesystem::create_directories(world);
        GetPlayedWorld().SetFolder(folder.WidePath() + u"world");
        savedSeed = GetWorldGenerator().m_seed;
    }
    void TearDown() override
    {
        GetPlayedWorld().SetFolder(u"");
        GetWorldGenerator().m_seed = savedSeed;
    }
    // SetUp makes only the world folder, so a table found here also shows that seeding created
    // "utils" itself.
    std::filesystem::path TablePath() const { return world / "utils" / "wgen_rand"; }
};

// HashPosition takes its seed from the shared generator, not from an argument, so the seed is
// swapped for the test. This test runs without the fixture and has to restore it itself.
TEST(WorldGenNoise, HashPositionGoldenValuesForSeedZero)
{
    const uint64_t saved = GetWorldGenerator().m_seed;
    GetWorldGenerator().m_seed = 0;
    EXPECT_FLOAT_EQ(CWorldGenNoise::HashPosition(1, 0, 0), 0.65903383f);
    EXPECT_FLOAT_EQ(CWorldGenNoise::HashPosition(0, 0, 1), 0.07081169f);
    EXPECT_EQ(CWorldGenNoise::HashPosition(0, 0, 0), 0.0f);
    GetWorldGenerator().m_seed = saved;
}

TEST_F(NoiseFixture, SeedingIsRepeatableAndTheTableFileIsReadBack)
{
    // The golden values further down belong to this name's hash; another name would need new ones.
    const uint64_t seed = HashName(std::u16string_view(u"Orrivane"));
    CWorldGenNoise first;
    first.Seed(seed);
    ASSERT_TRUE(std::filesystem::exists(TablePath()));
    const std::vector<uint8_t> stored = ReadBytes(TablePath());
    ASSERT_EQ(stored.size(), CWorldGenNoise::kTableBytes);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), first.Table()));
    EXPECT_TRUE(std::filesystem::is_directory(world / "users"));

    // The second object finds the file already there. The file holds the table and nothing more,
    // so the nine draws have to come out of the seed again.
    CWorldGenNoise second;
    second.Seed(seed);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), second.Table()));
    EXPECT_EQ(std::vector<float>(first.m_r, first.m_r + 9), std::vector<float>(second.m_r, second.m_r + 9));
    EXPECT_EQ(ReadBytes(TablePath()), stored);

    // Golden values of this seed: the draws, the basis and the table.
    EXPECT_FLOAT_EQ(first.m_r[0], -0.18988575f);
    // If these values change, the same seed no longer makes the same noise.
    EXPECT_FLOAT_EQ(first.m_r[8], 0.947598815f);
    EXPECT_FLOAT_EQ(first.m_e2[1], 0.61853236f);
    EXPECT_EQ(first.First(0, 0), 96);
    EXPECT_EQ(first.First(255, 255), 188);
    EXPECT_FLOAT_EQ(first.Sample(12.3f, -4.56f, 7.89f), 0.184010863f);

    // The basis is orthonormal.
    const float* e[3] = {first.m_e0, first.m_e1, first.m_e2};
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            // A row dotted with itself gives its squared length, 1; two different rows give 0 when
            // they are perpendicular.
            const float dot = e[a][0] * e[b][0] + e[a][1] * e[b][1] + e[a][2] * e[b][2];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

TEST_F(NoiseFixture, SecondBytesRepeatTheFirstBytes37RowsAnd17ColumnsBefore)
{
    CWorldGenNoise noise;
    noise.Seed(12345);
    // The indices wrap at 256: 0 - 37 becomes 219 and 0 - 17 becomes 239. In the loop the
    // subtraction wraps as an unsigned 32-bit value, whose low byte is the same 219.
    EXPECT_EQ(noise.Second(0, 0), noise.First(219, 239));
    for (uint32_t i = 0; i < 256; i += 5) {
        for (uint32_t j = 0; j < 256; j += 3) {
            ASSERT_EQ(noise.Second(i, j), noise.First(i - 37, j - 17));
        }
    }
}

// At whole coordinates a sample rests on one byte alone, scaled from 0..255 to about -1..1. Each
// step in z shifts the lookup by 37 rows and 17 columns, the same offsets that separate second
// bytes from first bytes. For (5, 3, 1) that is Second(42, 20), which equals First(5, 3). Negative
// coordinates wrap too: -300 lands on row 212 when z is 0.
TEST_F(NoiseFixture, SampleAtLatticePointsAndAcrossLayers)
{
    CWorldGenNoise noise;
    noise.Seed(99);
    for (int x : {-300, -1, 0, 5, 255, 256}) {
        for (int y : {-7, 0, 3}) {
            for (int z : {-2, 0, 1, 40}) {
                const uint8_t byte = noise.Second(static_cast<uint32_t>(x + 37 * z), static_cast<uint32_t>(y + 17 * z));
                EXPECT_FLOAT_EQ(noise.Sample(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)),
                                static_cast<float>(byte) * CWorldGenNoise::kByteScale - 1.0f);
            }
        }
    }
    // The ends of the byte range: 255 comes out a hair above 1 through rounding, which is why the
    // upper bound below is 1.0000005. No byte gives exactly 0; 128 is the first above it.
    EXPECT_FLOAT_EQ(0.0f * CWorldGenNoise::kByteScale - 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(255.0f * CWorldGenNoise::kByteScale - 1.0f, 1.0000005f);
    EXPECT_NEAR(128.0f * CWorldGenNoise::kByteScale - 1.0f, 0.0039219f, 1e-7f);
    // The layer above a whole z continues the one below it.
    EXPECT_NEAR(noise.Sample(3.25f, 8.5f, 5.0f), noise.Sample(3.25f, 8.5f, 4.99999f), 1e-3f);
    for (float v : {noise.Sample(0.3f, 0.7f, 0.1f), noise.Sample(-100.5f, 20.25f, 3.75f)}) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0000005f);
    }
}

// The column sampler keeps partial sums between calls; its answers must be Sample's to the bit.
TEST_F(NoiseFixture, ColumnSamplerMatchesSampleExactly)
{
    // Seeds the shared generator's own noise, which writes its table to the temporary world
    // folder.
    Multiverse::GetWorldGenerator().m_noise.Seed(5);
    const CWorldGenNoise& noise = Multiverse::GetWorldGenerator().m_noise;
    for (const auto& [x, z] : {std::pair{0.05f * 17.0f, 0.05f * -3.0f}, std::pair{-6.35f, 12.8f}, std::pair{0.0f, 0.0f}}) {
        Multiverse::CNoiseColumn column(noise, x, z);
        // Going down from 12.75 to -1.0 in steps of 0.05 crosses many whole heights and passes
        // below zero, where sums kept for one cell must not be used for the next. The comparison
        // is exact, with no tolerance.
        for (int y = 255; y >= -20; --y) {
            const float fy = 0.05f * static_cast<float>(y);
            ASSERT_EQ(column.Sample(fy), noise.Sample(x, fy, z)) << y;
        }
    }
}

TEST_F(NoiseFixture, ShortTableFileIsSetAsideAndMadeAgain)
{
    CWorldGenNoise made;
    made.Seed(7);
    const std::vector<uint8_t> good = ReadBytes(TablePath());
    // Cut to 1000 bytes, so the size of the ".bad" file proves that the damaged file was kept, not
    // a fresh copy.
    std::filesystem::resize_file(TablePath(), 1000);
    CWorldGenNoise again;
    again.Seed(7);
    EXPECT_EQ(ReadBytes(TablePath()), good);
    EXPECT_EQ(std::filesystem::file_size(TablePath().string() + ".bad"), 1000u);
}

// A file longer than the table: the table it holds is used, and the file written again at its size once a copy of
// it is kept.
TEST_F(NoiseFixture, AGrownTableFileKeepsItsTableAndACopy)
{
    CWorldGenNoise made;
    made.Seed(7);
    const std::vector<uint8_t> good = ReadBytes(TablePath());
    // The first kTableBytes stay intact and only the 100 bytes after them are foreign, so there is
    // no need to make the table again.
    std::vector<uint8_t> grown = good;
    grown.insert(grown.end(), 100, 0xEE);
    TestFiles::WriteBytes(TablePath(), grown);
    TestSupport::CNoticeLines notices;
    CWorldGenNoise again;
    again.Seed(7);
    EXPECT_TRUE(std::equal(made.Table(), made.Table() + CWorldGenNoise::kTableBytes, again.Table()));
    EXPECT_EQ(notices.Count({"wgen_rand: holds 100 bytes past the generation table; a copy is kept as wgen_rand.bad"}),
              1u);
    EXPECT_EQ(ReadBytes(TablePath().string() + ".bad"), grown);
    EXPECT_EQ(ReadBytes(TablePath()), good);
}

// A table of the right size that the seed cannot have made (zeroed, or with entries that break the table's rule) is
// set aside and made again from the seed, not generated from.
TEST_F(NoiseFixture, AZeroedOrDamagedTableIsSetAsideAndMadeAgainFromTheSeed)
{
    CWorldGenNoise made;
    made.Seed(7);
    const std::vector<uint8_t> good = ReadBytes(TablePath());
    std::vector<uint8_t> flipped = good;
    // One flipped bit leaves the size right, so only a check of the contents can catch it.
    flipped[1001] ^= 0x10;
    const std::vector<std::vector<uint8_t>> cases = {std::vector<uint8_t>(CWorldGenNoise::kTableBytes, 0), flipped};
    for (const std::vector<uint8_t>& bytes : cases) {
        // Clears the copy kept by the previous case, so the check below sees this case's bytes. On
        // the first pass there is nothing to remove, which is not an error.
        std::filesystem::remove(TablePath().string() + ".bad");
        TestFiles::WriteBytes(TablePath(), bytes);
        TestSupport::CNoticeLines notices;
        CWorldGenNoise again;
        again.Seed(7);
        EXPECT_TRUE(std::equal(made.Table(), made.Table() + CWorldGenNoise::kTableBytes, again.Table()));
        EXPECT_EQ(ReadBytes(TablePath()), good);
        EXPECT_EQ(ReadBytes(TablePath().string() + ".bad"), bytes);
        EXPECT_EQ(notices.Count({"wgen_rand: is not a generation table", "made again from the seed"}), 1u);
    }
}

TEST_F(NoiseFixture, TableIsMadeInMemoryWhenItsFolderCannotBe)
{
    CWorldGenNoise stored;
    stored.Seed(31);
    // The parent folder "missing" was never created. The table must still equal the one made from
    // the same seed with a file behind it.
    GetPlayedWorld().SetFolder(folder.WidePath() + u"missing/deeper");
    CWorldGenNoise unstored;
    unstored.Seed(31);
    EXPECT_TRUE(std::equal(stored.Table(), stored.Table() + CWorldGenNoise::kTableBytes, unstored.Table()));
}

}  // namespace
