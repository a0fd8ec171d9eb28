/*
 * Tests that the ambience gives its few emitters to the nearest source blocks of the watched
 * chunks, and takes them back when a block is gone. Fake chunks supply packed block entries, and
 * each pass first ages the emitters and then updates the ambience. Most checks read the pool's
 * elements directly, and two tests call the pool's Offer themselves to control distances exactly.
 * The item list and camera are reached through global pointers, so the fixture sets them before
 * Init and clears them after Release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "audio/audio_block_ambience.h"
#include "audio/audio_source.h"
#include "audio/recording_audio_device.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "graphics/camera_data.h"

namespace {

// A chunk column's key, origin and source-block list, as the world client would hand them over.
class CFakeChunk : public Audio::IAmbientChunk {
public:
    CFakeChunk(Math::VectorInt3 key, Math::VectorInt3 origin) : m_key(key), m_origin(origin) {}
    Math::VectorInt3 ChunkKey() const override { return m_key; }
    Math::VectorInt3 ChunkOrigin() const override { return m_origin; }
    void ForEachSourceBlock(const std::function<void(uint32_t)>& function) const override
    {
        for (uint32_t entry : m_entries) {
            function(entry);
        }
    }
    // A block at chunk-local (x, y, z).
    void Add(int x, int y, int z, uint16_t id)
    {
        // The low 16 bits hold the cell and the high 16 bits the block id. x and z must be 0 to 15
        // and y 0 to 255: the largest cell is then 61440 + 3840 + 255 = 65535, which just stays
        // clear of the id.
        m_entries.push_back(static_cast<uint32_t>(x * 4096 + z * 256 + (255 - y)) | static_cast<uint32_t>(id) << 16);
    }

    Math::VectorInt3 m_key;
    Math::VectorInt3 m_origin;
    std::vector<uint32_t> m_entries;
};

using Held = std::set<std::pair<int32_t, uint16_t>>;  // chunk x, cell

// Packs a position as CFakeChunk::Add does, without the id, and y counts downwards from 255. For
// example (9, 65, 8) gives 36864 + 2048 + 190 = 39102.
uint16_t Cell(int x, int y, int z)
{
    return static_cast<uint16_t>(x * 4096 + z * 256 + (255 - y));
}

class BlockAmbienceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Actors::SetItemList(&m_items);
        m_camera.m_position = {8.0f, 64.0f, 8.0f, 1.0f};
        App::CFrameContext::Get().m_camera = &m_camera;
        App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
        m_audio.MoveEar(8.0f, 64.0f, 8.0f);
        m_ambience.Init();
    }
    void TearDown() override
    {
        m_ambience.Release();
        // These globals point into the fixture, which is destroyed after each test.
        App::CFrameContext::Get().m_camera = nullptr;
        Actors::SetItemList(nullptr);
    }
    // One pass of the world client and one audio frame.
    void Pass()
    {
        m_ambience.AgeElements();
        m_ambience.Update();
    }
    void Watch(std::initializer_list<const Audio::IAmbientChunk*> chunks)
    {
        // Slots not filled from the list stay null, and the list may hold nulls itself. It must
        // not exceed 16 entries, because the copy does not check the table's size.
        std::array<const Audio::IAmbientChunk*, 16> table{};
        std::copy(chunks.begin(), chunks.end(), table.begin());
        m_ambience.SetWatchedChunks(table);
    }
    Held HeldBy(uint32_t kind)
    {
        Held held;
        // Each kind owns four consecutive elements: beacons 0 to 3, terminals 4 to 7. Returning a
        // set keeps the tests independent of which of the four holds which block.
        for (uint32_t i = 4 * kind; i < 4 * kind + 4; ++i) {
            const Audio::CBlockAmbientElement& element = m_ambience.m_pool.m_elements[i];
            if (element.m_cellIndex != Audio::CBlockAmbientElement::kNoCell) {
                held.insert({element.m_chunk.x, element.m_cellIndex});
            }
        }
        return held;
    }

    TestAudio::CRecordingAudio m_audio;
    Actors::CItemList m_items;
    CCameraData m_camera;
    Audio::CAudioBlockAmbience m_ambience;
    // The camera stands at (8, 64, 8) of chunk 0; chunk 1 lies east of it.
    CFakeChunk m_home{{0, 0, 0}, {0, 0, 0}};
    CFakeChunk m_east{{1, 0, 0}, {16, 0, 0}};
};

TEST_F(BlockAmbienceTest, FourNearestBeaconsHoldTheBeaconEmitters)
{
    // Nine beacons at growing distances, spread over two chunks; a terminal goes to the other kind.
    const int offsets[] = {1, 3, 5, 7};
    // All four offsets are odd, so these beacons stand at x 9. Measured to block centres, the
    // farthest has a squared distance of 1.5² + 7.5² + 0.5² = 58.75, still below the 72.75 of the
    // nearest beacon in the east chunk.
    for (int d : offsets) {
        m_home.Add(8 + (d & 1), 64 + d, 8, Actors::Beacon);
    }
    for (int x : {0, 3, 6, 9, 12}) {
        m_east.Add(x, 64, 8, Actors::Beacon);
    }
    m_east.Add(15, 64, 8, Actors::Terminal);
    Watch({&m_home, nullptr, &m_east});
    // As many passes as the watched table has slots.
    for (int i = 0; i < 16; ++i) {
        Pass();
    }
    // Beacon distances: 1, 3, 5, 7 above the camera; 8.5, 11.5, ... to the east.
    EXPECT_EQ(HeldBy(0), (Held{{0, Cell(9, 65, 8)}, {0, Cell(9, 67, 8)}, {0, Cell(9, 69, 8)}, {0, Cell(9, 71, 8)}}));
    EXPECT_EQ(HeldBy(1), (Held{{1, Cell(15, 64, 8)}}));
    for (const Audio::CBlockAmbientElement& element : m_ambience.m_pool.m_elements) {
        EXPECT_EQ(element.m_cellIndex != Audio::CBlockAmbientElement::kNoCell, element.m_source->IsPlaying());
    }
    // An emitter sits at its block's centre.
    const Math::Vector4& at = m_ambience.m_pool.m_elements[4].m_transform.m_worldPosition;
    // Element 4 is the first terminal emitter. Its x is the east chunk's origin 16 plus the local
    // 15 plus half a block.
    EXPECT_EQ(at.x, 31.5f);
    EXPECT_EQ(at.y, 64.5f);
    EXPECT_EQ(at.z, 8.5f);
}

TEST_F(BlockAmbienceTest, BrokenBeaconFallsSilentOnceItsEmitterHasAged)
{
    for (int y : {65, 66, 67, 68, 75}) {
        m_home.Add(8, y, 8, Actors::Beacon);
    }
    Watch({&m_home});
    for (int i = 0; i < 16; ++i) {
        Pass();
    }
    ASSERT_EQ(HeldBy(0).count({0, Cell(8, 65, 8)}), 1u);
    m_home.m_entries.erase(m_home.m_entries.begin());  // the nearest beacon is broken
    // The broken beacon is no longer offered, so nothing resets its emitter's age. Once the
    // emitter is given up, the beacon at y 75, until now the fifth and turned away, can take it.
    for (int i = 0; i < 32; ++i) {
        Pass();
    }
    EXPECT_EQ(HeldBy(0), (Held{{0, Cell(8, 66, 8)}, {0, Cell(8, 67, 8)}, {0, Cell(8, 68, 8)}, {0, Cell(8, 75, 8)}}));
}

TEST_F(BlockAmbienceTest, CloserBlockTakesTheFarthestEmitterAndAFartherOneIsIgnored)
{
    Audio::CBlockAmbientPool& pool = m_ambience.m_pool;
    const Math::Vector4 centre{0.5f, 0.5f, 0.5f, 1.0f};
    for (uint16_t cell = 0; cell < 4; ++cell) {
        // Fills elements 0 to 3 in order with squared distances 10, 11, 12 and 13. The offer at 20
        // is then refused as farther than all of them, and the one at 1 replaces the 13 in element
        // 3.
        EXPECT_TRUE(pool.Offer(centre, {}, cell, Actors::Beacon, 10.0f + cell));
    }
    EXPECT_FALSE(pool.Offer(centre, {}, 9, Actors::Beacon, 20.0f));
    EXPECT_TRUE(pool.Offer(centre, {}, 8, Actors::Beacon, 1.0f));
    EXPECT_EQ(pool.m_elements[3].m_cellIndex, 8);
    EXPECT_EQ(pool.m_elements[3].m_distanceSq, 1.0f);
    // A block already held only renews its distance and age.
    pool.m_elements[0].m_age.store(9);
    // At 30 this is now the farthest block, yet it keeps its element: a held block is matched by
    // its cell before distances are compared.
    EXPECT_TRUE(pool.Offer(centre, {}, 0, Actors::Beacon, 30.0f));
    EXPECT_EQ(pool.m_elements[0].m_distanceSq, 30.0f);
    EXPECT_EQ(pool.m_elements[0].m_age.load(), 0u);
}

TEST_F(BlockAmbienceTest, EntriesThatAreNoSourceAreIgnored)
{
    Audio::CBlockAmbientPool& pool = m_ambience.m_pool;
    const Math::Vector4 centre{0.5f, 0.5f, 0.5f, 1.0f};
    // The braces give every id the same type, which the list needs. The ids reach up to the 16-bit
    // maximum, so values far beyond the real items must be refused too.
    for (uint16_t id : {uint16_t{Actors::Stone}, uint16_t{0}, uint16_t{28}, uint16_t{500}, uint16_t{0xFFFF}}) {
        EXPECT_FALSE(pool.Offer(centre, {}, 1, id, 1.0f)) << id;
    }
    for (const Audio::CBlockAmbientElement& element : pool.m_elements) {
        EXPECT_EQ(element.m_cellIndex, Audio::CBlockAmbientElement::kNoCell);
    }
}

TEST_F(BlockAmbienceTest, ResetClearsTheWatchedChunksAndAgesStopAtSeventeen)
{
    m_home.Add(8, 65, 8, Actors::Beacon);
    Watch({&m_home});
    m_ambience.Reset();
    for (int i = 0; i < 20; ++i) {
        Pass();
    }
    // The beacon is still in the chunk, but after Reset no slot refers to that chunk, so it is not
    // offered.
    EXPECT_TRUE(HeldBy(0).empty());
    // Twenty passes would take an uncapped age to at least 20. Elements that hold no block age as
    // well.
    EXPECT_EQ(m_ambience.m_pool.m_elements[0].m_age.load(), 17u);
}

}  // namespace
