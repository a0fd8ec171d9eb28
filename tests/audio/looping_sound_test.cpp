/*
 * Checks looping sounds through the voice that the recording device hands out: first a bare loop
 * attached to a creature, then the pawn's motion loop, whose volume and pitch follow speed. Time
 * comes from the process-wide frame clock or from the argument of the update, so the fades advance
 * by exact steps. Audio settings and the clock are shared by the whole program, which is why tests
 * put them back when they end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_buffer.h"
#include "audio/baked_sounds.h"
#include "audio/looping_sound.h"
#include "audio/pawn_motion_sound.h"
#include "audio/recording_audio_device.h"
#include "audio/sound_keys.h"
#include "core/frame_context.h"

namespace {

// The cast holds only while a recording device makes the voices, and the loop must have a source,
// so this can't be used after a failed Create.
TestAudio::CRecordingVoice& VoiceOf(const Audio::CLoopingSound& loop)
{
    return *static_cast<TestAudio::CRecordingVoice*>(loop.m_source->CurrentVoice());
}

void SetFrameTime(float seconds)
{
    App::CFrameContext::Get().m_frameClock.m_delta = seconds;
}

TEST(CreatureHum, LoopsOnItsCreaturePausesOutOfEarshotAndFadesToAStop)
{
    TestAudio::CRecordingAudio audio;
    CGameObject creature;
    // The ear stands at the origin, so this creature is sqrt(9 + 16) = 5 units away, well inside
    // the 24 units of the curve.
    creature.m_transform.m_worldPosition = {3.0f, 0.0f, 4.0f, 1.0f};
    Audio::CLoopingSound hum;
    ASSERT_TRUE(hum.Create(creature, Audio::kCreatureHum, Audio::kSoundCorruptedSource));
    const Audio::CAudioSource& source = *hum.m_source;
    EXPECT_EQ(source.m_owner, &creature);
    EXPECT_EQ(source.m_looping, 1);
    EXPECT_EQ(source.m_positional, 1);
    EXPECT_EQ(source.m_volume, 0.0f);
    EXPECT_EQ(source.m_pitch, 1.0f);
    EXPECT_EQ(source.m_innerRadius, 0.35f);
    EXPECT_EQ(source.m_distanceScaler, 24.0f);
    EXPECT_EQ(source.m_curveKind, Audio::CurveSmooth);
    EXPECT_EQ(source.m_voiceCount, 1u);
    EXPECT_EQ(source.m_buffer->m_key, Audio::kSoundCorruptedSource);

    SetFrameTime(0.5f);
    hum.Play();
    hum.SetVolume(0.5f);
    hum.SetPitch(1.05f);
    hum.Update();
    TestAudio::CRecordingVoice& voice = VoiceOf(hum);
    EXPECT_TRUE(hum.IsPlaying());
    EXPECT_FLOAT_EQ(voice.Volume(), 0.5f);
    // Pitch 1.05 lies 0.05 above normal, which is scaled by 10 into octaves: 2^0.5, a ratio of
    // about 1.414.
    EXPECT_FLOAT_EQ(voice.FrequencyRatio(), std::exp2(10.0f * 0.05f));

    // Past 24 units the smooth curve reaches silence: the loop pauses and picks up again when the creature returns.
    creature.m_transform.m_worldPosition = {0.0f, 0.0f, 30.0f, 1.0f};
    hum.Update();
    EXPECT_FALSE(voice.Running());
    // Being out of earshot stops the voice but not the loop: IsPlaying stays true, and that lets
    // the next update in range start the voice again.
    EXPECT_TRUE(hum.IsPlaying());
    creature.m_transform.m_worldPosition = {3.0f, 0.0f, 4.0f, 1.0f};
    hum.Update();
    EXPECT_TRUE(voice.Running());

    // At 1 per second the fade reaches silence after two half-second frames and halts in the third.
    hum.FadeOut(1.0f);
    EXPECT_TRUE(hum.IsFadingOut());
    hum.Update();
    hum.Update();
    EXPECT_TRUE(hum.IsPlaying());
    hum.Update();
    EXPECT_FALSE(hum.IsPlaying());
    SetFrameTime(0.0f);
}

TEST(CreatureHum, AnUnregisteredSoundMakesNoSourceAndEveryCallIsHarmless)
{
    TestAudio::CRecordingAudio audio;
    CGameObject creature;
    Audio::CLoopingSound hum;
    EXPECT_FALSE(hum.Create(creature, Audio::kCreatureHum, HashName("no_such_sound")));
    EXPECT_FALSE(hum.Exists());
    hum.Play();
    hum.SetVolume(1.0f);
    hum.FadeOut(1.0f);
    hum.Update();
    EXPECT_FALSE(hum.IsPlaying());
    EXPECT_FALSE(hum.IsFadingOut());
    // Creation fails before a voice is requested, so the device has recorded none, not even an
    // emptied slot.
    EXPECT_TRUE(audio.m_device->m_voices.empty());
}

class PawnMotionSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        App::AudioSettings volumes;
        volumes.m_master = 0.8f;
        volumes.m_category[1] = 0.5f;  // effects volume 0.4
        TestAudio::SetPendingVolumes(volumes);
        m_motion.Create(m_pawn);
    }
    void TearDown() override
    {
        // The loop is released while the recording device is still there, then the settings and
        // clock, which outlive the fixture, go back to their defaults for the next test.
        m_motion.Release();
        TestAudio::SetPendingVolumes({});
        SetFrameTime(0.0f);
    }

    // Declared first so that it is built before the pawn and its sound and destroyed after them;
    // the sound needs the device for as long as it lives.
    TestAudio::CRecordingAudio m_audio;
    CGameObject m_pawn;
    Audio::CPawnMotionSound m_motion;
};

TEST_F(PawnMotionSoundTest, IsASilentLoopOnThePawnThatStartsWithItsFirstFrame)
{
    const Audio::CAudioSource& source = *m_motion.m_loop.m_source;
    EXPECT_EQ(source.m_owner, &m_pawn);
    EXPECT_EQ(source.m_looping, 1);
    EXPECT_EQ(source.m_positional, 1);
    EXPECT_EQ(source.m_volume, 0.0f);
    EXPECT_EQ(source.m_spatialBlend, 1.0f);
    EXPECT_EQ(source.m_panBlend, 0.125f);
    EXPECT_EQ(source.m_doppler, 0.0f);
    EXPECT_EQ(source.m_innerRadius, 0.35f);
    EXPECT_EQ(source.m_distanceScaler, 24.0f);
    EXPECT_EQ(source.m_curveKind, Audio::CurveSmooth);
    EXPECT_EQ(source.m_buffer->m_key, Audio::kSoundPlayerAmbience);
    EXPECT_FALSE(m_motion.m_loop.IsPlaying());
    m_motion.Update(Math::kVecZero, true, 0.0f);
    EXPECT_TRUE(m_motion.m_loop.IsPlaying());
    // Empties the call log, so the comparison below sees only what the second update did. A lone
    // "start" with no "submit" shows that the buffer was not queued again.
    VoiceOf(m_motion.m_loop).TakeCalls();
    m_motion.Update(Math::kVecZero, true, 0.0f);
    EXPECT_EQ(VoiceOf(m_motion.m_loop).TakeCalls(), (std::vector<std::string>{"start"}));  // not played again
}

TEST_F(PawnMotionSoundTest, SwellsAndRisesWithSpeedAndDiesAwayWithThePawn)
{
    // The expected volumes are the effects volume 0.4 times a level from 0.025 at rest to 0.05 at
    // full speed, halved because half a second covers half the way. Walking at 5 gives a speed
    // share of 0.5: 0.4 * 0.0375 / 2 = 0.0075, and pitch 1 + 0.0125 / 2 = 1.00625. Death brings
    // the volume target to zero, while the pitch still follows the speed.
    struct Case {
        const char* name;
        Math::Vector4 velocity;
        bool alive;
        float volume;  // after one half-second frame from silence at pitch 1
        float pitch;
    };
    const Case cases[] = {
        {"standing", Math::kVecZero, true, 0.4f * 0.025f / 2.0f, 1.0f},
        {"creeping below 1e-4", {5e-5f, 0.0f, 0.0f, 0.0f}, true, 0.4f * 0.025f / 2.0f, 1.0f},
        {"walking at 5", {3.0f, 0.0f, 4.0f, 0.0f}, true, 0.4f * 0.0375f / 2.0f, 1.0f + 0.0125f / 2.0f},
        {"falling at 30, speed share held at 1", {0.0f, -30.0f, 0.0f, 0.0f}, true, 0.4f * 0.05f / 2.0f,
         1.0f + 0.025f / 2.0f},
        {"dead", {0.0f, -30.0f, 0.0f, 0.0f}, false, 0.0f, 1.0f + 0.025f / 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creating the sound anew puts volume back to 0 and pitch to 1; otherwise each case would
        // start from where the one before it ended.
        m_motion.Create(m_pawn);
        m_motion.Update(c.velocity, c.alive, 0.5f);
        EXPECT_FLOAT_EQ(m_motion.m_loop.Volume(), c.volume);
        EXPECT_FLOAT_EQ(m_motion.m_loop.Pitch(), c.pitch);
    }
}

TEST_F(PawnMotionSoundTest, AJumpLiftsTheLoopButNeverPastMutingOrALouderLevel)
{
    App::AudioSettings full;
    full.m_master = 1.0f;
    full.m_category[1] = 1.0f;
    TestAudio::SetPendingVolumes(full);
    m_motion.Raise();
    EXPECT_FLOAT_EQ(m_motion.m_loop.Volume(), 0.03125f);
    EXPECT_FLOAT_EQ(m_motion.m_loop.Pitch(), 1.009375f);

    // Both values now lie above what a jump sets, 0.05 against 0.03125 and 1.5 against 1.009375,
    // so the raise has to leave them alone.
    m_motion.m_loop.SetVolume(0.05f);
    m_motion.m_loop.SetPitch(1.5f);
    m_motion.Raise();
    EXPECT_FLOAT_EQ(m_motion.m_loop.Volume(), 0.05f);
    EXPECT_FLOAT_EQ(m_motion.m_loop.Pitch(), 1.5f);

    App::AudioSettings muted;
    muted.m_mute = 1;
    TestAudio::SetPendingVolumes(muted);
    // Starts from silence, so a raise that ignored the mute would show up as a volume above zero.
    m_motion.m_loop.SetVolume(0.0f);
    m_motion.Raise();
    EXPECT_EQ(m_motion.m_loop.Volume(), 0.0f);
}

}  // namespace
