// Start-up cost and drawing speed of the renderer on whatever Vulkan device there is (lavapipe on our machines):
// building every shader instance the game registers (on one thread and on all of them), the harness scene's whole
// frame through both chains at 1280 × 720, each effect of the game chain on its own, the bloom alone at each of its
// settings (with its CPU time, steadier on a busy machine), and instanced sprite draws.
// Frame figures are medians and 95th percentiles over 300 frames (counters median_ms and p95_ms).
// Run from a built tree: the package and textures are read from ../Resources beside the bench folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gameinfo/settings_blocks.h"
#include "graphics/post_inputs.h"
#include "graphics/resource_walks.h"
#include "graphics/shader_instance.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "resources/resource_pack.h"
#include "support/gpu_world.h"
#include "support/harness_scene.h"

namespace {

using Clock = std::chrono::steady_clock;
using TestSupport::CGpuWorld;

constexpr uint32_t kFrameWidth = 1280;
constexpr uint32_t kFrameHeight = 720;
constexpr int kFrames = 300;

CGpuWorld* World(benchmark::State& state)
{
    CGpuWorld& world = CGpuWorld::Get();
    if (!world.Ready()) {
        state.SkipWithError("no Vulkan device or no baked package");
        return nullptr;
    }
    world.MakeCurrent();
    return &world;
}

// Median and 95th percentile of the iteration times, as counters.
void ReportPercentiles(benchmark::State& state, std::vector<double> milliseconds)
{
    if (milliseconds.empty()) {
        return;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double LoadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double load = 0.0;
    loadavg >> load;
    return load;
}

// Every registered instance built again from its description and defines, on state.range(0) threads (0: all).
void BM_BuildAllShaderInstances(benchmark::State& state)
{
    if (World(state) == nullptr) {
        return;
    }
    std::vector<Graphics::CShaderInstance*> shaders;
    Resources::CResourcePack::Get().m_shaders.ForEach([&](Graphics::CShaderInstance* pShader) {
        shaders.push_back(pShader);
    });
    std::vector<std::vector<std::pair<std::string, std::string>>> defines;
    for (Graphics::CShaderInstance* pShader : shaders) {
        auto& list = defines.emplace_back();
        for (const Graphics::ShaderMacro* pDefine = pShader->Defines(); pDefine != nullptr && pDefine->name != nullptr;
             ++pDefine) {
            list.emplace_back(pDefine->name, pDefine->value);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < shaders.size(); ++i) {
            shaders[i]->Release();
            shaders[i]->SetDefines(defines[i]);
        }
        state.ResumeTiming();
        Graphics::BuildShaderInstances(shaders, static_cast<unsigned>(state.range(0)));
    }
    state.counters["instances"] = static_cast<double>(shaders.size());
    state.counters["first_build_s"] = CGpuWorld::Get().m_buildSeconds;
}
BENCHMARK(BM_BuildAllShaderInstances)->Arg(1)->Arg(0)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The harness scene's whole frame: the cubes into the G-buffer, both chains, the back buffer.
void BM_HarnessFrame(benchmark::State& state)
{
    CGpuWorld* pWorld = World(state);
    if (pWorld == nullptr) {
        return;
    }
    pWorld->Resize(kFrameWidth, kFrameHeight);
    std::vector<double> times;
    {
        TestSupport::CHarnessScene scene(*pWorld);
        for (int warm = 0; warm < 3; ++warm) {
            scene.RenderFrame();
        }
        for (auto _ : state) {
            const auto start = Clock::now();
            scene.RenderFrame();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            times.push_back(seconds * 1000.0);
        }
    }
    ReportPercentiles(state, times);
}
BENCHMARK(BM_HarnessFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// One effect of the game chain recorded alone in a frame of its own, over the harness scene's G-buffer and the
// outputs the chain left from a full frame; an empty frame (state.range(0) = the effect count) is the baseline.
void BM_GameChainEffect(benchmark::State& state)
{
    CGpuWorld* pWorld = World(state);
    if (pWorld == nullptr) {
        return;
    }
    pWorld->Resize(kFrameWidth, kFrameHeight);
    std::vector<Graphics::CPostEffect*>& effects = pWorld->m_post.m_quad.m_effects;
    const auto index = static_cast<size_t>(state.range(0));
    std::vector<double> times;
    {
        TestSupport::CHarnessScene scene(*pWorld);
        for (int warm = 0; warm < 3; ++warm) {
            scene.RenderFrame();
        }
        // What each effect saw as previous in the full frame: the last one before it that produced an image.
        Graphics::CPostEffect* pPrevious = nullptr;
        for (size_t i = 0; i < index && i < effects.size(); ++i) {
            if (effects[i] == &pWorld->m_post.m_lighting || effects[i] == &pWorld->m_post.m_final ||
                effects[i] == &pWorld->m_post.m_toneMap || effects[i] == &pWorld->m_post.m_antiAliasing) {
                pPrevious = effects[i];
            }
        }
        for (auto _ : state) {
            const auto start = Clock::now();
            pWorld->RenderFrame([&] {
                // The per-frame queue of the effect that draws from one, as the scene would have filled it.
                if (index == 0) {
                    pWorld->m_post.m_blockBreak.AddMark({-1.5f, 1.5f, -0.5f, 1.0f, 1.0f, 1.0f, 0.7f});
                } else if (index == 1) {
                    pWorld->m_post.m_sourceSignal.AddSource(Math::VectorInt3{0, 0, 0}, scene.m_camera, 0x2FEu, 4.0f);
                }
                if (index < effects.size()) {
                    effects[index]->Render(pPrevious,
                                           static_cast<Graphics::CRenderTexture*>(pWorld->m_post.m_quad.m_renderTexture));
                }
            });
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            times.push_back(seconds * 1000.0);
        }
    }
    ReportPercentiles(state, times);
}
// 0 block break, 1 source signal, 2 lighting, 3 SSAO, 4 edge detect, 5 bloom, 6 final, 7 tone map, 8 AA; 9 empty.
BENCHMARK(BM_GameChainEffect)->DenseRange(0, 9)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bloom alone at each of its settings (state.range(0), 1 to 4) in a frame of its own, over the lit picture of
// the harness scene's full frame; an empty frame's median is given beside it (counter empty_ms).
void BM_Bloom(benchmark::State& state)
{
    CGpuWorld* pWorld = World(state);
    if (pWorld == nullptr) {
        return;
    }
    pWorld->Resize(kFrameWidth, kFrameHeight);
    App::VideoSettings video;
    video.m_bloom = static_cast<uint8_t>(state.range(0));
    Graphics::SetVideoSettingsSource(&video);
    pWorld->Backend().WaitForGpu();
    pWorld->m_post.ApplySettings();
    std::vector<double> times;
    std::vector<double> empty;
    std::vector<double> cpu;
    {
        TestSupport::CHarnessScene scene(*pWorld);
        for (int warm = 0; warm < 3; ++warm) {
            scene.RenderFrame();
        }
        Graphics::CPostBloom& bloom = pWorld->m_post.m_bloom;
        for (auto _ : state) {
            auto start = Clock::now();
            double cpuStart = ProcessCpuMilliseconds();
            pWorld->RenderFrame([&] {
                bloom.Prepare();
                bloom.Render(&pWorld->m_post.m_lighting, nullptr);
            });
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double bloomCpu = ProcessCpuMilliseconds() - cpuStart;
            state.SetIterationTime(seconds);
            times.push_back(seconds * 1000.0);
            start = Clock::now();
            cpuStart = ProcessCpuMilliseconds();
            pWorld->RenderFrame([] {});
            empty.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1000.0);
            cpu.push_back(bloomCpu - (ProcessCpuMilliseconds() - cpuStart));
        }
    }
    ReportPercentiles(state, times);
    state.counters["empty_ms"] = Median(empty);
    // The CPU time of all the process's threads (the software rasteriser's above all) less an empty frame's: steadier
    // than the wall time on a busy machine.
    state.counters["cpu_ms"] = Median(cpu);
    state.counters["load_average"] = LoadAverage();
    Graphics::SetVideoSettingsSource(nullptr);
    pWorld->Backend().WaitForGpu();
    pWorld->m_post.ApplySettings();
}
BENCHMARK(BM_Bloom)->DenseRange(1, 4)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// 64 instanced sprites per draw through the registered instanced sprite material, drawn state.range(0) times per
// frame.
void BM_InstancedDraws(benchmark::State& state)
{
    CGpuWorld* pWorld = World(state);
    if (pWorld == nullptr) {
        return;
    }
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    TestSupport::CHostMesh sprites;
    sprites.Make(Graphics::kTopologyTriangles, corners, 4, 8, indices, 6, 2, 40, 64);
    sprites.renderer.m_material = CGpuWorld::Material("ui_sprite_instanced");
    const auto drawsPerFrame = static_cast<int>(state.range(0));
    for (auto _ : state) {
        pWorld->RenderFrame([&] {
            sprites.mesh.m_instanceCount = 0;
            for (uint32_t i = 0; i < 64; ++i) {
                // A 6-pixel sprite on an 8-pixel grid from the centre.
                const float record[10] = {0.6f, 0, 0, 0.6f, static_cast<float>(i % 8) * 8.0f - 32.0f,
                                          static_cast<float>(i / 8) * 8.0f - 32.0f, 1, 0.5f, 0.25f, 1};
                std::memcpy(sprites.renderer.AddInstance(), record, sizeof(record));
            }
            for (int i = 0; i < drawsPerFrame; ++i) {
                sprites.renderer.Draw(false);
                sprites.renderer.m_firstInstance = 0;
            }
            sprites.renderer.m_currentInstanceBuffer ^= 1;
        });
    }
    state.SetItemsProcessed(state.iterations() * drawsPerFrame);
}
// A fixed, modest number of frames: lavapipe's queue thread has been seen to crash after several hundred
// back-to-back off-screen frames, with or without anything drawn in them.
BENCHMARK(BM_InstancedDraws)->Arg(100)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
