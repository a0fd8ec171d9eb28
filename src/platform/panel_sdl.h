#pragma once
// The SDL window panel. The window's events arrive through the platform's pump; a size change is passed on through
// the size-changed notification: at once for maximising, restoring and mode changes, and once the size has settled
// for a frame while the user drags the frame. Main thread only.

#include <cstdint>

#include "platform/menu_bar.h"
#include "platform/panel.h"

struct SDL_Window;
struct SDL_WindowEvent;

namespace App {

class CPanelSdl final : public CPanel {
public:
    CPanelSdl() = default;
    ~CPanelSdl() override;

    void Create() override;
    void Destroy() override;
    void SetDisplayModeAndSize(int32_t mode, int32_t width, int32_t height, uint8_t monitor) override;
    bool HasFocus() override;
    void SetMenuCallback(std::function<void(uint16_t)> callback) override { m_menuCallback = std::move(callback); }
    void ApplyStyle() override;

    // One window event of this panel's window, taken by the pump.
    void HandleWindowEvent(const SDL_WindowEvent& event);
    // Run when the pump has emptied the queue: a drag resize whose size held still for a whole pump is passed on.
    void SettleDeferredResize();

    SDL_Window* GetWindow() const { return m_window; }
    const CMenuBar& MenuBar() const { return m_menuBar; }
    MenuItem* m_menuRoot = nullptr;

protected:
    void UpdateMonitorRect() override;

private:
    bool ReadMenuDescription();
    void ApplyIcon();
    void StoreSizeAndNotify(int32_t width, int32_t height);

    SDL_Window* m_window = nullptr;
    CMenuBar m_menuBar;
    std::function<void(uint16_t)> m_menuCallback;
    bool m_sizedThisPump = false;
};

}  // namespace App
