/*
 * Drives the night ambience through the environment's audio part: load, one call per frame with
 * the day factor, stop and release. Loading prepares a streamed source whose worker thread queues
 * buffers ahead, but the voice runs only once a frame starts it. The tests watch the recorded
 * voice and wait for submissions before they judge the queue, because the worker fills it at its
 * own pace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/audio_source.h"
#include "audio/baked_sounds.h"
#include "audio/night_ambience.h"
#include "audio/recording_audio_device.h"
#include "audio/sound_keys.h"
#include "game/game_info.h"
#include "world/environment.h"

namespace {

using Calls = std::vector<std::string>;

// The environment's audio part driving the night ambience, as a running world does.
class NightAmbienceTest : public testing::Test {
protected:
    void SetUp() override { m_environment.m_sound = &m_ambience; }
    // Releasing ends the worker before the ambience and the device it uses are destroyed; it also
    // runs after a test that has already released.
    void TearDown() override
    {
        m_environment.Release();
        TestAudio::SetPendingVolumes({});
    }
    void Frame(float dayFactor) { m_environment.Play(dayFactor, App::CGameInfo::Get().m_settings); }
    // Valid from Load until Release. After that the slot holds null, so a test has to look at the
    // slot itself.
    TestAudio::CRecordingVoice& Voice() { return *m_audio.m_device->m_voices.at(0); }

    TestAudio::CRecordingAudio m_audio;
    Audio::CNightAmbience m_ambience;
    Multiverse::CEnvAudio m_environment;
};

TEST_F(NightAmbienceTest, LoadSetsUpTheStreamedLoopOnceAndQueuesItsFirstBuffers)
{
    m_environment.Load();
    const Audio::CAudioSource& source = m_ambience.m_source;
    EXPECT_EQ(source.m_playing, 1);
    EXPECT_EQ(source.m_looping, 1);
    EXPECT_EQ(source.m_positional, 0);
    EXPECT_EQ(source.m_volume, 0.05f);
    EXPECT_EQ(source.m_spatialBlend, 1.0f);
    EXPECT_EQ(source.m_panBlend, 0.125f);
    EXPECT_EQ(source.m_doppler, 0.0f);
    EXPECT_EQ(source.m_innerRadius, 0.35f);
    EXPECT_EQ(source.m_distanceScaler, 24.0f);
    EXPECT_EQ(source.m_curveKind, Audio::CurveInverse);
    EXPECT_EQ(source.m_voiceCount, 1u);
    ASSERT_NE(source.m_buffer, nullptr);
    EXPECT_EQ(source.m_buffer->m_key, Audio::kSoundNightInsects);
    EXPECT_EQ(source.m_buffer->m_streamed, 1);
    // The worker fills three buffers and waits, the voice standing still until a game starts it.
    EXPECT_TRUE(Voice().WaitForSubmissions(3));
    EXPECT_FALSE(Voice().Running());

    // A second load must not open another voice for the same ambience.
    m_environment.Load();
    EXPECT_EQ(m_audio.m_device->m_voices.size(), 1u);
}

TEST_F(NightAmbienceTest, TheVoiceTakesTheNightsVolumeAndStartsOnTheFirstFrameAfterLoadOrStop)
{
    App::AudioSettings volumes;
    volumes.m_master = 0.8f;
    volumes.m_category[0] = 0.5f;
    TestAudio::SetPendingVolumes(volumes);
    m_environment.Load();
    Voice().TakeCalls();

    Frame(0.0f);
    // Master 0.8, category 0.5 and the source's own 0.05 multiply to 0.02 at full night. A day
    // factor of 0.5 halves that to 0.01, and 1 leaves silence.
    EXPECT_FLOAT_EQ(Voice().Volume(), 0.8f * 0.5f * 0.05f);
    EXPECT_TRUE(Voice().Running());
    Frame(0.5f);
    EXPECT_FLOAT_EQ(Voice().Volume(), 0.5f * 0.8f * 0.5f * 0.05f);
    Frame(1.0f);
    EXPECT_EQ(Voice().Volume(), 0.0f);

    m_environment.Stop();
    EXPECT_FALSE(Voice().Running());
    // Clearing the flag is what lets the next frame start the voice again.
    EXPECT_EQ(m_environment.m_started, 0);
    Voice().TakeCalls();
    Frame(0.0f);
    EXPECT_TRUE(Voice().Running());
    EXPECT_EQ(m_environment.m_started, 1);
}

TEST_F(NightAmbienceTest, ReleaseEndsTheStreamAndLaterCallsDoNothing)
{
    m_environment.Load();
    ASSERT_TRUE(Voice().WaitForSubmissions(3));
    m_environment.Release();
    EXPECT_FALSE(m_ambience.IsLive());
    EXPECT_EQ(m_audio.m_device->m_voices.at(0), nullptr);  // the worker released the source's voice
    // The voice no longer exists here, so each of these calls has to cope with an ambience that is
    // not live.
    Frame(0.0f);
    m_environment.Stop();
    m_environment.Release();
}

}  // namespace
