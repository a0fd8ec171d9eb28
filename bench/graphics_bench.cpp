// Start-up cost and drawing speed of the renderer on whatever Vulkan device there is (lavapipe on our machines):
// compiling every engine shader instance the game has so far, and drawing a small instanced mesh.
// Run from a built tree: the package and textures are read from ../Resources beside the bench folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/service_locator.h"
#include "core/linear_arena.h"
#include "graphics/mesh_data.h"
#include "graphics/shader_deferred_quad.h"
#include "graphics/shader_screen_quad.h"
#include "graphics/shader_ui_sprite.h"
#include "graphics/shader_ui_text.h"
#include "graphics/vk_constant_buffer.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_mesh_renderer.h"
#include "graphics/vk_uniform_ring.h"
#include "resources/resource_pack.h"

namespace {

using Defines = std::vector<std::pair<std::string, std::string>>;

std::string ResourcesFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return (exe.parent_path().parent_path() / "Resources").string();
}

// One headless backend and the package for the whole program.
Graphics::CVkGraphics* Backend()
{
    static Graphics::CVkGraphics* s_backend = [] {
        CLinearArena::Get().Create(256u << 20);
        auto* pBackend = new Graphics::CVkGraphics();
        pBackend->CreateDevice();
        pBackend->CreateOffscreenSwapChain(64, 64);
        App::CServiceLocator::Get().m_graphics = pBackend;
        Resources::CResourcePack::Get().LoadIndex((ResourcesFolder() + "/Packages/pack.vxp").c_str());
        return pBackend;
    }();
    return s_backend;
}

bool Ready(benchmark::State& state)
{
    if (!Backend()->HasDevice() || Resources::CResourcePack::Get().m_index[4].empty()) {
        state.SkipWithError("no Vulkan device or no baked package");
        return false;
    }
    return true;
}

// Every engine shader instance variant the game registers so far.
std::vector<std::unique_ptr<Graphics::CShaderInstance>> AllInstances()
{
    std::vector<std::unique_ptr<Graphics::CShaderInstance>> instances;
    auto add = [&](std::unique_ptr<Graphics::CShaderInstance> instance, const Defines& defines) {
        instance->SetDefines(defines);
        instances.push_back(std::move(instance));
    };
    auto deferred = std::make_unique<Graphics::CShaderDeferredQuad>();
    deferred->m_textureCount = 1;
    add(std::move(deferred), {});
    add(std::make_unique<Graphics::CShaderScreenQuad>(), {{"COLORED", ""}});
    add(std::make_unique<Graphics::CShaderScreenQuad>(), {{"TEXTURED", ""}});
    for (const Defines& defines : {Defines{}, Defines{{"INSTANCED", ""}}, Defines{{"TEXTURED", ""}},
                                   Defines{{"INSTANCED", ""}, {"TEXTURED", ""}}}) {
        add(std::make_unique<Graphics::CShaderUISprite>(), defines);
    }
    add(std::make_unique<Graphics::CShaderUIText>(), {});
    add(std::make_unique<Graphics::CShaderUIText>(), {{"TEXT3D", ""}});
    return instances;
}

void BM_CompileAllShaderInstances(benchmark::State& state)
{
    if (!Ready(state)) {
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        auto instances = AllInstances();
        for (auto& instance : instances) {
            instance->Create();
        }
        state.PauseTiming();
        count = instances.size();
        for (auto& instance : instances) {
            instance->Release();
        }
        state.ResumeTiming();
    }
    state.counters["instances"] = static_cast<double>(count);
}
BENCHMARK(BM_CompileAllShaderInstances)->Unit(benchmark::kMillisecond)->Iterations(3);

// 64 instanced sprites per draw, drawn state.range(0) times per frame into a 64 × 64 back buffer.
void BM_InstancedDraws(benchmark::State& state)
{
    if (!Ready(state)) {
        return;
    }
    Graphics::CVkGraphics& backend = *Backend();
    Graphics::CShaderUISprite shader;
    shader.SetDefines({{"INSTANCED", ""}});
    // The screen scale of a 64 × 64 back buffer and 10 pixels per unit.
    float frame[64] = {2.0f / 64.0f, 2.0f / 64.0f, 10.0f};
    Graphics::CVkConstantBuffer frameBuffer;
    frameBuffer.m_static = 1;
    frameBuffer.m_size = sizeof(frame);
    frameBuffer.m_data = frame;
    Graphics::CMeshData mesh;
    mesh.m_vertexCount = 6;
    mesh.m_vertexStride = 8;
    mesh.m_instanceStride = 40;
    mesh.m_instanceCapacity = 64;
    mesh.m_instanceCount = 64;
    mesh.Init();
    const float corners[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
    std::memcpy(mesh.m_vertices, corners, sizeof(corners));
    for (uint32_t i = 0; i < 64; ++i) {
        const float x = static_cast<float>(i % 8) * 8.0f;
        const float y = static_cast<float>(i / 8) * 8.0f;
        // A 6-pixel sprite whose corner is pixel (x, y): units of 10 pixels from the centre, y up.
        const float record[10] = {0.6f, 0, 0, -0.6f, x - 32, 32 - y, 1, 0.5f, 0.25f, 1};
        std::memcpy(mesh.m_instances + i * 40, record, sizeof(record));
    }
    Graphics::CVkMeshRenderer renderer;
    renderer.m_meshData = &mesh;
    backend.CreateResources([&] {
        shader.Create();
        frameBuffer.Create();
        renderer.Init();
    });
    frameBuffer.CreateViews();
    renderer.Load();

    const auto drawsPerFrame = static_cast<int>(state.range(0));
    for (auto _ : state) {
        backend.RenderFrame(
            [&] {
                for (int i = 0; i < drawsPerFrame; ++i) {
                    shader.Bind();
                    uint32_t parameter = 0;
                    frameBuffer.Bind(&parameter);
                    renderer.Draw(false);
                    renderer.m_firstInstance = 0;
                }
            },
            0, nullptr);
    }
    backend.WaitForGpu();
    state.SetItemsProcessed(state.iterations() * drawsPerFrame);
    renderer.Release();
    frameBuffer.Release();
    shader.Release();
    Graphics::CVkUniformRing::Get().Release();
}
// A fixed, modest number of frames: lavapipe's queue thread has been seen to crash after several hundred
// back-to-back off-screen frames, with or without anything drawn in them.
BENCHMARK(BM_InstancedDraws)->Arg(100)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
