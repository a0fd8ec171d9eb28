/*
 * Checks the hash map behind the resource tables and the pack that uses it for textures, shaders,
 * materials and audio buffers. The map tests pin down when it grows, what a duplicate key does and
 * the order of a walk. The pack tests replace its hooks with lambdas, so textures are made and
 * materials ticked without a graphics device. They also check the report of unused resources and
 * the tables of names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/hash_name.h"
#include "resources/resource_names.h"
#include "resources/resource_pack.h"

namespace Graphics {
// The tests create objects of these types, so they need complete definitions; the pack is only
// given their addresses.
class CTexture {
public:
    int m_id = 0;
};
class CShaderInstance {};
class CMaterial {};
}  // namespace Graphics

namespace {

TEST(ResourceMap, GrowsBeforeTheEighthInsertAndKeepsEveryEntry)
{
    Resources::CResourceMap map;
    int objects[8] = {};
    for (int i = 0; i < 7; ++i) {
        // 1000 leaves 6 when divided by 7, and adding multiples of 7 keeps it there, so the seven
        // entries form one chain in bucket 6. Growing to 13 buckets spreads them out, and each
        // must still be found.
        ASSERT_TRUE(map.Insert(&objects[i], 1000 + 7 * static_cast<uint64_t>(i)));  // all in one bucket
    }
    EXPECT_EQ(map.m_bucketCount, 7u);
    ASSERT_TRUE(map.Insert(&objects[7], 5));
    EXPECT_EQ(map.m_bucketCount, 13u);
    EXPECT_EQ(map.m_primeIndex, 5u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(map.Lookup(1000 + 7 * static_cast<uint64_t>(i)), &objects[i]);
    }
    EXPECT_EQ(map.Lookup(5), &objects[7]);
    EXPECT_EQ(map.Lookup(6), nullptr);
}

TEST(ResourceMap, RefusesADuplicateKeyButMayStillGrow)
{
    Resources::CResourceMap map;
    int a = 0;
    int b = 0;
    for (uint64_t key = 0; key < 7; ++key) {
        ASSERT_TRUE(map.Insert(&a, key));
    }
    // The map is full at 7 entries for 7 buckets. It grows before it looks for the key, so even a
    // refused insert leaves 13 buckets behind.
    EXPECT_FALSE(map.Insert(&b, 3));
    EXPECT_EQ(map.m_bucketCount, 13u);
    EXPECT_EQ(map.m_count, 7u);
    EXPECT_EQ(map.Lookup(3), &a);
    // The count is read after one refused insert and one lookup; another lookup above this line
    // could change it.
    EXPECT_EQ(map.FindNode(3)->m_refCount.load(), 1u);
}

TEST(ResourceMap, WalksBucketsInAscendingOrderAndChainsInOrder)
{
    Resources::CResourceMap map;
    int objects[4] = {0, 1, 2, 3};
    map.Insert(&objects[0], 9);   // bucket 2
    map.Insert(&objects[1], 1);   // bucket 1
    map.Insert(&objects[2], 2);   // bucket 2, after 9
    map.Insert(&objects[3], 14);  // bucket 0
    std::vector<int> order;
    map.ForEach([&order](void* object) { order.push_back(*static_cast<int*>(object)); });
    // With 7 buckets the keys 9 and 2 share bucket 2 and come out in the order they went in. The
    // walk gives the values 3, 1, 0, 2.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(Resources::CResourceMap::BucketCountAt(32), 1610612741u);
    EXPECT_EQ(Resources::CResourceMap::BucketCountAt(3), 0u);
}

TEST(ResourceMapDeathTest, AnEmptyWalkFunctionIsFatal)
{
    Resources::CResourceMap map;
    EXPECT_EXIT(map.ForEach(nullptr), testing::ExitedWithCode(255), "no function");
}

TEST(ResourcePack, CreateTextureTwiceGivesTheSameTextureWithOneReference)
{
    Resources::CResourcePack pack;
    std::vector<std::unique_ptr<Graphics::CTexture>> made;
    // The vector owns the textures and is destroyed before the pack, so the pack must not touch
    // them in its destructor.
    pack.m_hooks.m_newTexture = [&made] { return made.emplace_back(new Graphics::CTexture).get(); };
    Graphics::CTexture* first = pack.CreateTexture(HashName("world_blocks_albedo"));
    Graphics::CTexture* second = pack.CreateTexture(HashName("world_blocks_albedo"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(pack.m_textures.FindNode(HashName("world_blocks_albedo"))->m_refCount.load(), 1u);
    EXPECT_EQ(pack.FindAudioBuffer(HashName("menu_select")), nullptr);
    EXPECT_EQ(pack.m_audioBuffers.Count(), 0u);
}

// A resource found once still counts as unused, and only the second find takes post_bloom off the
// list. The material whose name is not in the tables is skipped, as there is no name to print.
TEST(ResourcePack, ReportListsOnlyUnusedNamedResources)
{
    Resources::CResourcePack pack;
    Graphics::CShaderInstance once;
    Graphics::CShaderInstance twice;
    Graphics::CMaterial unnamed;
    Graphics::CMaterial unused;
    ASSERT_TRUE(pack.RegisterShader(&once, HashName("post_lighting")));
    ASSERT_TRUE(pack.RegisterShader(&twice, HashName("post_bloom")));
    EXPECT_FALSE(pack.RegisterShader(&once, HashName("post_bloom")));
    ASSERT_TRUE(pack.RegisterMaterial(&unnamed, HashName("not_a_listed_material")));
    ASSERT_TRUE(pack.RegisterMaterial(&unused, HashName("post_grain")));
    pack.FindShader(HashName("post_lighting"));
    pack.FindShader(HashName("post_bloom"));
    pack.FindShader(HashName("post_bloom"));

    std::vector<std::u16string> lines;
    SetDebugLogSink([&lines](const std::u16string& line) { lines.push_back(line); });
    int ticks = 0;
    pack.m_hooks.m_tickMaterial = [&ticks](Graphics::CMaterial*) { ++ticks; };
    pack.Tick(false);
    EXPECT_TRUE(lines.empty());
    pack.Tick(true);
    // The sink holds a reference to the local vector, so it is removed before the vector goes
    // away.
    SetDebugLogSink(nullptr);
    // Two materials are ticked in each of two calls, with or without the report.
    EXPECT_EQ(ticks, 4);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(u"Unused material: post_grain"), std::u16string::npos);
    EXPECT_NE(lines[1].find(u"Unused shader: post_lighting"), std::u16string::npos);
}

TEST(ResourceNames, TablesHoldDistinctNamesOfTheRightCounts)
{
    EXPECT_EQ(Resources::kSoundNames.size(), 19u);
    EXPECT_EQ(Resources::kShaderNames.size(), 139u);
    EXPECT_EQ(Resources::kTextureNames.size(), 47u);
    Resources::CResourcePack pack;
    // Two equal names would share one key and leave the pack's map smaller than the table.
    EXPECT_EQ(pack.m_materialNames.size(), Resources::kMaterialNames.size());
    EXPECT_EQ(pack.m_shaderNames.size(), Resources::kShaderNames.size());
}

}  // namespace
