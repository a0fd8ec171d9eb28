/*
 * Plays sounds through the block, liquid and player pools and checks which droplet is chosen, when
 * a request is refused and how loud the result is; two more tests follow the player's block
 * breaking loop through its fade. A recording device stands in for the real one, so tests read the
 * calls made on its voices. Looking at those calls empties the record, and each look therefore
 * shows only what is new. Time passes only when a test sets the frame clock's delta and calls an
 * Update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/audio_pools.h"
#include "audio/baked_sounds.h"
#include "audio/audio_source.h"
#include "audio/player_audio.h"
#include "audio/recording_audio_device.h"
#include "audio/sound_keys.h"
#include "audio/vosk_audio.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "resources/resource_pack.h"

namespace {

// 5 units from the origin (3, 4, 5), well inside the 16.
constexpr Math::Vector4 kNear{3.0f, 0.0f, 4.0f, 1.0f};
constexpr Math::Vector4 kFar{0.0f, 0.0f, 17.0f, 1.0f};  // past the 16 units of most droplets

// Which droplets of a group played since the last look (a play submits the sound to the droplet's voice).
template <typename Group>
std::vector<size_t> Played(Group& group)
{
    std::vector<size_t> played;
    for (size_t i = 0; i < group.size(); ++i) {
        // The cast holds only because the recording device made the voice, so a CRecordingAudio
        // must exist before the pool's Init.
        auto& voice = *static_cast<TestAudio::CRecordingVoice*>(group[i].m_source->CurrentVoice());
        for (const std::string& call : voice.TakeCalls()) {
            if (call == "submit") {
                // The result is in droplet order, not in the order of play, and a droplet that was
                // submitted twice is listed twice.
                played.push_back(i);
            }
        }
    }
    return played;
}

class AudioPoolsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The item list is in place before any pool starts. The recording device is a member, so
        // it already exists by then.
        Actors::SetItemList(&m_items);
        m_blocks.Init();
        m_liquid.Init();
        m_player.Init();
    }
    void TearDown() override
    {
        // The pools are released while the item list and the recording device still exist.
        m_blocks.Release();
        m_liquid.Release();
        m_player.Release();
        Actors::SetItemList(nullptr);
    }
    void Advance(float seconds)
    {
        // Only the liquid pool is updated, as its cooldowns are what these steps of time are for.
        // The delta stays set until something else changes it.
        App::CFrameContext::Get().m_frameClock.m_delta = seconds;
        m_liquid.Update();
    }

    TestAudio::CRecordingAudio m_audio;
    Actors::CItemList m_items;
    Audio::CAudioPoolBlocks m_blocks;
    Audio::CAudioPoolLiquid m_liquid;
    Audio::CAudioPoolPlayer m_player;
};

TEST_F(AudioPoolsTest, BreaksOfOneKindCycleFourDropletsAndTheFifthRestartsTheFirst)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(m_blocks.PlayBreak(Actors::Stone, kNear));
    }
    // The plays went to droplets 0, 1, 2, 3 and 0 again. The counter wraps at four, so after five
    // requests it stands at 1.
    EXPECT_EQ(Played(m_blocks.m_breaks), (std::vector<size_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(m_blocks.m_breakCounter, 1u);
    const Math::Vector4& at = m_blocks.m_breaks[0].m_transform.m_worldPosition;
    EXPECT_EQ(at.x, kNear.x);
    EXPECT_EQ(at.z, kNear.z);
}

TEST_F(AudioPoolsTest, BreaksOfDifferentKindsShareOneCounter)
{
    EXPECT_TRUE(m_blocks.PlayBreak(Actors::Stone, kNear));
    EXPECT_TRUE(m_blocks.PlayBreak(Actors::Dirt, kNear));
    EXPECT_TRUE(m_blocks.PlayBreak(Actors::Sand, kNear));
    // Stone is kind 0, dirt kind 2, sand kind 5: four droplets each, the counter moving on across kinds.
    EXPECT_EQ(Played(m_blocks.m_breaks), (std::vector<size_t>{0, 9, 22}));
}

TEST_F(AudioPoolsTest, BlockIdsWithoutATypeMakeNoSound)
{
    for (uint32_t id : {0u, 28u, 29u, 0x10000u}) {
        EXPECT_FALSE(m_blocks.PlayBreak(id, kNear)) << id;
    }
    EXPECT_TRUE(Played(m_blocks.m_breaks).empty());
    // A refused id must not use up a turn of the round robin.
    EXPECT_EQ(m_blocks.m_breakCounter, 0u);
}

TEST_F(AudioPoolsTest, InaudibleRequestLeavesTheRoundRobinWhereItWas)
{
    // At 17 units the request is refused before a droplet is taken, so the next audible one still
    // gets droplet 0.
    EXPECT_FALSE(m_blocks.PlayPickup(kFar));
    EXPECT_EQ(m_blocks.m_pickupCounter, 0u);
    EXPECT_TRUE(m_blocks.PlayPickup(kNear));
    EXPECT_EQ(m_blocks.m_pickupCounter, 1u);
    // A player's death carries 32 units.
    EXPECT_TRUE(m_player.PlayDeath(kFar));
    EXPECT_EQ(Played(m_blocks.m_pickups), (std::vector<size_t>{0}));
    EXPECT_EQ(Played(m_player.m_deaths), (std::vector<size_t>{0}));
}

TEST_F(AudioPoolsTest, FlowsCycleThreeDropletsAndLeaveOneThatStillSounds)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_liquid.PlayFlow(kNear));
    }
    EXPECT_EQ(Played(m_liquid.m_flows), (std::vector<size_t>{0, 1, 2}));
    // Flows do not overlap: the first still sounds, so the fourth request moves the round robin on silently.
    EXPECT_TRUE(m_liquid.PlayFlow(kNear));
    EXPECT_TRUE(Played(m_liquid.m_flows).empty());
    // The silent fourth request returned true and was counted: four requests, wrapped at three,
    // leave 1.
    EXPECT_EQ(m_liquid.m_flowCounter, 1u);
    // Droplet 1 is next in turn, so ending its buffer is what lets the following request sound.
    static_cast<TestAudio::CRecordingVoice*>(m_liquid.m_flows[1].m_source->CurrentVoice())->FinishBuffer();
    EXPECT_TRUE(m_liquid.PlayFlow(kNear));
    EXPECT_EQ(Played(m_liquid.m_flows), (std::vector<size_t>{1}));
}

TEST_F(AudioPoolsTest, EnterAndSplashWaitOutTheirCooldown)
{
    // The requests below come 0.3 s after the first play, which is too early, and 0.6 s after it,
    // which is late enough.
    Advance(0.5f);
    EXPECT_TRUE(m_liquid.PlayEnter(kNear));
    Advance(0.3f);
    EXPECT_FALSE(m_liquid.PlayEnter(kNear));
    Advance(0.3f);
    EXPECT_TRUE(m_liquid.PlayEnter(kNear));
    // The refused request in between took no droplet, so the second sound is on droplet 1.
    EXPECT_EQ(Played(m_liquid.m_enters), (std::vector<size_t>{0, 1}));

    // An inaudible splash does not use up the cooldown.
    EXPECT_FALSE(m_liquid.PlaySplash(kFar));
    // Enter and splash keep separate cooldowns: the enter accepted just before does not hold this
    // one back.
    EXPECT_TRUE(m_liquid.PlaySplash(kNear));
    EXPECT_FALSE(m_liquid.PlaySplash(kNear));
    EXPECT_EQ(Played(m_liquid.m_splashes), (std::vector<size_t>{0}));
}

TEST_F(AudioPoolsTest, DropletVolumeIsItsCategoryTimesItsGain)
{
    App::AudioSettings volumes;
    volumes.m_master = 0.5f;
    volumes.m_category[0] = 0.5f;
    TestAudio::SetPendingVolumes(volumes);
    // With no time passing, the updates only apply the volumes.
    App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
    m_liquid.Update();
    m_blocks.Update();
    // Master 0.5 times category 0.5 is 0.25, and the droplet's own gain of 0.5 makes it 0.125. The
    // effects category is not set here, so only the master lowers the other two.
    EXPECT_FLOAT_EQ(m_liquid.m_flows[0].m_source->m_volume, 0.25f * 0.5f);   // ambience x 0.5
    EXPECT_FLOAT_EQ(m_liquid.m_enters[0].m_source->m_volume, 0.5f);          // effects x 1
    EXPECT_FLOAT_EQ(m_blocks.m_breaks[0].m_source->m_volume, 0.5f);
    // The pending volumes live outside the fixture and would otherwise carry over into the next
    // test.
    TestAudio::SetPendingVolumes({});
}

TEST(PlayerAudio, BreakingLoopIsSetUpFadesOutOnceAndTakesTheEffectsVolume)
{
    TestAudio::CRecordingAudio audio;
    CGameObject pawn;
    Actors::CPlayerAudio component(&pawn);
    component.Init();
    ASSERT_NE(component.m_source, nullptr);
    const Audio::CAudioSource& source = *component.m_source;
    // The source belongs to the component's own m_blockBreak and not to the pawn, so the loop can
    // sound away from the player.
    EXPECT_EQ(source.m_owner, &component.m_blockBreak);
    EXPECT_EQ(source.m_looping, 1);
    EXPECT_EQ(source.m_positional, 1);
    EXPECT_EQ(source.m_overlap, 0);
    // The flag is set straight after Init, before anything is heard; whether the loop can be heard
    // is what IsSounding tells.
    EXPECT_EQ(source.m_playing, 1);
    EXPECT_EQ(source.m_volume, 0.125f);
    EXPECT_EQ(source.m_panBlend, 0.25f);
    EXPECT_EQ(source.m_innerRadius, 0.35f);
    EXPECT_EQ(source.m_distanceScaler, 12.0f);
    EXPECT_EQ(source.m_curveKind, Audio::CurveLinear);
    EXPECT_EQ(source.m_voiceCount, 1u);
    ASSERT_NE(source.m_buffer, nullptr);
    EXPECT_EQ(source.m_buffer->m_key, Audio::kSoundBlockBreaking);

    component.Reset();
    EXPECT_EQ(source.m_fadingOut, 1);
    EXPECT_EQ(source.m_fadeRate, 5.0f);
    // A rate that Reset does not use serves as a marker: a second Reset that began the fade anew
    // would put 5 back.
    component.m_source->m_fadeRate = 2.0f;
    component.Reset();  // already fading out: left alone
    EXPECT_EQ(source.m_fadeRate, 2.0f);

    App::AudioSettings volumes;
    volumes.m_master = 0.6f;
    volumes.m_category[1] = 0.5f;
    TestAudio::SetPendingVolumes(volumes);
    component.Update();
    // 0.6 x 0.5 = 0.3 replaces the 0.125 that Init set.
    EXPECT_FLOAT_EQ(source.m_volume, 0.3f);
    TestAudio::SetPendingVolumes({});

    component.Release();
    // Release clears the pointer, and the reference named source must not be used from here on.
    EXPECT_EQ(component.m_source, nullptr);
}

TEST(PlayerAudio, BreakingLoopSoundsWhereTheLaserPutsItUntilItHasFadedOut)
{
    TestAudio::CRecordingAudio audio;
    CGameObject pawn;
    Actors::CPlayerAudio component(&pawn);
    component.Init();
    Audio::CPlayerAudioBlockBreak& loop = component.m_blockBreak;
    EXPECT_FALSE(loop.IsSounding());

    loop.PlayAt(kNear);
    EXPECT_TRUE(loop.IsSounding());
    EXPECT_EQ(loop.m_transform.m_worldPosition.x, kNear.x);
    EXPECT_EQ(loop.m_transform.m_worldPosition.z, kNear.z);

    // Fading at 5 per second, the loop is silent after 0.2 s and halts in the frame after.
    App::CFrameContext::Get().m_frameClock.m_delta = 0.1f;
    // Each frame takes off 5 x 0.1 = 0.5, so the level goes 1, 0.5, 0 in two updates and the loop
    // still counts as sounding. The third update finds it silent and stops it.
    component.Reset();
    component.Update();
    component.Update();
    EXPECT_TRUE(loop.IsSounding());
    component.Update();
    EXPECT_FALSE(loop.IsSounding());
    // The frame clock is shared by all tests, so its delta goes back to zero.
    App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
}

}  // namespace
