// The audio device on FAudio, with SDL's dummy driver (or its disk driver, which writes what the engine plays to a
// file). Each test opens its own engine and lets it close again, so the driver can change between tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_effect.h"
#include "audio/audio_listener.h"
#include "audio/audio_source.h"
#include "audio/baked_sounds.h"
#include "audio/platform_factory.h"
#include "audio/vosk_audio.h"
#include "core/debug_log.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// Sets an environment variable for the object's life.
class CScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the string
    // literals used here do.
    CScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // m_had tells a variable that was set to an empty string from one that was not set at all.
        if (const char* pOld = std::getenv(name)) {
            m_old = pOld;
            m_had = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv()
    {
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Waits for a condition that the audio thread brings about; false after a generous bound.
template <typename Fn>
bool Eventually(Fn&& condition)
{
    // The steady clock keeps the bound right if the system time is changed. The condition is
    // tested before the first sleep, so one that already holds costs no wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A listener of its own on the real device, made the active one.
class CFAudioListener {
public:
    CFAudioListener()
    {
        // The sounds must be in the resource pack before a test looks one up. SDL picks its driver
        // when the device opens, so a test that wants another driver sets the environment before
        // it creates this object.
        TestAudio::EnsureBakedSounds();
        m_listener = CPlatformFactory::Get().CreateAudioListener(nullptr, &m_ear);
        m_listener->Init();
        m_listener->Update();
    }
    ~CFAudioListener()
    {
        m_listener->Release();
        // The factory would otherwise go on handing out a listener that has been released.
        CPlatformFactory::Get().m_audioListener = nullptr;
    }

    CGameObject m_ear;
    Audio::CAudioListener* m_listener = nullptr;
};

TEST(FAudioDevice, OneEngineServesEveryListenerAndClosesWithTheLast)
{
    // A weak pointer watches the device without keeping it open. It is filled while the listeners
    // live and looked at after the scope has destroyed all three.
    std::weak_ptr<Audio::CAudioDevice> device;
    {
        CFAudioListener first;
        CFAudioListener second;
        CFAudioListener third;
        ASSERT_NE(first.m_listener->Device(), nullptr);
        EXPECT_EQ(second.m_listener->Device(), first.m_listener->Device());
        EXPECT_EQ(third.m_listener->Device(), first.m_listener->Device());
        EXPECT_EQ(first.m_listener->Device()->MasterChannels(), 2u);
        device = first.m_listener->m_device;
    }
    EXPECT_TRUE(device.expired());
}

TEST(FAudioDevice, PanningLeansToTheSideTheSourceIsOn)
{
    CFAudioListener ear;
    Audio::CAudioListener& listener = *ear.m_listener;
    ASSERT_NE(listener.Device(), nullptr);
    Audio::AudioEmitter3D emitter;
    emitter.m_cone = {6.2831853f, 6.2831853f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    emitter.m_front = {0.0f, 0.0f, 1.0f};
    emitter.m_top = {0.0f, 1.0f, 0.0f};
    emitter.m_curveDistanceScaler = 16.0f;
    emitter.m_volumeCurve = Audio::DistanceCurve(Audio::CurveLinear);
    for (float side : {4.0f, -4.0f}) {
        emitter.m_position = {side, 0.0f, 0.0f};
        // Both levels start at the same impossible value, so a call that writes nothing fails the
        // comparison below.
        float matrix[2] = {-1.0f, -1.0f};
        listener.Device()->CalculateMatrix(listener.m_listener3D, emitter, 2, matrix);
        // Index 0 is the left speaker and 1 the right; positive x lies to the listener's right.
        const float nearSide = side > 0.0f ? matrix[1] : matrix[0];
        const float farSide = side > 0.0f ? matrix[0] : matrix[1];
        EXPECT_GT(nearSide, farSide) << side;
        // At 4 of 16 units the linear curve leaves 1 - 4/16 = 0.75, the most that the nearer
        // speaker may get; the small addition covers rounding.
        EXPECT_LE(nearSide, 1.0f - 4.0f / 16.0f + 1e-5f) << side;  // attenuated by the curve
    }
}

// An effect that counts what it processes and reads its parameter block on the mixing thread.
class CCountingEffect : public Audio::CAudioEffect {
public:
    using Audio::CAudioEffect::CAudioEffect;
    // Runs on the mixing thread. The samples go through a local CAudioFXError that has been given
    // this effect's channel count; the lock is taken only afterwards, for the two results the test
    // thread reads.
    void Process(float* pOutput, const float* pInput, uint32_t frameCount) override
    {
        Audio::CAudioFXError passThrough(nullptr);
        passThrough.m_outputChannels = m_outputChannels;
        passThrough.Process(pOutput, pInput, frameCount);
        std::scoped_lock lock(m_mutex);
        m_frames += frameCount;
        // The parameter pointer can be null, and m_seen then keeps its last value.
        if (m_processParameters != nullptr) {
            m_seen = *reinterpret_cast<const float*>(m_processParameters);
        }
    }
    // Gives out the address of the live field, so a test sets m_parameter first and then calls
    // SetEffectParameters.
    const void* GetParameters() override { return &m_parameter; }
    uint8_t* GetParameterBlocks() override { return m_blocks; }
    uint32_t GetParameterSize() const override { return sizeof(float); }

    float m_parameter = 0.0f;
    std::mutex m_mutex;
    uint64_t m_frames = 0;
    float m_seen = 0.0f;

private:
    // Room for three parameter blocks in a row. The bytes are aligned for float because parameters
    // are read through a float pointer.
    alignas(float) uint8_t m_blocks[3 * sizeof(float)] = {};
};

TEST(FAudioDevice, GameEffectsRunInTheMasteringChainWithTheirParameters)
{
    CFAudioListener ear;
    Audio::CAudioListener& listener = *ear.m_listener;
    ASSERT_NE(listener.Device(), nullptr);
    Audio::CAudioFXError passThrough(nullptr);
    CCountingEffect counting(nullptr);
    // The reverb goes in first, and the two effects then get 1 and 2 from AddEffect. The chain is
    // applied once it is complete, before any parameters are sent.
    listener.AddReverb(false);
    EXPECT_EQ(listener.AddEffect(passThrough, true), 1u);
    EXPECT_EQ(listener.AddEffect(counting, true), 2u);
    listener.ApplyEffectChain();
    listener.SetReverbParameters(Audio::UnderwaterReverbPreset(), false);
    listener.EnableReverb();
    counting.m_parameter = 0.75f;
    listener.SetEffectParameters(counting);
    // The voice keeps its own references: the listener's may go.
    listener.ClearEffects();

    CGameObject owner;
    Audio::CAudioSource source(&owner);
    source.m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(HashName("ambience_noise_pink"));
    // A looping source keeps the mixer supplied with sound for as long as the wait below lasts.
    source.m_looping = 1;
    source.Init();
    source.Play();
    EXPECT_TRUE(Eventually([&] {
        // The lock is taken anew at each poll and released before the sleep, so the mixing thread
        // is not held up between looks.
        std::scoped_lock lock(counting.m_mutex);
        return counting.m_frames > 4800 && counting.m_seen == 0.75f;
    }));
    source.Release();
}

TEST(FAudioDevice, WithoutAWorkingDeviceTheGameRunsSilentlyAndSaysSo)
{
    CScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    std::vector<std::u16string> lines;
    // The sink refers to the local vector, so it is removed again before the vector goes. The
    // inner scope lets it also catch lines logged while the listener is torn down.
    SetDebugLogSink([&lines](const std::u16string& line) { lines.push_back(line); });
    {
        CFAudioListener ear;
        EXPECT_EQ(ear.m_listener->Device(), nullptr);
        Audio::CVoskAudio& engine = Audio::CVoskAudio::Get();
        engine.m_listener = ear.m_listener;
        engine.Init();
        // From here to UpdateHearing the calls cover a menu sound, the noise, a pool and the
        // updates; with no device each has to return without effect.
        engine.m_menuSelect->Play();
        engine.SetNoiseLevel(1.0f, false);
        engine.m_blocksPool.PlayPickup({1.0f, 0.0f, 0.0f, 1.0f});
        engine.UpdateWorld();
        engine.UpdateHearing(true);
        EXPECT_FALSE(engine.m_menuSelect->IsPlaying());
        engine.Release();
        // The engine is one object shared through Get(), so the pointer to this test's listener
        // and the reverb flag are cleared by hand for the next test.
        engine.m_listener = nullptr;
        engine.m_reverbOn = 0;
    }
    SetDebugLogSink({});
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"Audio: no audio device, the game runs without sound"),
              lines.end());
}

// Reads the float samples the disk driver has written so far.
std::vector<float> Captured(const std::filesystem::path& file)
{
    const std::vector<uint8_t> bytes = TestFiles::ReadBytes(file);
    // The division drops a sample that the driver has only partly written, and the copy takes
    // whole samples only.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Waits until the source has played out and the driver has written well past that point.
void PlayOut(const Audio::CAudioSource& source, const std::filesystem::path& file)
{
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(Eventually([&] { return !source.IsPlaying(); }));
    const auto written = std::filesystem::file_size(file);
    // A source can finish before its last samples reach the file. The margin of 32768 bytes is
    // 8192 floats, or 4096 stereo frames.
    ASSERT_TRUE(Eventually([&] { return std::filesystem::file_size(file) > written + 32768; }));
}

TEST(AudioCapture, APlayedSoundIsHeardAndMutingSilencesIt)
{
    TestSupport::CTempFolder folder;
    const std::filesystem::path file = folder.Path() / "capture.raw";
    // The variables are set before the listener opens the device. Destruction runs the other way:
    // the listener goes first, then the variables are restored, and the folder is removed last.
    CScopedEnv driver("SDL_AUDIODRIVER", "disk");
    CScopedEnv output("SDL_DISKAUDIOFILE", file.string());
    CFAudioListener ear;
    ASSERT_NE(ear.m_listener->Device(), nullptr);
    Audio::CVoskAudio& engine = Audio::CVoskAudio::Get();
    engine.m_listener = ear.m_listener;
    engine.Init();

    App::AudioSettings muted;
    muted.m_mute = 1;
    TestAudio::SetPendingVolumes(muted);
    // The pending volumes take effect in UpdateMenu, so it has to run before the sound is played.
    engine.UpdateMenu();
    engine.m_menuSelect->Play();
    PlayOut(*engine.m_menuSelect, file);
    const std::vector<float> silent = Captured(file);
    // On an empty capture the check for all zeros would pass without having looked at anything.
    ASSERT_FALSE(silent.empty());
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));

    TestAudio::SetPendingVolumes({});
    engine.UpdateMenu();
    engine.m_menuSelect->Play();
    PlayOut(*engine.m_menuSelect, file);
    const std::vector<float> heard = Captured(file);
    float peak = 0.0f;
    // The driver keeps appending to one file, so the search starts where the muted capture ended.
    for (size_t i = silent.size(); i < heard.size(); ++i) {
        peak = std::max(peak, std::fabs(heard[i]));
    }
    EXPECT_GT(peak, 0.01f);

    // The engine lets go of its sources while the listener is still alive; the listener closes at
    // the end of the test.
    engine.Release();
    engine.m_listener = nullptr;
}

}  // namespace

// Read only by sanitizer builds: FAudio's own block for each effect's last parameters (see faudio.supp). FAudio
// allocates through SDL, whose frames the fast unwinder cannot walk, so the slow one finds FAudio's frame.
extern "C" const char* __lsan_default_options()
{
    // Adjacent literals are joined by the compiler, so the folder macro must expand to a string
    // literal.
    return "suppressions=" ORRIVANE_AUDIO_TEST_DIR "/faudio.supp";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
