#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_source.h"
#include "audio/recording_audio_device.h"
#include "audio/vosk_audio.h"
#include "audio/world_sounds.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "graphics/camera_data.h"
#include "world/world_chunk.h"

namespace {

// A chunk of the world with its own cell store and arrays, as the world client hands it over.
struct TestChunk {
    explicit TestChunk(Math::VectorInt3 key) : chunk(key, cells.data(), light.data(), snapshot.data()) {}

    std::vector<uint8_t> cells = std::vector<uint8_t>(Physics::kCellStoreBytes);
    std::vector<uint32_t> light = std::vector<uint32_t>(kChunkCells);
    std::vector<uint32_t> snapshot = std::vector<uint32_t>(kChunkCells);
    Multiverse::CWorldChunk chunk;
};

class WorldSoundsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Actors::SetItemList(&m_items);
        m_camera.m_position = {24.0f, 64.0f, 8.0f, 1.0f};
        App::CFrameContext::Get().m_camera = &m_camera;
        App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
        m_audio.MoveEar(24.0f, 64.0f, 8.0f);
        m_engine.m_listener = m_audio.m_listener;
        m_engine.Init();
        m_engine.Reset();  // as on entering a game
    }
    void TearDown() override
    {
        m_engine.Reset();
        m_engine.Release();
        m_engine.m_listener = nullptr;
        App::CFrameContext::Get().m_camera = nullptr;
        Actors::SetItemList(nullptr);
    }

    TestAudio::CRecordingAudio m_audio;
    Actors::CItemList m_items;
    CCameraData m_camera;
    Audio::CVoskAudio& m_engine = Audio::CVoskAudio::Get();
    Audio::CWorldSounds& m_sounds = Audio::WorldSounds();
};

TEST_F(WorldSoundsTest, TrackedChunksHumWithTheirBeaconsAndTerminals)
{
    // The camera stands in chunk 1 (x 16-31); a beacon and a terminal stand in it, another beacon in chunk 0.
    TestChunk home({1, 0, 0});
    TestChunk west({0, 0, 0});
    const auto cell = MakeCellIndex;
    home.chunk.m_physics.m_sourceBlocks.Set(cell(9, 64, 8), Actors::Beacon);
    home.chunk.m_physics.m_sourceBlocks.Set(cell(2, 64, 8), Actors::Terminal);
    west.chunk.m_physics.m_sourceBlocks.Set(cell(3, 64, 8), Actors::Beacon);
    Audio::CBlockAmbientPool& pool = m_engine.m_ambience.m_pool;
    pool.m_elements[0].m_age.store(3);

    EXPECT_TRUE(m_sounds.LacksTrackedChunks());
    Multiverse::CWorldChunk* around[16] = {&home.chunk, nullptr, &west.chunk};
    m_sounds.TrackChunks(around);
    EXPECT_FALSE(m_sounds.LacksTrackedChunks());
    EXPECT_EQ(pool.m_elements[0].m_age.load(), 4u);  // a hand-off ages every emitter

    // Each frame walks the next slot: the home chunk, an empty slot, then the western chunk.
    for (int frame = 0; frame < 3; ++frame) {
        m_engine.UpdateWorld();
    }
    const Audio::CBlockAmbientElement& beacon = pool.m_elements[0];
    EXPECT_EQ(beacon.m_cellIndex, cell(9, 64, 8));
    EXPECT_EQ(beacon.m_chunk.x, 1);
    EXPECT_EQ(beacon.m_transform.m_worldPosition.x, 25.5f);
    EXPECT_TRUE(beacon.m_source->IsPlaying());
    EXPECT_EQ(pool.m_elements[1].m_cellIndex, cell(3, 64, 8));
    EXPECT_EQ(pool.m_elements[1].m_chunk.x, 0);
    EXPECT_EQ(pool.m_elements[4].m_cellIndex, cell(2, 64, 8));

    // Entering or leaving a game forgets the chunks, so the next world client hands its own over.
    m_engine.Reset();
    EXPECT_TRUE(m_sounds.LacksTrackedChunks());
}

}  // namespace
