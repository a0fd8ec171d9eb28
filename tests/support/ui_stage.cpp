/*
 * Builds an off-screen graphics backend with an input device, draws pages into it and hands the
 * pixels back to the test. Build must succeed before either draw is called, since both use the
 * backend, target and screen chain it creates. Each draw records a frame, waits for the GPU and
 * copies the picture out, and the pixel helpers then read that copy. The service locator and the
 * input controls point at the stage's own objects until Shutdown clears them.
 */
#include "support/ui_stage.h"

#include <unistd.h>

#include "core/linear_arena.h"
#include "graphics/game_post.h"
#include "graphics/resource_manifest.h"
#include "graphics/resource_walks.h"
#include "graphics/vk_graphics.h"
#include "graphics/vk_render_texture.h"
#include "graphics/vk_resource_hooks.h"
#include "graphics/vk_uniform_ring.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"
#include "support/gpu_readback.h"
#include "support/gpu_world.h"
#include "ui/ui_resources.h"

namespace TestSupport {

bool CUiStage::Build(const std::function<void()>& init, const std::function<void()>& postInit)
{
    const std::string bin = std::string(ORRIVANE_RESOURCES_DIR) + "/../bin";
    // The change holds for the whole process: relative paths resolve from this folder afterwards,
    // and Shutdown does not change back.
    if (chdir(bin.c_str()) != 0) {
        return false;
    }
    CLinearArena::Get().Create(256u << 20);
    m_backend = new Graphics::CVkGraphics();
    m_backend->CreateDevice();
    m_backend->CreateOffscreenSwapChain(kWidth, kHeight);
    App::CServiceLocator& services = App::CServiceLocator::Get();
    services.m_graphics = m_backend;
    m_device = new App::CInputSdl();
    m_device->Init();
    services.m_input = m_device;
    CInputControls::Get().m_device = m_device;
    CInputControls::Get().BuildTable();
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    // A false return here leaves the backend and the input device allocated and m_ready unset;
    // Shutdown still deletes both, but skips the caller's release.
    if (!m_backend->HasDevice() || !pack.LoadIndex()) {
        return false;
    }
    HoldSoftwareDriverLoaded();
    Graphics::InstallResourceHooks(pack);
    m_backend->CreateResources([&] {
        App::LoadResourceManifest();
        UI::CUIResources::Get().Load();
        init();
        m_target = Graphics::CVkRenderTexture::Allocate();
        m_target->m_width = kWidth;
        m_target->m_height = kHeight;
        m_target->m_colourFormats[0] = Graphics::kFormatR8G8B8A8Unorm;
        m_target->m_depth = 1;
        m_target->m_depthFormat = Graphics::kFormatD24UnormS8Uint;
        m_target->Create();
        m_screenChain = new App::CGameChaos();
        m_screenChain->Init();
        // Runs after the caller's init, so whatever init registers is there when the registered
        // resources are created.
        Graphics::CreateRegisteredResources(pack);
    });
    UI::CUIResources::Get().BindTextures();
    Graphics::CreateRegisteredViews(pack);
    m_target->CreateViews();
    m_screenChain->Load();
    postInit();
    // Set last, so Ready stays false after any early return.
    m_ready = true;
    return true;
}

void CUiStage::Shutdown(const std::function<void()>& release)
{
    // Copes with a stage that was only partly built: without a device there is nothing on the GPU
    // to release, and the target and the chain may still be null.
    if (m_backend != nullptr && m_backend->HasDevice()) {
        m_backend->WaitForGpu();
        if (m_ready) {
            release();
        }
        UI::CUIResources::Get().Release();
        Graphics::ReleaseRegisteredResources(Resources::CResourcePack::Get());
        if (m_target != nullptr) {
            m_target->Release();
        }
        if (m_screenChain != nullptr) {
            m_screenChain->Release();
        }
        Graphics::CVkUniformRing::Get().Release();
        m_backend->Shutdown();
    }
    // These hold plain pointers to the stage's objects, so they are cleared before the deletes
    // below.
    App::CServiceLocator& services = App::CServiceLocator::Get();
    services.m_graphics = nullptr;
    services.m_input = nullptr;
    CInputControls::Get().m_device = nullptr;
    delete m_screenChain;
    delete m_device;
    delete m_backend;
    m_screenChain = nullptr;
    m_device = nullptr;
    m_backend = nullptr;
    m_ready = false;
}

std::vector<uint8_t> CUiStage::Draw(const std::function<void()>& render)
{
    m_backend->RenderFrame(
        [&] {
            m_target->BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil, 0,
                                  nullptr);
            render();
            UI::CUIResources::Get().RenderBatches();
            m_target->EndRender();
        },
        0, nullptr);
    // The frame must have finished on the GPU before its image is read.
    m_backend->WaitForGpu();
    return ReadImage(*m_backend, *m_target->ColourTexture(0), kWidth, kHeight, 4);
}

std::vector<uint8_t> CUiStage::DrawThroughGrain(const std::function<void()>& render,
                                                const std::array<float, 3>& grain)
{
    m_backend->RenderFrame(
        [&] {
            Graphics::CDeferredQuad& screen = m_screenChain->m_quad;
            screen.BeginRender(Graphics::kClearColour | Graphics::kClearDepth | Graphics::kClearStencil);
            render();
            UI::CUIResources::Get().RenderBatches();
            screen.EndRender();
            // The strengths are written before the post effects and the final draw run, so they
            // apply to this same frame.
            std::copy(grain.begin(), grain.end(), m_screenChain->m_grain.m_grain);
            screen.RenderPostEffects();
            m_screenChain->Render();
        },
        0, nullptr);
    m_backend->WaitForGpu();
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    // A failed or wrongly sized read-back becomes an empty picture, which PixelAt reads as black
    // everywhere.
    if (!m_backend->ReadBackBuffer(rgba, width, height) || width != kWidth || height != kHeight) {
        rgba.clear();
    }
    return rgba;
}

// The range test is negated as a whole so that a NaN coordinate, which fails every comparison,
// also gives black instead of reaching the cast.
Rgb PixelAt(const std::vector<uint8_t>& rgba, float x, float y)
{
    // A point off the picture (something drawn out of view) reads as the black background.
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(CUiStage::kWidth) &&
          y < static_cast<float>(CUiStage::kHeight)) ||
        rgba.size() < size_t{CUiStage::kWidth} * CUiStage::kHeight * 4) {
        return {0, 0, 0};
    }
    // Fractions are cut off and a pixel takes four bytes: (21.5, 360) gives (360 * 1280 + 21) * 4
    // = 1843284.
    const size_t at = (static_cast<size_t>(y) * CUiStage::kWidth + static_cast<size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

bool AnyLit(const std::vector<uint8_t>& rgba, float x, float y, float width, float height)
{
    // Samples one point per pixel step from the top-left corner; the far edges are excluded, so an
    // empty rectangle is never lit.
    for (float py = y; py < y + height; py += 1.0f) {
        for (float px = x; px < x + width; px += 1.0f) {
            const Rgb pixel = PixelAt(rgba, px, py);
            // The three channels are summed: (50, 50, 50) makes 150 and does not count, (51, 50,
            // 50) does.
            if (pixel.r + pixel.g + pixel.b > 150) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace TestSupport
