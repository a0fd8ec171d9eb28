#pragma once
// A window panel: one top-level window with its display mode (windowed, borderless on a monitor, exclusive full
// screen) and its remembered sizes. The platform creates exactly one, panel 0, the game window; the graphics backend
// draws into it and its size changes start the platform's resize chain. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace App {

class CPlatform;

// A rectangle in desktop coordinates.
struct MonitorRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend constexpr bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

enum DisplayMode : int32_t { kDisplayWindowed = 0, kDisplayBorderless = 1, kDisplayExclusive = 2 };
enum SizeState : int32_t { kSizeNormal = 0, kSizeMinimised = 1, kSizeMaximised = 2, kSizeModeChangePending = 3 };

class CPanel {
public:
    static constexpr int32_t kDefaultWidth = 1280;
    static constexpr int32_t kDefaultHeight = 720;
    static constexpr int32_t kMinWidth = 640;
    static constexpr int32_t kMinHeight = 480;

    CPanel() = default;
    virtual ~CPanel() = default;
    CPanel(const CPanel&) = delete;
    CPanel& operator=(const CPanel&) = delete;

    // Creates the window; a window that cannot be made ends the process through the fatal-error box.
    virtual void Create() = 0;
    virtual void Destroy() = 0;
    virtual void SetDisplayMode(int32_t mode, uint8_t monitor) { SetDisplayModeAndSize(mode, m_width, m_height, monitor); }
    virtual void SetDisplayModeAndSize(int32_t /*mode*/, int32_t /*width*/, int32_t /*height*/, uint8_t /*monitor*/) {}
    virtual bool HasFocus() = 0;
    virtual void SetMenuCallback(std::function<void(uint16_t)> /*callback*/) {}
    virtual void ApplyStyle() {}

    // The size-changed notification: the monitor rectangle is refreshed first, then the receiver is told.
    void NotifySizeChanged();

    uint8_t m_doubleClicks = 1;
    uint8_t m_resizable = 0;
    int32_t m_sizeState = kSizeNormal;
    int32_t m_displayMode = kDisplayWindowed;
    int32_t m_windowedX = 50;
    int32_t m_windowedY = 50;
    int32_t m_width = kDefaultWidth;
    int32_t m_height = kDefaultHeight;
    MonitorRect m_clientRect;
    MonitorRect m_monitorRect;
    int32_t m_minWidth = kMinWidth;
    int32_t m_minHeight = kMinHeight;
    uint8_t m_mouseInside = 0;
    std::u16string m_title = u"Untitled";
    std::optional<std::u16string> m_menuDescriptionPath;
    std::function<void(CPanel*)> m_onFocusLost;
    std::function<void(CPanel*)> m_onSizeChanged;
    std::function<void()> m_onNotify;
    CPanel* m_parent = nullptr;
    CPlatform* m_owner = nullptr;

protected:
    virtual void UpdateMonitorRect() {}
};

}  // namespace App
