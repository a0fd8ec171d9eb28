// Cost of the game's sound: decoding the baked sounds, and the mixing of 32 playing 3-D sources with the underwater
// reverb switched on, as a share of one core. Mixing runs on FAudio's own thread, so it is measured as the process's
// CPU time over wall time while the sources play in real time through SDL's dummy driver, with the game's per-frame
// source updates on this thread.
// Run from a built tree: the package is read from ../Resources beside the bench folder.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_listener.h"
#include "audio/audio_resource_hooks.h"
#include "audio/audio_source.h"
#include "audio/ogg_decoder.h"
#include "audio/platform_factory.h"
#include "audio/sound_keys.h"
#include "core/aligned_heap.h"
#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/linear_arena.h"
#include "graphics/resource_manifest.h"
#include "resources/resource_pack.h"

namespace {

Resources::CResourcePack& Pack()
{
    static const bool ready = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CLinearArena::Get().Create(256u << 20);
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::string package = (exe.parent_path().parent_path() / "Resources/Packages/pack.vxp").string();
        Resources::CResourcePack::Get().LoadIndex(package.c_str());
        Resources::CResourcePack& pack = Resources::CResourcePack::Get();
        Audio::InstallResourceHooks(pack);
        for (const App::ManifestSound& sound : App::ManifestSounds()) {
            const std::string path = "../Resources/Audio/" + std::string(sound.file);
            pack.m_hooks.m_newAudioBuffer(path.c_str(), HashName(sound.name), sound.streamed);
        }
        return true;
    }();
    (void)ready;
    return Resources::CResourcePack::Get();
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every distinct baked file, decoded whole.
void BM_DecodeBakedSounds(benchmark::State& state)
{
    std::set<std::string> files;
    for (const App::ManifestSound& sound : App::ManifestSounds()) {
        files.insert("../Resources/Audio/" + std::string(sound.file));
    }
    Resources::CResourcePack& pack = Pack();
    uint8_t scratch[4096];
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            Audio::COggDecoder decoder;
            if (!decoder.Open(pack, file)) {
                state.SkipWithError("a baked sound did not open");
                return;
            }
            for (long got = 0; (got = decoder.Read(scratch, sizeof(scratch))) != 0;) {
                bytes += got > 0 ? got : 0;
            }
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
    // Seconds of mono 44.1 kHz audio decoded per second of decoding.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(bytes) / (44100.0 * 2.0),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBakedSounds)->Unit(benchmark::kMillisecond);

// The given number of looping 3-D sources around a listener with the reverb on, for one second of wall time.
void BM_MixPlayingSources(benchmark::State& state)
{
    Pack();
    CGameObject ear;
    Audio::CAudioListener* pListener = CPlatformFactory::Get().CreateAudioListener(nullptr, &ear);
    pListener->Init();
    if (pListener->Device() == nullptr) {
        state.SkipWithError("no audio device");
        return;
    }
    pListener->AddReverb(true);
    pListener->ApplyEffectChain();
    pListener->SetReverbParameters(Audio::UnderwaterReverbPreset(), false);
    pListener->ClearEffects();
    pListener->Update();

    const auto count = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<CGameObject>> owners;
    std::vector<Audio::CAudioSource*> sources;
    for (size_t i = 0; i < count; ++i) {
        owners.push_back(std::make_unique<CGameObject>());
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        owners.back()->m_transform.m_worldPosition = {6.0f * std::cos(angle), 0.0f, 6.0f * std::sin(angle), 1.0f};
        Audio::CAudioSource& source = *CPlatformFactory::Get().CreateAudioSource(owners.back().get(), false);
        source.m_looping = 1;
        source.m_positional = 1;
        source.m_panBlend = 0.25f;
        source.m_distanceScaler = 16.0f;
        source.m_curveKind = Audio::CurveLinear;
        source.m_buffer = Pack().FindAudioBuffer(Audio::kSoundWaterStream[i % 3]);
        source.Init();
        source.Play();
        sources.push_back(&source);
    }
    App::CFrameContext::Get().m_frameClock.m_delta = 1.0f / 60.0f;

    double busy = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuStart = ProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            pListener->Update();
            for (Audio::CAudioSource* pSource : sources) {
                pSource->Update();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        busy += ProcessSeconds() - cpuStart;
        wall += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["core_share"] = busy / wall;

    for (Audio::CAudioSource* pSource : sources) {
        DeleteAligned(pSource);
    }
    pListener->Release();
    CPlatformFactory::Get().m_audioListener = nullptr;
}
BENCHMARK(BM_MixPlayingSources)->Arg(0)->Arg(32)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
