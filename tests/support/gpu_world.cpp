/*
 * Keeps one off-screen Vulkan backend alive for the whole process, renders frames on it and copies
 * finished images to the CPU. The first Get() enters the game's folder, makes the device and loads
 * the pack index. Build then creates resources inside the backend's creation callback, and makes
 * their views and loads the effects after it. RenderFrame waits for the GPU before returning, so a
 * read that follows sees completed work. Shutdown takes things down with the device last, because
 * what it releases was made on that device.
 */
#include "support/gpu_world.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/frame_context.h"
#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "graphics/debug_overlay.h"
#include "graphics/deferred_quad.h"
#include "graphics/material.h"
#include "graphics/resource_manifest.h"
#include "graphics/resource_walks.h"
#include "graphics/texture.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_resource_hooks.h"
#include "graphics/vk_texture.h"
#include "graphics/vk_uniform_ring.h"
#include "platform/panel.h"
#include "platform/service_locator.h"
#include "resources/font_file.h"
#include "resources/resource_pack.h"
#include "support/gpu_readback.h"

namespace TestSupport {

// Converts one for one and in order, so indices written for the input stay valid for the result.
// The light value shrinks to one flag: 1 and 0xFFFFFFFF pack alike, and only 0 leaves the sky
// light off. The glow flag is set on every vertex.
std::vector<Graphics::ChunkVertex> Packed(const ChunkVertex* pVertices, size_t count)
{
    std::vector<Graphics::ChunkVertex> packed;
    for (size_t i = 0; i < count; ++i) {
        const ChunkVertex& v = pVertices[i];
        const auto flags = static_cast<uint16_t>((v.light != 0 ? Graphics::kChunkSkyLight : 0) | Graphics::kChunkGlows);
        packed.push_back(Graphics::MakeChunkVertex(v.position, v.normal, v.uv, v.palette, flags));
    }
    return packed;
}

namespace {

constexpr const char* kFontPath = "../Resources/Fonts/Iceland/Iceland-Regular.ufa";

}  // namespace

// The clear colour is a field of the target, so it has to be copied in before each BeginRender.
// The last spot's colour stays there afterwards, which is why the background is written again on
// every call. Spots are cleared in list order, one pass each, so a later one covers an earlier one
// where they overlap.
bool CTestPicture::Render(Graphics::CPostEffect* /*pPrevious*/, Graphics::CRenderTexture* /*pSource*/)
{
    Graphics::CVkRenderTexture& target = *TargetOf(0);
    std::copy(std::begin(m_background), std::end(m_background), target.m_clearColour);
    target.BeginRender(Graphics::kClearColour, 0, nullptr);
    target.EndRender();
    for (const Spot& spot : m_spots) {
        std::copy(std::begin(spot.colour), std::end(spot.colour), target.m_clearColour);
        target.BeginRender(Graphics::kClearColour, 1, &spot.rect);
        target.EndRender();
    }
    return true;
}

// The sizes and strides are set before mesh.Init(), and the vertex and index memory is written
// only after it. A null source skips its copy and leaves that memory for the caller to fill. Both
// sources are copied, so they may go away once this returns.
void CHostMesh::Make(uint32_t topology, const void* pVertices, uint32_t vertexCount, uint32_t vertexStride,
                     const void* pIndices, uint32_t indexCount, uint32_t indexSize, uint32_t instanceStride,
                     uint32_t instanceCapacity)
{
    mesh.m_topology = topology;
    mesh.m_vertexCount = vertexCount;
    mesh.m_vertexStride = vertexStride;
    mesh.m_indexCount = indexCount;
    mesh.m_indexSize = indexSize;
    mesh.m_instanceStride = instanceStride;
    mesh.m_instanceCapacity = instanceCapacity;
    mesh.Init();
    if (pVertices != nullptr) {
        // Widening to size_t first keeps the byte count from wrapping at 32 bits for a large mesh.
        std::memcpy(mesh.m_vertices, pVertices, size_t{vertexCount} * vertexStride);
    }
    if (pIndices != nullptr) {
        std::memcpy(mesh.m_indices, pIndices, size_t{indexCount} * indexSize);
    }
    // The renderer keeps a pointer to the sibling member, so the struct must stay where it is; its
    // deleted copy operations ensure that.
    renderer.m_meshData = &mesh;
    renderer.m_dynamicVertices = 1;
    renderer.m_dynamicIndices = 1;
    renderer.m_dynamicInstances = instanceCapacity > 0 ? 1 : 0;
    renderer.Init();
}

// Services first built inside the constructor finish before s_world does. Static objects are
// destroyed in reverse order of completion, so the world goes first and can still use them while
// shutting down.
CGpuWorld& CGpuWorld::Get()
{
    static CGpuWorld s_world;
    return s_world;
}

CGpuWorld::CGpuWorld()
{
    // The game's working folder, so every "../Resources/..." path of the manifest resolves: this build's, or the one
    // ORRIVANE_GAME_BIN names, for a benchmark run beside another build's (see tools/side_by_side.py).
    const char* pOtherBin = std::getenv("ORRIVANE_GAME_BIN");
    // An empty variable counts as unset, so the build's own folder is used then.
    const std::string bin = pOtherBin != nullptr && pOtherBin[0] != '\0' ? std::string(pOtherBin)
                                                                          : std::string(ORRIVANE_RESOURCES_DIR) + "/../bin";
    // Leaves m_backend null and m_ready false, so a caller has to check Ready() before it uses
    // Backend().
    if (chdir(bin.c_str()) != 0) {
        return;
    }
    // The arena is shared by the process; one that already has its block is kept as it is.
    if (CLinearArena::Get().m_block == nullptr) {
        CLinearArena::Get().Create(256u << 20);
    }
    m_backend = new Graphics::CVkGraphics();
    m_backend->CreateDevice();
    m_backend->CreateOffscreenSwapChain(kWidth, kHeight);
    MakeCurrent();
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    // The index is not tried without a device. If either fails, Build never runs and the members
    // it fills stay null.
    if (!m_backend->HasDevice() || !pack.LoadIndex()) {
        return;
    }
    Graphics::InstallResourceHooks(pack);
    Build();
    m_ready = true;
}

CGpuWorld::~CGpuWorld()
{
    // The device goes before the services built during construction (the registries, the arena) do, with
    // everything made on it released first.
    Shutdown();
}

// A null backend means there is nothing to take down, so a second call returns at once.
void CGpuWorld::Shutdown()
{
    if (m_backend == nullptr) {
        return;
    }
    MakeCurrent();
    // Vulkan forbids destroying objects that submitted work still uses, so the GPU has to be idle
    // before the first Release.
    m_backend->WaitForGpu();
    m_chaos.Release();
    m_post.Release();
    m_floatPicture.Release();
    m_bytePicture.Release();
    m_particles.Release();
    m_spareTargets.Release();
    App::CDebug::Get().Release();
    Graphics::ReleaseRegisteredResources(Resources::CResourcePack::Get());
    m_canvas->Release();
    m_gbuffer->Release();
    for (Graphics::CVkRenderTexture* pSwatch : m_swatches) {
        pSwatch->Release();
    }
    Graphics::CVkUniformRing::Get().Release();
    m_backend->Shutdown();
    // The locator is emptied before the delete, so no lookup can find a dangling backend.
    App::CServiceLocator::Get().m_graphics = nullptr;
    delete m_backend;
    m_backend = nullptr;
}

// Works in a fixed order: creation inside the callback, then the texture bindings and views, then
// each effect's Load, and the settings last. A new target needs its Create inside the callback and
// its CreateViews after it, and also a Release in Shutdown.
void CGpuWorld::Build()
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    m_backend->CreateResources([this, &pack] {
        App::CDebug::Get().Init();
        App::LoadResourceManifest();
        Graphics::RegisterInterfaceResources(m_interface);
        // The default font's atlas, as the toolkit's font loader makes it.
        UI::FontFileContents font;
        if (UI::ReadUfaFile(kFontPath, font, nullptr)) {
            // The texture holds only a pointer to its pixels and the font is a local, so the
            // pixels move into a member that outlives this block. That vector must not be resized
            // afterwards, or m_pixels would dangle.
            m_atlasPixels = std::move(font.atlas);
            m_fontAtlas = pack.CreateTexture(HashName(std::string_view(kFontPath)));
            m_fontAtlas->m_pixels = m_atlasPixels.data();
            m_fontAtlas->m_width = font.header.atlasWidth;
            m_fontAtlas->m_height = font.header.atlasHeight;
            m_fontAtlas->m_layers = 1;
            m_fontAtlas->m_resourceFormat = Graphics::kFormatR8Unorm;
            m_fontAtlas->m_viewFormat = Graphics::kFormatR8Unorm;
            m_fontAtlas->m_pixelStride = 1;
        }
        m_canvas = Graphics::CVkRenderTexture::Allocate();
        m_canvas->m_width = kCanvasSide;
        m_canvas->m_height = kCanvasSide;
        m_canvas->m_colourFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
        m_canvas->m_depth = 1;
        m_canvas->m_depthFormat = Graphics::kFormatD24UnormS8Uint;
        m_canvas->Create();
        for (uint32_t i = 0; i < 2; ++i) {
            m_swatches[i] = Graphics::CVkRenderTexture::Allocate();
            m_swatches[i]->m_width = 4;
            m_swatches[i]->m_height = 4;
            m_swatches[i]->m_colourFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
            // The first swatch gets red 1 and blue 0, the second red 0 and blue 1.
            m_swatches[i]->m_clearColour[0] = i == 0 ? 1.0f : 0.0f;
            m_swatches[i]->m_clearColour[2] = i == 1 ? 1.0f : 0.0f;
            m_swatches[i]->Create();
        }
        m_gbuffer = Graphics::CVkRenderTexture::Allocate();
        m_gbuffer->m_width = kCanvasSide;
        m_gbuffer->m_height = kCanvasSide;
        m_gbuffer->m_depth = 1;
        m_gbuffer->m_depthReadable = 1;
        m_gbuffer->m_depthFormat = Graphics::kFormatD32Float;
        m_gbuffer->m_clearColour[0] = m_gbuffer->m_clearColour[1] = m_gbuffer->m_clearColour[2] = 1.0f;
        m_gbuffer->m_clearColour[3] = 0.0f;
        Graphics::SetGBufferNormalTargets(*m_gbuffer);
        m_gbuffer->Create();
        m_post.Init();
        m_chaos.Init();
        // The format has to be in place before the Init loop below; the float picture keeps the
        // format its constructor gave it.
        m_bytePicture.m_passes[0].format = Graphics::kFormatR8G8B8A8Unorm;
        for (Graphics::CPostEffect* pEffect : std::initializer_list<Graphics::CPostEffect*>{
                 &m_floatPicture, &m_bytePicture, &m_particles, &m_spareTargets}) {
            pEffect->Init();
        }
        // Only the registered resources are timed; the targets and effects made above are not part
        // of m_buildSeconds. The steady clock keeps a change of system time out of the figure.
        const auto start = std::chrono::steady_clock::now();
        Graphics::CreateRegisteredResources(pack);
        m_buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // One atlas fills all three places. It is still null here if the font file could not be read.
    Graphics::CTexture* const atlases[3] = {m_fontAtlas, m_fontAtlas, m_fontAtlas};
    Graphics::BindInterfaceTextures(m_interface, atlases);
    Graphics::CreateRegisteredViews(pack);
    m_canvas->CreateViews();
    m_gbuffer->CreateViews();
    for (Graphics::CVkRenderTexture* pSwatch : m_swatches) {
        pSwatch->CreateViews();
    }
    m_post.Load();
    m_chaos.Load();
    m_floatPicture.Load();
    m_bytePicture.Load();
    m_particles.Load();
    m_spareTargets.Load();
    App::CDebug::Get().Load();
    // As the game information's Load applies the view settings, after the GPU went idle.
    m_backend->WaitForGpu();
    m_post.ApplySettings();
    m_chaos.ApplySettings();
}

// An empty draw3D is allowed and skipped, since calling an empty std::function throws. Debug
// shapes are drawn after it in the same callback, so they are there even without a scene. The
// overlay is handed on unchecked.
void CGpuWorld::RenderGameFrame(const std::function<void()>& draw3D, const std::function<void()>& drawOverlay)
{
    // The registry's per-frame walk, as the frame loop runs it after the scene's update.
    Resources::CResourcePack::Get().Tick(false);
    RenderFrame([&] {
        const auto draw = [&] {
            if (draw3D) {
                draw3D();
            }
            App::CDebug::Get().Render();
        };
        App::RenderGameFrame(m_post, m_chaos, draw, drawOverlay);
    });
}

// Anything partly read is dropped on failure, so an empty result is the sign of it and the sizes
// should not be used then.
std::vector<uint8_t> CGpuWorld::ReadBackBuffer(uint32_t& width, uint32_t& height)
{
    std::vector<uint8_t> rgba;
    if (!m_backend->ReadBackBuffer(rgba, width, height)) {
        rgba.clear();
    }
    return rgba;
}

// The panel is a local that carries nothing but its rectangle, for example 0, 0, 320, 200, and it
// is gone on return. The backend is resized before the effects, which are fitted to its back
// buffer.
void CGpuWorld::Resize(uint32_t width, uint32_t height)
{
    // The window panel as the backend reads its size.
    class CSizedPanel final : public App::CPanel {
    public:
        void Create() override {}
        void Destroy() override {}
        bool HasFocus() override { return false; }
    } panel;
    panel.m_clientRect = App::MonitorRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    m_backend->Resize(&panel);
    Graphics::ResizeRegisteredResources(Resources::CResourcePack::Get(), &panel);
    m_post.OnResize(&panel);
    m_chaos.OnResize(&panel);
    m_floatPicture.OnResize(&panel);
    m_bytePicture.OnResize(&panel);
    m_particles.OnResize(&panel);
    m_spareTargets.OnResize(&panel);
    m_backend->SubmitAndWait();
}

void CGpuWorld::MakeCurrent()
{
    App::CServiceLocator::Get().m_graphics = m_backend;
}

void CGpuWorld::UseCamera(CCameraData* pCamera)
{
    App::CFrameContext::Get().m_camera = pCamera;
    // The cast picks out the world materials; others are passed over.
    Resources::CResourcePack::Get().m_materials.ForEach([](Graphics::CMaterial* pMaterial) {
        if (auto* pWorldMaterial = dynamic_cast<Graphics::CWorldMaterial*>(pMaterial)) {
            pWorldMaterial->m_camera = nullptr;
        }
    });
}

Graphics::CMaterial* CGpuWorld::Material(std::string_view name)
{
    return Resources::CResourcePack::Get().FindMaterial(HashName(name));
}

Graphics::CTexture* CGpuWorld::Texture(std::string_view name)
{
    return Resources::CResourcePack::Get().FindTexture(HashName(name));
}

// The swatches are cleared inside the recorded frame and before the draw, so the draw can already
// sample them. The draw is called unchecked and must not be empty.
void CGpuWorld::RenderFrame(const std::function<void()>& draw)
{
    m_backend->RenderFrame(
        [&] {
            for (Graphics::CVkRenderTexture* pSwatch : m_swatches) {
                pSwatch->BeginRender(Graphics::kClearColour, 0, nullptr);
                pSwatch->EndRender();
            }
            draw();
        },
        0, nullptr);
    m_backend->WaitForGpu();
}

// A null texture and one of another class both fail the cast and give an empty result, the same as
// a failed read.
std::vector<uint8_t> CGpuWorld::ReadColour(const Graphics::CTexture* pTexture, uint32_t width, uint32_t height,
                                           uint32_t bytesPerPixel)
{
    const auto* pVk = dynamic_cast<const Graphics::CVkTexture*>(pTexture);
    return pVk == nullptr ? std::vector<uint8_t>{} : ReadImage(*m_backend, *pVk, width, height, bytesPerPixel);
}

std::vector<float> CGpuWorld::ReadFloats(const Graphics::CTexture* pTexture, uint32_t width, uint32_t height,
                                         uint32_t channels)
{
    const auto* pVk = dynamic_cast<const Graphics::CVkTexture*>(pTexture);
    return pVk == nullptr ? std::vector<float>{} : ReadFloatImage(*m_backend, *pVk, width, height, channels);
}

// Targets 2 and 3 each hold two 16-bit halves a pixel, x and y in one, z and w in the other. A 32
// × 32 buffer gives 4096 bytes from each and 4096 floats in all. If one read fails the sizes
// differ and the result is empty; if both fail it is empty as well.
std::vector<float> CGpuWorld::ReadNormals(const Graphics::CRenderTexture& gbuffer, uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> xy = ReadColour(gbuffer.Target(2), width, height, 4);
    const std::vector<uint8_t> zw = ReadColour(gbuffer.Target(3), width, height, 4);
    if (xy.size() != zw.size()) {
        return {};
    }
    std::vector<float> normals(xy.size());
    for (size_t pixel = 0; pixel < xy.size() / 4; ++pixel) {
        for (size_t half = 0; half < 2; ++half) {
            uint16_t word = 0;
            // The halves are copied out because a byte vector may not be read through a uint16_t
            // pointer. For pixel 0 and half 1, bytes 2 and 3 give y at index 1 from xy and w at
            // index 3 from zw.
            std::memcpy(&word, &xy[pixel * 4 + half * 2], sizeof(word));
            normals[pixel * 4 + half] = HalfToFloat(word);
            std::memcpy(&word, &zw[pixel * 4 + half * 2], sizeof(word));
            normals[pixel * 4 + 2 + half] = HalfToFloat(word);
        }
    }
    return normals;
}

void HoldSoftwareDriverLoaded()
{
    // RTLD_NOLOAD never loads the library; it only adds a reference if it is already in the
    // process. The static is set on the first call alone, so a call made before the driver is
    // loaded stores null and later calls do not try again.
    static void* const pDriver = dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NOLOAD);
    (void)pDriver;
}

}  // namespace TestSupport
