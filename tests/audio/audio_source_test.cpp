/*
 * Plays, stops and updates audio sources over a recording device and checks the calls, levels and
 * flags they leave behind. Make builds a source over one short encoded tone, and tests reach the
 * voices by the order in which they were created. All sources of the fixture share one owner,
 * which Place moves; a source takes up the new position in its next Play or Update. TakeCalls
 * empties a voice's record, so tests call it to drop the setup calls before the step they examine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/audio_listener.h"
#include "audio/audio_source.h"
#include "audio/baked_sounds.h"
#include "audio/platform_factory.h"
#include "audio/recording_audio_device.h"
#include "bake/sound_baker.h"
#include "core/aligned_heap.h"
#include "core/frame_context.h"

namespace {

using Calls = std::vector<std::string>;
constexpr const char* kPath = "../Resources/Audio/Test/loop.ogg";

class AudioSourceTest : public testing::Test {
protected:
    // The fade tests count on this step of 0.05 s a frame.
    void SetUp() override { App::CFrameContext::Get().m_frameClock.m_delta = 0.05f; }
    void TearDown() override
    {
        // Sources are released here, while the buffer, the owner and the device they use still
        // exist; the members are destroyed only after TearDown.
        for (Audio::CAudioSource* pSource : m_sources) {
            pSource->Release();
        }
    }

    // A positional source on m_owner over a 4000-frame tone whose loop region is frames 100 to 900.
    Audio::CAudioSource& Make(uint8_t looping, uint32_t voices = 1)
    {
        Audio::CAudioSource& source = *CPlatformFactory::Get().CreateAudioSource(&m_owner, true);
        source.m_looping = looping;
        source.m_positional = 1;
        source.m_panBlend = 0.25f;
        source.m_distanceScaler = 16.0f;
        source.m_curveKind = Audio::CurveLinear;
        source.m_voiceCount = voices;
        // The source is filled in completely before Init, and then noted so that TearDown can
        // release it.
        source.m_buffer = &m_buffer;
        source.Init();
        m_sources.push_back(&source);
        return source;
    }

    // The index counts voices over the whole device, so a source made with two voices takes up two
    // numbers.
    TestAudio::CRecordingVoice& Voice(size_t i) { return *m_audio.m_device->m_voices.at(i); }
    void Place(float x, float y, float z) { m_owner.m_transform.m_worldPosition = {x, y, z, 1.0f}; }

    TestAudio::CRecordingAudio m_audio;
    // Member order matters: the package has to be built before m_buffer, which decodes from its
    // pack.
    TestAudio::CTestPackage m_package{{{kPath, TestAudio::EncodeTone(4000, 1, Bake::LoopComments(100, 900))}}};
    Audio::CAudioBuffer m_buffer{kPath, 1, false, &m_package.Pack()};
    CGameObject m_owner;
    std::vector<Audio::CAudioSource*> m_sources;
};

TEST_F(AudioSourceTest, DistanceGainFollowsEachCurve)
{
    struct Case {
        uint32_t curve;
        float scaler;
        float distance;
        float gain;
    };
    // The inverse curve is scaler over distance with a limit of 1, so 16/32 gives 0.5. The linear
    // one is 1 - distance/scaler and stops at 0. The smooth curve is interpolated between points:
    // 0.525 lies halfway from 0.5 to 0.55, where the gains are 0.5 and 0.42525, which gives
    // 0.462625. The exact smooth step would be about 0.46253, outside the tolerance. A distance
    // that is not a number gives full gain.
    const Case cases[] = {
        {Audio::CurveInverse, 16.0f, 10.0f, 1.0f},
        {Audio::CurveInverse, 16.0f, 16.0f, 1.0f},
        {Audio::CurveInverse, 16.0f, 32.0f, 0.5f},
        {Audio::CurveLinear, 16.0f, 0.0f, 1.0f},
        {Audio::CurveLinear, 16.0f, 8.0f, 0.5f},
        {Audio::CurveLinear, 16.0f, 16.0f, 0.0f},
        {Audio::CurveLinear, 16.0f, 40.0f, 0.0f},
        {Audio::CurveSmooth, 1.0f, 0.5f, 0.5f},
        {Audio::CurveSmooth, 1.0f, 0.525f, 0.5f + (0.42525f - 0.5f) * 0.5f},
        {Audio::CurveSmooth, 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    // The gain depends only on the curve and the scaler, so the source needs no owner, buffer or
    // Init.
    Audio::CAudioSource source(nullptr);
    for (const Case& c : cases) {
        source.m_curveKind = c.curve;
        source.m_distanceScaler = c.scaler;
        EXPECT_NEAR(source.DistanceGain(c.distance), c.gain, 1e-6f) << c.curve << " at " << c.distance;
    }
}

TEST_F(AudioSourceTest, AudibilityEndsWhereTheCurveReachesSilence)
{
    Audio::CAudioSource source(nullptr);
    // Init does not run here, so the listener that distances are measured from is set by hand.
    source.m_listener = m_audio.m_listener;
    source.m_distanceScaler = 16.0f;
    // An inverse curve does not reach zero, so audibility ends at a small gain: 16/1.5e6 is about
    // 1.07e-5 and still counts, 16/1.7e6 is about 0.94e-5 and does not.
    EXPECT_TRUE(source.IsAudibleAt({1.5e6f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(source.IsAudibleAt({1.7e6f, 0.0f, 0.0f, 1.0f}));
    source.m_curveKind = Audio::CurveLinear;
    EXPECT_TRUE(source.IsAudibleAt({0.0f, 15.9f, 0.0f, 1.0f}));
    // At exactly 16 units the linear gain is 0, which already counts as inaudible.
    EXPECT_FALSE(source.IsAudibleAt({0.0f, 16.0f, 0.0f, 1.0f}));
}

TEST_F(AudioSourceTest, WholeFileSubmissionLoopsOnlyTheLoopRegion)
{
    // The looping source is made first, so it has voice 0 and the other voice 1.
    Make(1).Play();
    Make(0).Play();
    const Audio::AudioSubmission looping = Voice(0).Submissions().at(0);
    EXPECT_EQ(looping.m_flags, Audio::kSubmitEndOfStream);
    // The whole file is submitted, 4000 frames of 2 bytes, even though only a part of it repeats.
    EXPECT_EQ(looping.m_bytes, 8000u);
    EXPECT_EQ(looping.m_loopBegin, 100u);
    // The loop end is exclusive: 900 - 100 = 800 frames.
    EXPECT_EQ(looping.m_loopLength, 800u);
    EXPECT_EQ(looping.m_loopCount, Audio::kLoopInfinite);
    const Audio::AudioSubmission once = Voice(1).Submissions().at(0);
    // The buffer has a loop region, but a source that does not loop must leave it out of the
    // submission.
    EXPECT_EQ(once.m_loopBegin, 0u);
    EXPECT_EQ(once.m_loopLength, 0u);
    EXPECT_EQ(once.m_loopCount, 0u);
    EXPECT_EQ(m_audio.m_device->m_formats.at(0).m_bitsPerSample, 16);
    EXPECT_EQ(m_audio.m_device->m_formats.at(0).m_blockAlign, 2);
}

TEST_F(AudioSourceTest, OverlapDecidesWhetherPlayRestartsASoundingVoice)
{
    Audio::CAudioSource& source = Make(0);
    source.m_overlap = 0;
    source.Play();
    // Even the first play stops and flushes the voice before it submits, so starting and
    // restarting take the same path.
    EXPECT_EQ(Voice(0).TakeCalls(), (Calls{"stop", "flush", "submit", "start"}));
    source.Play();
    EXPECT_TRUE(Voice(0).TakeCalls().empty());
    source.m_overlap = 1;
    source.Play();
    EXPECT_EQ(Voice(0).TakeCalls(), (Calls{"stop", "flush", "submit", "start"}));
    // Once the voice has played its buffer, even a source without overlap plays again.
    source.m_overlap = 0;
    Voice(0).FinishBuffer();
    // No method of the source has run since the buffer ended, so the answer comes from the voice
    // and not from a stored flag.
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_EQ(Voice(0).TakeCalls(), (Calls{"stop", "flush", "submit", "start"}));
}

TEST_F(AudioSourceTest, OperationsActOnTheVoiceThatWasPlayed)
{
    Audio::CAudioSource& source = Make(0, 2);
    source.Play();
    source.Play();
    Voice(0).TakeCalls();
    Voice(1).TakeCalls();
    // m_voiceIndex is the voice the next Play will take: it went from 0 to 1 and back to 0. The
    // voice played last is therefore 1, and that is the one Stop and IsPlaying act on.
    EXPECT_EQ(source.m_voiceIndex, 0u);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    // The older sound on voice 0 is left to play on.
    EXPECT_TRUE(Voice(0).TakeCalls().empty());
    EXPECT_EQ(Voice(1).TakeCalls(), (Calls{"stop", "flush"}));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.m_playing, 0);
    EXPECT_EQ(source.m_fadeLevel, 0.0f);
}

TEST_F(AudioSourceTest, PitchSetsThePowerOfTwoFrequencyRatio)
{
    Audio::CAudioSource& source = Make(0);
    source.m_positional = 0;
    source.m_pitch = 0.99f;
    source.Play();
    // The exponent is the distance from 1 times ten: (0.99 - 1) x 10 = -0.1, a ratio of about
    // 0.933.
    EXPECT_FLOAT_EQ(Voice(0).FrequencyRatio(), std::exp2(-0.1f));
}

TEST_F(AudioSourceTest, SourceOutOfEarshotStopsAndALoopPicksUpAgain)
{
    Audio::CAudioSource& once = Make(0);
    Audio::CAudioSource& loop = Make(1);
    once.Play();
    loop.Play();
    Voice(0).TakeCalls();
    Voice(1).TakeCalls();

    Place(20.0f, 0.0f, 0.0f);  // past the linear curve's 16 units
    once.Update();
    loop.Update();
    // A sound played once is given up when it goes out of earshot: its buffer is flushed and its
    // state cleared, so coming back does not revive it.
    EXPECT_EQ(Voice(0).TakeCalls(), (Calls{"stop", "flush"}));
    EXPECT_EQ(once.m_playing, 0);
    EXPECT_EQ(once.m_fadeLevel, 0.0f);
    // The loop is only stopped. Its buffer stays queued and m_playing stays 1, which is why a
    // single start is enough to resume it.
    EXPECT_EQ(Voice(1).TakeCalls(), (Calls{"stop"}));
    EXPECT_EQ(loop.m_playing, 1);

    Place(5.0f, 0.0f, 0.0f);
    loop.Update();
    EXPECT_EQ(Voice(1).TakeCalls(), (Calls{"start"}));
    EXPECT_TRUE(Voice(1).Running());
}

TEST_F(AudioSourceTest, FadeOutHaltsInTheFrameAfterSilence)
{
    Audio::CAudioSource& source = Make(1);
    source.m_volume = 0.8f;
    source.Play();
    Voice(0).TakeCalls();
    source.m_fadingOut = 1;
    source.m_fadeRate = 5.0f;  // 0.25 a frame at 0.05 s
    // The level falls from 1 by 5 x 0.05 = 0.25 a frame, and the voice gets that level times 0.8.
    // In the frame that reaches 0 the source still counts as playing, so that silence is set on
    // the voice before it is cut off.
    for (float level : {0.75f, 0.5f, 0.25f, 0.0f}) {
        source.Update();
        EXPECT_NEAR(source.m_fadeLevel, level, 1e-6f);
        EXPECT_NEAR(Voice(0).Volume(), level * 0.8f, 1e-6f);
        EXPECT_EQ(source.m_playing, 1);
    }
    Voice(0).TakeCalls();
    source.Update();
    // The halting frame still starts the voice before it stops and flushes it, so the start
    // belongs to the expected record.
    EXPECT_EQ(Voice(0).TakeCalls(), (Calls{"start", "stop", "flush"}));
    EXPECT_EQ(source.m_playing, 0);
    EXPECT_EQ(source.m_fadingOut, 0);

    source.Play();
    // Set after Play, which leaves the level at 1, to let the fade-in begin from silence.
    source.m_fadeLevel = 0.0f;
    source.m_fadingIn = 1;
    source.m_fadeRate = 10.0f;
    source.Update();
    // 10 x 0.05 = 0.5 a frame, so the second update reaches 1 and clears the flag.
    EXPECT_NEAR(source.m_fadeLevel, 0.5f, 1e-6f);
    source.Update();
    EXPECT_EQ(source.m_fadeLevel, 1.0f);
    EXPECT_EQ(source.m_fadingIn, 0);
}

TEST_F(AudioSourceTest, OutputMatrixBlendsPanningWithTheDistanceGain)
{
    // The recording device pans fully left or right by the side the emitter lies on; the linear curve over 16
    // units gives the distance gain, which the pan blend mixes into both levels.
    struct Case {
        const char* pose;
        Math::Vector4 front;
        Math::Vector4 emitter;
        float spatialBlend;
        float left;
        float right;
    };
    const Math::Vector4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
    // Each level is 0.75 of the pan plus 0.25 of the distance gain. At 4 to the right the gain is
    // 0.75 and the pan 0 and 1: 0.25 x 0.75 = 0.1875 on the left, 0.75 + 0.1875 = 0.9375 on the
    // right. A spatial blend of 0.5 then moves both halfway to 1, to 0.59375 and 0.96875. Straight
    // ahead the pan is 0.5 on both sides.
    const Case cases[] = {
        {"4 to the right", ahead, {4.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0.1875f, 0.9375f},
        {"8 ahead", ahead, {0.0f, 0.0f, 8.0f, 1.0f}, 1.0f, 0.5f, 0.5f},
        {"12 to the left", ahead, {-12.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0.8125f, 0.0625f},
        {"half 3-D, 4 to the right", ahead, {4.0f, 0.0f, 0.0f, 1.0f}, 0.5f, 0.59375f, 0.96875f},
        {"facing +X, 4 along +Z is on the left", {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f, 1.0f}, 1.0f, 0.9375f,
         0.1875f},
    };
    for (const Case& c : cases) {
        m_audio.m_ear.m_transform.m_forward = c.front;
        m_audio.MoveEar(0.0f, 0.0f, 0.0f);
        Place(c.emitter.x, c.emitter.y, c.emitter.z);
        Audio::CAudioSource& source = Make(0);
        source.m_spatialBlend = c.spatialBlend;
        source.Play();
        // Sources from earlier cases live until TearDown, so this case's voice is the newest one
        // and not voice 0.
        const std::vector<float> matrix = m_audio.m_device->m_voices.back()->Matrix();
        ASSERT_EQ(matrix.size(), 2u) << c.pose;
        EXPECT_NEAR(matrix[0], c.left, 1e-6f) << c.pose;
        EXPECT_NEAR(matrix[1], c.right, 1e-6f) << c.pose;
    }
}

TEST_F(AudioSourceTest, PositionalSourceFollowsItsOwnerEachFrame)
{
    Audio::CAudioSource& source = Make(1);
    Place(-4.0f, 0.0f, 0.0f);
    source.Play();
    // Play already sets the levels from the owner's position, without waiting for an Update.
    EXPECT_GT(Voice(0).Matrix()[0], Voice(0).Matrix()[1]);
    Place(4.0f, 0.0f, 0.0f);
    source.Update();
    EXPECT_LT(Voice(0).Matrix()[0], Voice(0).Matrix()[1]);
}

TEST_F(AudioSourceTest, SourceWithoutBufferOrListenerStaysSilent)
{
    Audio::CAudioSource& unbound = *CPlatformFactory::Get().CreateAudioSource(&m_owner, false);
    unbound.Init();
    unbound.Play();
    unbound.Update();
    EXPECT_FALSE(unbound.IsPlaying());
    // This source was not made by Make and is not in m_sources, so TearDown does not reach it and
    // the test deletes it itself.
    DeleteAligned(&unbound);

    // Cleared before Make, so that the source finds no listener when it is set up.
    CPlatformFactory::Get().m_audioListener = nullptr;
    Audio::CAudioSource& deaf = Make(0);
    deaf.Play();
    EXPECT_FALSE(deaf.IsPlaying());
    // The list covers the whole device, so this holds for the source without a buffer as well:
    // neither of the two created a voice.
    EXPECT_TRUE(m_audio.m_device->m_voices.empty());
}

}  // namespace
