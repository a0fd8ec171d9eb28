// The game's frame on the fixed scene of the frame's picture test (see tests/support/fixed_scene.h): the wall time of
// one whole frame, drawn and waited for, at the default settings (argument -1) and at each quality preset, with the
// CPU time of all the process's threads per frame, the software rasteriser's included. The scene and the picture
// stay the same from run to run, so two builds can be set side by side; the load average says how busy the machine
// was. Beside it, the post-effect chains alone over the G-buffer of the scene's last frame, the selected item's icon
// turning, drawn through its own chain every frame, and the frame's 3-D pass alone, into the G-buffer. With
// ORRIVANE_PASS_LOG=file set, the pass-timing read-out appends its table to the file every 100 frames.
//
// Run by hand (bench/bench_frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "blocks/item_id.h"
#include "core/frame_context.h"
#include "graphics/game_post.h"
#include "graphics/pass_timing.h"
#include "graphics/vk_graphics.h"
#include "hud/hud_inv_item.h"
#include "resources/resource_pack.h"
#include "support/fixed_scene.h"
#include "support/gpu_world.h"
#include "util/page_memory.h"

namespace {

std::unique_ptr<TestSupport::CFixedScene>& Scene()
{
    static std::unique_ptr<TestSupport::CFixedScene> s_scene;
    return s_scene;
}

double LoadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double load = 0.0;
    loadavg >> load;
    return load;
}

// The scene at the benchmark's quality preset, drawn twice so that the effects have remade their targets, with the
// pass timings started afresh; false (the benchmark skipped) without a scene.
bool PrepareScene(benchmark::State& state)
{
    TestSupport::CFixedScene& scene = *Scene();
    if (!scene.Ready()) {
        state.SkipWithError("no Vulkan device, no baked package, or the ground never finished meshing");
        return false;
    }
    scene.ApplyQuality(static_cast<int>(state.range(0)));
    scene.DrawFrame();
    scene.DrawFrame();
    TestSupport::CGpuWorld::Get().Backend().RestartPassTiming();
    return true;
}

// The defaults (argument -1) and every preset, each for five seconds of whole frames.
void EveryPreset(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgName("preset")
        ->Arg(TestSupport::CFixedScene::kDefaultSettings)
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Arg(3)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(5.0)
        ->Unit(benchmark::kMillisecond);
}

void BM_FixedSceneFrame(benchmark::State& state)
{
    if (!PrepareScene(state)) {
        return;
    }
    for (auto _ : state) {
        Scene()->DrawFrame();
    }
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_FixedSceneFrame)->Apply(EveryPreset);

// The game chain and the screen chain alone, over the G-buffer the scene's last frame left: the full-screen passes,
// whose work follows the settings and the window's size rather than the world.
void BM_FixedScenePostEffects(benchmark::State& state)
{
    if (!PrepareScene(state)) {
        return;
    }
    TestSupport::CGpuWorld& gpu = TestSupport::CGpuWorld::Get();
    for (auto _ : state) {
        Resources::CResourcePack::Get().Tick(false);
        gpu.RenderFrame([&] { App::FinishGameFrame(gpu.m_post, gpu.m_chaos, {}); });
    }
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_FixedScenePostEffects)->Apply(EveryPreset);

// The selected item's icon turning, as the head-up display draws it every frame while the slot holds an item: its
// model, its chain of post effects and its picture, in a frame of its own (an empty frame's median is given
// beside it, counter empty_ms).
void BM_ItemIconTurning(benchmark::State& state)
{
    if (!Scene()->Ready()) {
        state.SkipWithError("no Vulkan device, no baked package, or the ground never finished meshing");
        return;
    }
    TestSupport::CGpuWorld& gpu = TestSupport::CGpuWorld::Get();
    Actors::CHUDInvItem icon;
    gpu.RenderFrame([&] { icon.Init(); });
    icon.Load();
    icon.SetSlot(Actors::ItemSlot{1, Actors::Beacon});
    App::CFrameContext::Get().m_frameClock.m_delta = 0.05f;
    std::vector<double> empty;
    for (auto _ : state) {
        icon.Update();
        auto start = std::chrono::steady_clock::now();
        gpu.RenderFrame([&] { icon.RenderIcon(); });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        gpu.RenderFrame([] {});
        empty.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3);
    }
    App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
    gpu.Backend().WaitForGpu();
    icon.Release();
    std::sort(empty.begin(), empty.end());
    state.counters["empty_ms"] = empty.empty() ? 0.0 : empty[empty.size() / 2];
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_ItemIconTurning)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The 3-D pass alone: the chunks, the sky and what else the scene draws into the G-buffer, at the defaults.
void BM_FixedSceneGBuffer(benchmark::State& state)
{
    if (!PrepareScene(state)) {
        return;
    }
    for (auto _ : state) {
        Scene()->DrawGBuffer();
    }
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_FixedSceneGBuffer)
    ->ArgName("preset")
    ->Arg(TestSupport::CFixedScene::kDefaultSettings)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(5.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The heap as the game runs it.
    Util::ServeLargeBlocksFromPages();
    benchmark::Initialize(&argc, argv);
    if (const char* path = std::getenv("ORRIVANE_PASS_LOG")) {
        Graphics::SetPassLogPath(path);
    }
    Scene() = std::make_unique<TestSupport::CFixedScene>();
    benchmark::RunSpecifiedBenchmarks();
    Scene().reset();
    benchmark::Shutdown();
    return 0;
}
