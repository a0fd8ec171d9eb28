#pragma once
// The program's one doorway to the desktop: monitors, the window panels (only panel 0 is created), the cursor
// policy, the message pump that ends the frame loop, the clipboard, and the fan-out of a window size change to the
// input, the graphics backend and the scene. CPlatform is the neutral base; CPlatformSdl the only implementation.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/panel.h"

namespace App {

enum CursorMode : int32_t {
    kCursorFree = 0,
    kCursorConfined = 1,  // kept inside the client area
    kCursorCaptured = 2,  // hidden and held at the centre of the client area
};

enum CursorShape : uint32_t {
    kCursorArrow = 0,
    kCursorHand = 1,
    kCursorIBeam = 2,
    kCursorSizeAll = 3,
    kCursorSizeNeSw = 4,
    kCursorSizeNs = 5,
    kCursorSizeNwSe = 6,
    kCursorSizeWe = 7,
    kCursorHelp = 8,
    kCursorCross = 9,
    kCursorWait = 10,
    kCursorAppStarting = 11,
    kCursorShapeCount = 12,
};

class CPlatform {
public:
    static constexpr uint32_t kMaxMonitors = 8;
    static constexpr uint32_t kMaxPanels = 8;
    // The menu command that quits the program.
    static constexpr uint16_t kQuitCommand = 5008;

    CPlatform() = default;
    virtual ~CPlatform() = default;
    CPlatform(const CPlatform&) = delete;
    CPlatform& operator=(const CPlatform&) = delete;

    virtual void Init() = 0;
    // False once the quit message has been taken, with its value in exitCode; later messages stay queued.
    virtual bool PumpMessages(int32_t& exitCode) = 0;
    // Posts the quit message with the code.
    virtual void Quit(int32_t code) = 0;
    virtual void ReleaseCursor() = 0;
    // A shape lasts only while somebody asks for it every frame.
    virtual void SetCursorShape(uint32_t /*shape*/) { m_cursorShapeStale = 0; }
    virtual void SetClipboardText(std::u16string_view /*text*/) {}
    virtual std::optional<std::u16string> GetClipboardText() { return std::nullopt; }
    virtual bool IsReady() = 0;
    virtual CPanel* GetPanel(uint32_t index) = 0;
    virtual bool HasFocus() = 0;
    virtual bool SetCursorPos(int32_t /*x*/, int32_t /*y*/) { return false; }
    // Confine the cursor to a desktop rectangle, or lift the confinement with none.
    virtual bool ClipCursor(const MonitorRect* /*pRect*/) { return false; }
    virtual bool ShowCursor(bool /*show*/) { return false; }
    // Resets the input device and every action value, so nothing stays held while the window is away.
    virtual void OnFocusLost();
    // The resize chain, in this order: input and actions reset, the graphics backend's Resize, the resource
    // registries' resize walk, the scene's OnResize, the backend's SubmitAndWait.
    virtual void OnResize(CPanel* pPanel);
    virtual void InvokeCallback();

    // The menu callback of panel 0: only the quit command does something.
    void OnMenuCommand(uint16_t command);

    int32_t m_cursorMode = kCursorFree;
    std::function<void()> m_callback;
    // The registries' resize walk, installed by the application (the registries live above this layer).
    std::function<void(CPanel*)> m_resizeResources;
    uint8_t m_monitorCount = 0;
    MonitorRect m_monitors[kMaxMonitors];
    std::optional<std::u16string> m_iconPath;
    std::u16string m_title = u"Untitled";
    uint8_t m_cursorHidden = 0;
    uint8_t m_cursorShapeStale = 0;
    uint8_t m_cursorClipped = 0;
    uint8_t m_hasFocus = 0;
    uint8_t m_ready = 1;
};

}  // namespace App
