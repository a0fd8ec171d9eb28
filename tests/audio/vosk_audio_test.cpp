/*
 * Checks the sound code against a recording device, so that what would reach the audio platform
 * can be compared as plain values and call names. The first tests need no device: they convert
 * reverb presets to native parameters and compare the numbers. The listener tests build their own
 * CRecordingAudio and look at the effect chain, device sharing and pose. The VoskAudioTest fixture
 * runs the engine itself. That engine and the pending volumes outlive a single test, so the
 * fixture sets both up before each test and resets them after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_listener.h"
#include "audio/audio_source.h"
#include "audio/baked_sounds.h"
#include "audio/platform_factory.h"
#include "audio/recording_audio_device.h"
#include "audio/vosk_audio.h"
#include "ui/ui_sound.h"

namespace {

using Calls = std::vector<std::string>;

// Most fields get a value beyond their range and must come back at the nearest limit, such as a
// wet/dry mix of 150 giving 100 and a left position of -3 giving 0. The same preset is converted
// with the flag off and on to show which limits depend on it.
TEST(ReverbConversion, ClampsEveryFieldAndTruncatesTheIntegers)
{
    Audio::ReverbPreset preset = Audio::UnderwaterReverbPreset();
    preset.m_rearDelay = 12.0f;
    preset.m_sideDelay = 12.0f;
    preset.m_decayTime = 0.05f;
    preset.m_roomSize = 0.0f;
    preset.m_wetDryMix = 150.0f;
    // 7.9 lies within the range, so this field shows truncation alone: the result is 7, where
    // rounding would give 8.
    preset.m_reflectionsDelay = 7.9f;
    preset.m_reverbDelay = 200.0f;
    preset.m_positionLeft = -3.0f;
    preset.m_lowEqGain = 13.0f;
    preset.m_lowEqCutoff = 9.99f;
    preset.m_highEqCutoff = 20.0f;
    preset.m_roomFilterFreq = 5.0f;
    preset.m_roomFilterMain = 3.0f;
    preset.m_reflectionsGain = -300.0f;
    preset.m_reverbGain = 30.0f;
    preset.m_density = 101.0f;
    // A value other than 0 or 1 must come out as exactly 1, so the field is normalised to a flag
    // and not copied.
    preset.m_disableLateField = 0x101;
    const Audio::ReverbNativeParameters plain = Audio::ConvertReverbParameters(preset, false);
    const Audio::ReverbNativeParameters surround = Audio::ConvertReverbParameters(preset, true);
    // Only the rear delay's limit follows the flag: 12 is cut to 5 without it and kept at 12 with
    // it, while the side delay is cut to 5 both times.
    EXPECT_EQ(plain.m_rearDelay, 5);
    EXPECT_EQ(surround.m_rearDelay, 12);
    EXPECT_EQ(plain.m_sideDelay, 5);
    EXPECT_EQ(surround.m_sideDelay, 5);
    EXPECT_FLOAT_EQ(plain.m_decayTime, 0.1f);
    EXPECT_FLOAT_EQ(plain.m_roomSize, 1.0f);
    EXPECT_FLOAT_EQ(plain.m_wetDryMix, 100.0f);
    EXPECT_EQ(plain.m_reflectionsDelay, 7u);
    EXPECT_EQ(plain.m_reverbDelay, 85);
    EXPECT_EQ(plain.m_positionLeft, 0);
    EXPECT_EQ(plain.m_lowEqGain, 12);
    EXPECT_EQ(plain.m_lowEqCutoff, 9);
    EXPECT_EQ(plain.m_highEqCutoff, 14);
    EXPECT_FLOAT_EQ(plain.m_roomFilterFreq, 20.0f);
    EXPECT_FLOAT_EQ(plain.m_roomFilterMain, 0.0f);
    EXPECT_FLOAT_EQ(plain.m_reflectionsGain, -100.0f);
    EXPECT_FLOAT_EQ(plain.m_reverbGain, 20.0f);
    EXPECT_FLOAT_EQ(plain.m_density, 100.0f);
    EXPECT_EQ(plain.m_disableLateField, 1u);
}

TEST(ReverbConversion, UnderwaterPresetGivesItsNativeBlock)
{
    const Audio::ReverbNativeParameters native =
        Audio::ConvertReverbParameters(Audio::UnderwaterReverbPreset(), false);
    EXPECT_FLOAT_EQ(native.m_wetDryMix, 100.0f);
    EXPECT_EQ(native.m_reflectionsDelay, 7u);
    EXPECT_EQ(native.m_reverbDelay, 11);
    EXPECT_EQ(native.m_rearDelay, 5);
    EXPECT_EQ(native.m_sideDelay, 5);
    EXPECT_EQ(native.m_positionLeft, 6);
    EXPECT_EQ(native.m_positionRight, 6);
    EXPECT_EQ(native.m_positionMatrixLeft, 27);
    EXPECT_EQ(native.m_positionMatrixRight, 27);
    EXPECT_EQ(native.m_earlyDiffusion, 15);
    EXPECT_EQ(native.m_lateDiffusion, 15);
    EXPECT_EQ(native.m_lowEqGain, 8);
    EXPECT_EQ(native.m_lowEqCutoff, 4);
    EXPECT_EQ(native.m_highEqGain, 4);  // 8 + 4 log10(0.1), from the decay-HF ratio
    EXPECT_EQ(native.m_highEqCutoff, 6);
    EXPECT_FLOAT_EQ(native.m_roomFilterFreq, 5000.0f);
    EXPECT_FLOAT_EQ(native.m_roomFilterMain, -10.0f);
    EXPECT_FLOAT_EQ(native.m_roomFilterHF, -40.0f);
    EXPECT_FLOAT_EQ(native.m_reflectionsGain, -4.49f);
    EXPECT_FLOAT_EQ(native.m_reverbGain, 17.0f);
    EXPECT_FLOAT_EQ(native.m_decayTime, 1.49f);
    EXPECT_FLOAT_EQ(native.m_density, 100.0f);
    EXPECT_FLOAT_EQ(native.m_roomSize, 100.0f);
    EXPECT_EQ(native.m_disableLateField, 0u);
}

// Each gain starts at 8 and one of them is lowered by 4 for each power of ten between the ratio
// and 1. A ratio of 0.1 lowers the high band to 4 and a ratio of 10 lowers the low band to 4. At
// 1e-6 the high band would reach 8 - 24 = -16, so it stops at 0.
TEST(ReverbConversion, DecayHfRatioCutsTheHighOrTheLowBand)
{
    struct Case {
        float ratio;
        float low;
        float high;
    };
    for (const Case& c : {Case{0.1f, 8.0f, 4.0f}, Case{1.0f, 8.0f, 8.0f}, Case{10.0f, 4.0f, 8.0f},
                          Case{1e-6f, 8.0f, 0.0f}}) {
        // -1 is no expected gain, so an output the function failed to write would show up.
        float low = -1.0f;
        float high = -1.0f;
        Audio::EqGainsForDecayHfRatio(c.ratio, low, high);
        EXPECT_NEAR(low, c.low, 1e-5f) << c.ratio;
        EXPECT_NEAR(high, c.high, 1e-5f) << c.ratio;
    }
}

// Indices follow the order of adding: the reverb comes first and takes 0, the effect takes 1.
// Every later switch must name the right index, so the reverb calls may touch only 0.
TEST(AudioListener, EffectsTakeTheirChainIndexAndTheReverbSwitchesOnlyItsOwn)
{
    TestAudio::CRecordingAudio audio;
    Audio::CAudioListener& listener = *audio.m_listener;
    Audio::CAudioFXError effect(nullptr);
    listener.AddReverb(false);
    EXPECT_EQ(listener.m_reverb.m_effectIndex, 0u);
    EXPECT_EQ(listener.AddEffect(effect, true), 1u);
    EXPECT_EQ(effect.m_chainIndex, 1u);
    EXPECT_EQ(effect.m_outputChannels, 2u);
    ASSERT_EQ(listener.m_effects.size(), 2u);
    EXPECT_FALSE(listener.m_effects[0].m_initialState);
    EXPECT_TRUE(listener.m_effects[1].m_initialState);
    listener.ApplyEffectChain();
    listener.EnableReverb();
    listener.DisableReverb();
    listener.DisableEffect(effect);
    listener.ClearEffects();
    // The objects are made while effects are added, the chain is handed over once with both, and
    // the releases come only from ClearEffects. The live count below then shows that each object
    // made was given back.
    EXPECT_EQ(audio.m_device->m_chainCalls,
              (Calls{"reverb", "wrap", "chain 2", "enable 0", "disable 0", "disable 1", "release 0", "release 1"}));
    EXPECT_EQ(audio.m_device->m_liveEffects, 0);
    EXPECT_TRUE(listener.m_effects.empty());
}

TEST(AudioListener, ListenersShareTheOneDeviceAndSourcesAttachToTheLastMade)
{
    TestAudio::CRecordingAudio audio;
    CGameObject owner;
    // This source is initialised while the fixture's listener is still the last one made, and it
    // must keep that listener when others follow.
    Audio::CAudioSource early(&owner);
    early.Init();
    // The factory hands a listener back in two ways, as the return value here and through the
    // out-parameter below; both must reuse the device already open.
    Audio::CAudioListener* pSecond = CPlatformFactory::Get().CreateAudioListener(nullptr, &owner);
    Audio::CAudioListener* pThird = nullptr;
    CPlatformFactory::Get().CreateAudioListener(&pThird, &owner);
    pSecond->Init();
    pThird->Init();
    EXPECT_EQ(audio.m_opened, 1);
    EXPECT_EQ(pSecond->Device(), audio.m_listener->Device());
    EXPECT_EQ(pThird->Device(), audio.m_listener->Device());
    Audio::CAudioSource late(&owner);
    late.Init();
    EXPECT_EQ(early.m_listener, audio.m_listener);
    EXPECT_EQ(late.m_listener, pThird);
    pSecond->Release();
    pThird->Release();
}

// Each vector gets its own distinct values, so a mix-up of forward, up and position would be
// noticed. The velocity stays zero although the owner stands at (3, 4, 5).
TEST(AudioListener, TakesItsOwnersPose)
{
    TestAudio::CRecordingAudio audio;
    Transform& transform = audio.m_ear.m_transform;
    transform.m_forward = {1.0f, 0.0f, 0.0f, 0.0f};
    transform.m_up = {0.0f, 0.0f, 1.0f, 0.0f};
    transform.m_worldPosition = {3.0f, 4.0f, 5.0f, 1.0f};
    audio.m_listener->Update();
    const Audio::AudioListener3D& pose = audio.m_listener->m_listener3D;
    EXPECT_EQ(pose.m_front.x, 1.0f);
    EXPECT_EQ(pose.m_top.z, 1.0f);
    EXPECT_EQ(pose.m_position.y, 4.0f);
    EXPECT_EQ(pose.m_velocity.x, 0.0f);
}

// Runs the engine on a fresh recording device for each test. The device is a member, so it is
// destroyed only after TearDown has released the engine's sources.
class VoskAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The listener must be in place before Init, which builds the reverb chain on it.
        m_engine.m_listener = m_audio.m_listener;
        TestAudio::SetPendingVolumes({});
        m_engine.Init();
    }
    void TearDown() override
    {
        m_engine.Release();
        m_engine.m_listener = nullptr;
        // The engine is shared by all tests, so the switch state is put back by hand; the next
        // test counts on starting with the reverb off.
        m_engine.m_reverbOn = 0;
        TestAudio::SetPendingVolumes({});
    }
    TestAudio::CRecordingVoice& VoiceOf(const Audio::CAudioSource* pSource)
    {
        // The cast holds because the voices come from the recording device. The source must
        // already have a voice, as the pointer is dereferenced unchecked.
        return *static_cast<TestAudio::CRecordingVoice*>(pSource->CurrentVoice());
    }

    TestAudio::CRecordingAudio m_audio;
    Audio::CVoskAudio& m_engine = Audio::CVoskAudio::Get();
};

TEST_F(VoskAudioTest, InitAddsTheUnderwaterReverbSwitchedOffAndHearingSwitchesIt)
{
    // The reverb object is released as soon as the chain and its parameters are set; switching by
    // index must still work afterwards, as the calls below show.
    EXPECT_EQ(m_audio.m_device->m_chainCalls, (Calls{"reverb", "chain 1", "reverb parameters 0", "release 0"}));
    const Audio::ReverbNativeParameters expected =
        Audio::ConvertReverbParameters(Audio::UnderwaterReverbPreset(), false);
    EXPECT_EQ(m_audio.m_device->m_reverbParameters.m_highEqGain, expected.m_highEqGain);
    EXPECT_EQ(m_audio.m_device->m_reverbParameters.m_reflectionsDelay, expected.m_reflectionsDelay);
    EXPECT_EQ(m_engine.m_reverbOn, 0);
    // Menu select and back (two voices each), the noise loop, 28 + 4 + 4 + 11 droplets, 8 ambient emitters.
    EXPECT_EQ(m_audio.m_device->m_voices.size(), 60u);

    m_audio.m_device->m_chainCalls.clear();
    // Each state is reported twice, but only a change may reach the device: four calls leave one
    // enable and one disable.
    m_engine.UpdateHearing(true);
    m_engine.UpdateHearing(true);
    EXPECT_EQ(m_engine.m_reverbOn, 1);
    m_engine.UpdateHearing(false);
    m_engine.UpdateHearing(false);
    EXPECT_EQ(m_engine.m_reverbOn, 0);
    EXPECT_EQ(m_audio.m_device->m_chainCalls, (Calls{"enable 0", "disable 0"}));
}

TEST_F(VoskAudioTest, CategoryVolumesFollowTheSettingsAndMutingSilencesWithoutStopping)
{
    App::AudioSettings volumes;
    volumes.m_master = 0.5f;
    volumes.m_category[0] = 0.2f;
    volumes.m_category[1] = 0.4f;
    volumes.m_category[2] = 0.6f;
    volumes.m_category[3] = 0.8f;
    TestAudio::SetPendingVolumes(volumes);
    // A category's volume is master times category, so 0.5 × 0.2 gives 0.1. The numbers 7 and
    // 0xFFFFFFFF have no setting of their own and get the master volume, 0.5.
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.5f};
    const uint32_t categories[] = {0, 1, 2, 3, 7, 0xFFFFFFFF};
    for (size_t i = 0; i < std::size(categories); ++i) {
        EXPECT_FLOAT_EQ(m_engine.CategoryVolume(categories[i]), expected[i]) << categories[i];
    }
    m_engine.UpdateMenu();
    // The interface sounds follow category 2: 0.5 × 0.6 = 0.3.
    EXPECT_FLOAT_EQ(m_engine.m_menuSelect->m_volume, 0.3f);
    EXPECT_FLOAT_EQ(m_engine.m_menuBack->m_volume, 0.3f);

    m_engine.m_menuSelect->Play();
    // Drops the calls made by Play, so that the check at the end sees only what muting causes.
    VoiceOf(m_engine.m_menuSelect).TakeCalls();
    volumes.m_mute = 1;
    TestAudio::SetPendingVolumes(volumes);
    for (uint32_t category : categories) {
        EXPECT_EQ(m_engine.CategoryVolume(category), 0.0f) << category;
    }
    m_engine.UpdateMenu();
    EXPECT_EQ(m_engine.m_menuSelect->m_volume, 0.0f);
    EXPECT_EQ(m_engine.m_menuBack->m_volume, 0.0f);
    EXPECT_TRUE(m_engine.m_menuSelect->IsPlaying());
    // Volume changes are not among the recorded words, so an empty record means the voice was
    // neither stopped nor restarted and simply plays on at zero.
    EXPECT_TRUE(VoiceOf(m_engine.m_menuSelect).TakeCalls().empty());
}

TEST_F(VoskAudioTest, WidgetsPlayTheInterfaceSourcesThroughTheToolkit)
{
    UI::PlaySound(m_engine.m_menuBack);
    EXPECT_TRUE(m_engine.m_menuBack->IsPlaying());
    EXPECT_FALSE(m_engine.m_menuSelect->IsPlaying());
}

TEST_F(VoskAudioTest, MenuBackIsPitchedDown)
{
    m_engine.m_menuBack->Play();
    // The ratio is 2 to the power of 10 × (pitch - 1); a pitch of 0.99 gives 2^-0.1, about 0.933.
    EXPECT_FLOAT_EQ(VoiceOf(m_engine.m_menuBack).FrequencyRatio(), std::exp2(10.0f * (0.99f - 1.0f)));
}

TEST_F(VoskAudioTest, NoiseLevelDrivesThePinkNoiseLoop)
{
    App::AudioSettings volumes;
    volumes.m_master = 0.8f;
    volumes.m_category[1] = 0.5f;
    TestAudio::SetPendingVolumes(volumes);
    Audio::CAudioSource& noise = *m_engine.m_noise;

    // With the flag set, 0.25 is a level at which the noise is silent, and a silent loop must not
    // be started.
    m_engine.SetNoiseLevel(0.25f, true);
    EXPECT_EQ(noise.m_volume, 0.0f);
    EXPECT_FALSE(noise.IsPlaying());

    m_engine.SetNoiseLevel(0.9f, false);
    // The last two factors are master and category 1, 0.8 × 0.5 = 0.4; with the fixed 0.5 the
    // volume is 0.2.
    EXPECT_FLOAT_EQ(noise.m_volume, 0.5f * 0.8f * 0.5f);
    EXPECT_TRUE(noise.IsPlaying());

    m_engine.SetNoiseLevel(1.0f, true);
    // 0.75 is the level 1.0 less the silent 0.25. Divided by 3 it gives 0.25, so the volume is a
    // quarter of the 0.2 above, 0.05.
    EXPECT_FLOAT_EQ(noise.m_volume, 0.75f / 3.0f * 0.5f * 0.8f * 0.5f);
    EXPECT_TRUE(noise.IsPlaying());

    VoiceOf(&noise).TakeCalls();
    m_engine.SetNoiseLevel(0.25f, true);
    EXPECT_EQ(noise.m_volume, 0.0f);
    EXPECT_FALSE(noise.IsPlaying());
    // Falling back to silence has to stop the voice and also drop its queued buffers, not just
    // turn the volume down.
    EXPECT_EQ(VoiceOf(&noise).TakeCalls(), (Calls{"stop", "flush"}));
}

// Starts the noise loop and one sound in each of two pools, then expects a single Reset to silence
// them all.
TEST_F(VoskAudioTest, ResetStopsTheNoiseAndEveryPooledSound)
{
    m_engine.SetNoiseLevel(1.0f, false);
    m_engine.m_blocksPool.PlayPickup({1.0f, 0.0f, 0.0f, 1.0f});
    m_engine.m_liquidPool.PlayFlow({1.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(m_engine.m_noise->IsPlaying());
    m_engine.Reset();
    EXPECT_FALSE(m_engine.m_noise->IsPlaying());
    EXPECT_FALSE(m_engine.m_blocksPool.m_pickups[0].m_source->IsPlaying());
    EXPECT_FALSE(m_engine.m_liquidPool.m_flows[0].m_source->IsPlaying());
    EXPECT_EQ(m_engine.m_blocksPool.m_pickups[0].m_source->m_playing, 0);
}

TEST(VoskAudio, InitBeforeAnyListenerMakesNoVoices)
{
    TestAudio::CRecordingAudio audio;
    // CRecordingAudio has already made a listener, so the factory's pointer is cleared to bring
    // back the state before any exists.
    CPlatformFactory::Get().m_audioListener = nullptr;
    Audio::CVoskAudio& engine = Audio::CVoskAudio::Get();
    engine.Init();
    EXPECT_TRUE(audio.m_device->m_voices.empty());
    EXPECT_TRUE(audio.m_device->m_chainCalls.empty());
    // With no sources made, these calls have nothing to play; the test passes by getting through
    // them and Release without a crash.
    engine.SetNoiseLevel(1.0f, false);
    engine.UpdateWorld();
    engine.Release();
}

}  // namespace
