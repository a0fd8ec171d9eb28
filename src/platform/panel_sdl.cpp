/*
 * Runs a panel on an SDL window. Create parses an optional menu description and opens the window;
 * after that, SetDisplayModeAndSize and HandleWindowEvent keep m_clientRect and m_sizeState in
 * step with it. New sizes are compared with m_clientRect, and a change reaches the receiver at
 * once or, during a drag, through SettleDeferredResize, which has to run once after each round of
 * window events. Destroy ends both the menus and the window.
 */
#include "platform/panel_sdl.h"

#include <SDL.h>

#include <fstream>
#include <iterator>

#include "platform/fatal_error_box.h"
#include "platform/icon_file.h"
#include "platform/platform.h"
#include "core/debug_log.h"
#include "core/utf.h"

namespace App {

namespace {

// One flag for the whole program: a drag resize in progress whose notification waits until the size settles.
bool g_deferredResize = false;

constexpr std::streamsize kMaxMenuDescriptionSize = 1 << 20;

}  // namespace

CPanelSdl::~CPanelSdl()
{
    Destroy();
}

// Needs m_menuDescriptionPath to be set, which Create checks. False means the file could not be
// opened; a parse error does not show in the result.
bool CPanelSdl::ReadMenuDescription()
{
    std::ifstream stream(Util::WideToUtf8(*m_menuDescriptionPath), std::ios::binary);
    if (!stream) {
        return false;
    }
    std::string text;
    text.reserve(4096);
    char c = 0;
    // A file over 1,048,576 bytes is cut at that size, and the part read is parsed.
    while (stream.get(c) && static_cast<std::streamsize>(text.size()) < kMaxMenuDescriptionSize) {
        text.push_back(c);
    }
    // A description broken part-way keeps what was parsed; its menus are made only when the parse stopped between
    // items at the top level. SDL shows no native menu bar: the menus stay a model that nothing draws.
    m_menuBar.ParseAll(text);
    m_menuRoot = m_menuBar.Root();
    // ParseAll's result would not do here: after an error at depth 0 it is false, yet the parser
    // is idle and the items made so far get their menus. An error inside "{" leaves the depth
    // above 0 and builds none.
    if (m_menuBar.IsIdleAtTop()) {
        m_menuBar.Build(m_menuRoot);
    }
    return true;
}

void CPanelSdl::Create()
{
    if (m_menuDescriptionPath.has_value()) {
        ReadMenuDescription();
    }

    // Without a known monitor the window's own size stands in, which puts it at 0, 0.
    MonitorRect monitor0{0, 0, m_width, m_height};
    if (m_owner != nullptr && m_owner->m_monitorCount > 0) {
        monitor0 = m_owner->m_monitors[0];
    }
    // Centred on monitor 0's size; SDL places the client area, so the adjusted size is the client size.
    m_windowedX = (monitor0.width >> 1) - (m_width >> 1);
    // A 1280x720 window on a 1920x1080 monitor lands at 320, 180.
    m_windowedY = (monitor0.height >> 1) - (m_height >> 1);

    const std::string title = Util::WideToUtf8(m_title);
    Uint32 flags = SDL_WINDOW_SHOWN | (m_resizable != 0 ? SDL_WINDOW_RESIZABLE : 0);
    // A Vulkan-capable window when the video driver has one; otherwise a plain window, which the graphics backend
    // answers by drawing off-screen.
    m_window = SDL_CreateWindow(title.c_str(), m_windowedX, m_windowedY, m_width, m_height, flags | SDL_WINDOW_VULKAN);
    if (m_window == nullptr) {
        m_window = SDL_CreateWindow(title.c_str(), m_windowedX, m_windowedY, m_width, m_height, flags);
    }
    if (m_window == nullptr) {
        // The calls below use m_window unchecked and rely on this one not returning.
        ShowFatalError();
    }
    SDL_SetWindowMinimumSize(m_window, m_minWidth, m_minHeight);
    ApplyIcon();

    // With the requested size stored now, a first size event reporting that same size does not
    // count as a change.
    m_clientRect = MonitorRect{m_windowedX, m_windowedY, m_width, m_height};
    SDL_SetWindowData(m_window, "panel", this);
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    // Called directly, so the size receiver is not told while the window is being created.
    UpdateMonitorRect();
}

void CPanelSdl::ApplyIcon()
{
    if (m_owner == nullptr || !m_owner->m_iconPath.has_value()) {
        return;
    }
    IconImage icon;
    if (!ReadIconFile(*m_owner->m_iconPath, icon)) {
        return;
    }
    // The surface borrows the pixels of icon.rgba, so icon must outlive it. A row takes width * 4
    // bytes, 128 for a 32-pixel icon.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), static_cast<int>(icon.width),
                                                              static_cast<int>(icon.height), 32,
                                                              static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(m_window, surface);
        SDL_FreeSurface(surface);
    }
}

void CPanelSdl::Destroy()
{
    m_menuBar.FreeItems();
    m_menuRoot = nullptr;
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

bool CPanelSdl::HasFocus()
{
    // SDL reports null when none of its windows has the focus, so without the first test a panel
    // with no window would match.
    return m_window != nullptr && SDL_GetKeyboardFocus() == m_window;
}

void CPanelSdl::ApplyStyle()
{
    if (m_window != nullptr && m_displayMode == kDisplayWindowed) {
        SDL_SetWindowBordered(m_window, SDL_TRUE);
        SDL_SetWindowResizable(m_window, m_resizable != 0 ? SDL_TRUE : SDL_FALSE);
    }
}

void CPanelSdl::UpdateMonitorRect()
{
    if (m_window == nullptr) {
        return;
    }
    const int display = SDL_GetWindowDisplayIndex(m_window);
    SDL_Rect bounds;
    // If SDL cannot tell the display or its bounds, the previous rectangle stays.
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
        m_monitorRect = MonitorRect{bounds.x, bounds.y, bounds.w, bounds.h};
    }
}

void CPanelSdl::SetDisplayModeAndSize(int32_t mode, int32_t width, int32_t height, uint8_t monitor)
{
    if (m_window == nullptr) {
        return;
    }
    const int32_t oldMode = m_displayMode;
    m_width = width;
    m_height = height;
    int outerWidth = 0;
    int outerHeight = 0;
    SDL_GetWindowSize(m_window, &outerWidth, &outerHeight);
    int currentX = 0;
    int currentY = 0;
    SDL_GetWindowPosition(m_window, &currentX, &currentY);

    if (mode != kDisplayWindowed) {
        SDL_SetWindowBordered(m_window, SDL_FALSE);
        SDL_SetWindowResizable(m_window, SDL_FALSE);
        if (mode == kDisplayBorderless && m_owner != nullptr && monitor < m_owner->m_monitorCount) {
            m_clientRect = m_owner->m_monitors[monitor];
        } else if (mode == kDisplayExclusive) {
            m_clientRect.width = width;
            m_clientRect.height = height;
        }
    } else {
        SDL_SetWindowBordered(m_window, SDL_TRUE);
        SDL_SetWindowResizable(m_window, m_resizable != 0 ? SDL_TRUE : SDL_FALSE);
        const bool fromOtherMode = oldMode != kDisplayWindowed;
        // Coming back from another mode restores the last windowed position; a plain resize keeps
        // the window where it is now.
        m_clientRect = MonitorRect{fromOtherMode ? m_windowedX : currentX, fromOtherMode ? m_windowedY : currentY,
                                   width, height};
    }
    // Compares the window's size before the change with its target. From 1280x720 to borderless
    // 1920x1080 they differ, so the size event will notify; from borderless 1920x1080 to a window
    // of that size they match, so the call at the end must.
    const bool sizeChanged = outerWidth != m_clientRect.width || outerHeight != m_clientRect.height;

    if (mode == kDisplayExclusive) {
        if (m_displayMode == kDisplayExclusive) {
            return;
        }
        // The window itself is not moved: the graphics backend switches to full screen on the notification.
        m_displayMode = kDisplayExclusive;
        NotifySizeChanged();
        return;
    }
    if (sizeChanged) {
        // m_clientRect already holds the new size, so the coming event would look like no change;
        // this state makes it notify regardless.
        m_sizeState = kSizeModeChangePending;
    }
    m_displayMode = mode;
    if (oldMode == kDisplayExclusive) {
        // Full screen ends first so that the position and size below apply to an ordinary window.
        SDL_SetWindowFullscreen(m_window, 0);
    }
    SDL_SetWindowPosition(m_window, m_clientRect.x, m_clientRect.y);
    SDL_SetWindowSize(m_window, m_clientRect.width, m_clientRect.height);
    SDL_ShowWindow(m_window);
    if (mode == oldMode || sizeChanged) {
        return;  // the window's own size event carries the change
    }
    NotifySizeChanged();
}

void CPanelSdl::StoreSizeAndNotify(int32_t width, int32_t height)
{
    // Stored first, so the receiver can read the new size from the panel.
    m_clientRect.width = width;
    m_clientRect.height = height;
    NotifySizeChanged();
}

void CPanelSdl::HandleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (m_owner != nullptr) {
            m_owner->Quit(0);
        }
        break;
    case SDL_WINDOWEVENT_MOVED:
        UpdateMonitorRect();
        m_clientRect.x = event.data1;
        m_clientRect.y = event.data2;
        // Moves in other modes are not remembered, since these two fields serve the way back to
        // windowed mode.
        if (m_displayMode == kDisplayWindowed) {
            m_windowedX = event.data1;
            m_windowedY = event.data2;
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const int32_t width = event.data1;
        const int32_t height = event.data2;
        const bool differs = width != m_clientRect.width || height != m_clientRect.height;
        // While minimised none of these branches applies; the restored event picks up a changed
        // size.
        if (m_sizeState == kSizeModeChangePending) {
            m_sizeState = kSizeNormal;
            StoreSizeAndNotify(width, height);
        } else if (m_sizeState == kSizeMaximised) {
            if (differs) {
                StoreSizeAndNotify(width, height);
            }
        } else if (m_sizeState == kSizeNormal && differs) {
            // A drag in progress: remember the size, pass it on once it has settled.
            m_clientRect.width = width;
            m_clientRect.height = height;
            g_deferredResize = true;
            m_sizedThisPump = true;
        }
        break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED: {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        // If a size event came first in the normal state, it has already stored this size and
        // deferred its notification, so none is sent here.
        if (m_sizeState != kSizeMaximised && (width != m_clientRect.width || height != m_clientRect.height)) {
            m_sizeState = kSizeMaximised;
            StoreSizeAndNotify(width, height);
        }
        m_sizeState = kSizeMaximised;
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        m_sizeState = kSizeMinimised;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (m_sizeState != kSizeNormal) {
            m_sizeState = kSizeNormal;
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(m_window, &width, &height);
            if (width != m_clientRect.width || height != m_clientRect.height) {
                StoreSizeAndNotify(width, height);
            }
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys reach only the window with the keyboard focus; a key without effect may have gone elsewhere.
        DebugLog(kLogInfo, kLogChannelGeneral, "Window keyboard focus %s",
                 event.event == SDL_WINDOWEVENT_FOCUS_GAINED ? "gained" : "lost");
        break;
    case SDL_WINDOWEVENT_ENTER:
        m_mouseInside = 1;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        m_mouseInside = 0;
        break;
    default:
        break;
    }
}

void CPanelSdl::SettleDeferredResize()
{
    // A round that brought a drag size has set m_sizedThisPump and just clears it below; the first
    // round without one notifies. Sizes in rounds 1 to 3 thus give a single notification, in round
    // 4.
    if (g_deferredResize && !m_sizedThisPump) {
        g_deferredResize = false;
        NotifySizeChanged();
    }
    m_sizedThisPump = false;
}

}  // namespace App
