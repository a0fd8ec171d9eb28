/*
 * Pushes the pending settings into the graphics backend, frame clock, window, world and post
 * effects. A missing backend or window is passed over, and the settings that do not need it still
 * apply.
 */
#include "game/apply_settings.h"

#include <span>

#include "core/frame_context.h"
#include "game/game_info.h"
#include "graphics/graphics_api.h"
#include "platform/panel.h"
#include "platform/platform.h"
#include "platform/service_locator.h"

namespace App {

namespace {

// Settings store a position in these lists, so reordering or inserting entries would change what a
// stored choice means.
constexpr ClientSize kList16x9[] = {{1280, 720}, {1360, 765}, {1360, 768}, {1366, 768}, {1600, 900}, {1920, 1080}};
constexpr ClientSize kList16x10[] = {{720, 480}, {1280, 768}, {1280, 800}, {1440, 900}, {1600, 1024}, {1680, 1050}};
constexpr ClientSize kList4x3[] = {{640, 480},  {720, 576},  {800, 600},  {1024, 768},
                                   {1152, 864}, {1280, 960}, {1280, 1024}};
constexpr ClientSize kFallbackSize = {1280, 720};

}  // namespace

ClientSize ChosenResolution(const GeneralSettings& general)
{
    const std::span<const ClientSize> lists[] = {kList16x9, kList16x10, kList4x3};
    if (general.m_resolutionList >= std::size(lists)) {
        return kFallbackSize;
    }
    const std::span<const ClientSize> list = lists[general.m_resolutionList];
    // Each list has its own stored index. In list 0 an index of 5 gives 1920 x 1080, while 6 is
    // past the end and gives the fallback.
    const uint8_t index = general.m_resolution[general.m_resolutionList];
    // The setters store what a page hands them; a stored index never reaches past its list.
    return index < list.size() ? list[index] : kFallbackSize;
}

void ApplyDisplaySettings(const CGameSettings& settings)
{
    const GeneralSettings& general = settings.m_general.m_pending;
    if (Graphics::CGraphicsAPI* pGraphics = CServiceLocator::Get().m_graphics) {
        pGraphics->m_syncInterval = general.m_verticalSync;
    }
    // With vertical sync on the cap is 0, which leaves the pacing to the sync.
    CFrameContext::Get().m_frameClock.m_targetRate = general.m_verticalSync != 0 ? 0.0f : general.m_frameRateCap;

    CPlatform* pPlatform = CServiceLocator::Get().m_platform;
    CPanel* pPanel = pPlatform != nullptr ? pPlatform->GetPanel(0) : nullptr;
    if (pPanel == nullptr) {
        return;
    }
    pPanel->m_resizable = general.m_resizable;
    pPanel->ApplyStyle();
    if (general.m_resizable != 0) {
        // The stored display mode and resolution are not used for a resizable window.
        pPanel->SetDisplayMode(kDisplayWindowed, general.m_monitor);
        return;
    }
    const ClientSize size = ChosenResolution(general);
    // Any other stored mode leaves the window's mode and size as they are.
    if (general.m_displayMode == kDisplayWindowed || general.m_displayMode == kDisplayBorderless) {
        pPanel->SetDisplayModeAndSize(general.m_displayMode, size.width, size.height, general.m_monitor);
    }
}

void ApplyViewSettings(CGameSettings& settings)
{
    CGameInfo& info = CGameInfo::Get();
    // The hook is empty when no world has set it, and calling an empty std::function throws. Its
    // answer goes into m_viewDistance, not the pending copy: a request for 12 capped to 8 stores
    // 8, and the player's 12 stays.
    if (info.m_applyViewDistance) {
        settings.m_viewDistance = info.m_applyViewDistance(settings.m_video.m_pending.m_viewDistance);
    }
    if (Graphics::CGraphicsAPI* pGraphics = CServiceLocator::Get().m_graphics) {
        // Submitted GPU work has to finish before the post effects change under it.
        pGraphics->WaitForGpu();
    }
    info.m_post.ApplySettings();
    info.m_chaos.ApplySettings();
}

}  // namespace App
