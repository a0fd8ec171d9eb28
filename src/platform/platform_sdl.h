#pragma once
// The SDL platform: monitors from SDL's displays, panel 0 as an SDL window, the SDL input device, the twelve system
// cursors (SDL has no help cursor: the arrow stands in), the quit message as an SDL user event carrying its value,
// and the clipboard as UTF-16. While input is replayed from a file the window counts as focused, so replayed play
// works without a desktop. Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/input_replay.h"
#include "platform/platform.h"

struct SDL_Cursor;

namespace App {

class CInputSdl;
class CPanelSdl;

class CPlatformSdl final : public CPlatform {
public:
    CPlatformSdl() = default;
    ~CPlatformSdl() override;

    void Init() override;
    bool PumpMessages(int32_t& exitCode) override;
    void Quit(int32_t code) override;
    void ReleaseCursor() override;
    void SetCursorShape(uint32_t shape) override;
    void SetClipboardText(std::u16string_view text) override;
    std::optional<std::u16string> GetClipboardText() override;
    bool IsReady() override { return m_ready != 0; }
    CPanel* GetPanel(uint32_t index) override;
    bool HasFocus() override { return m_hasFocus != 0; }
    bool SetCursorPos(int32_t x, int32_t y) override;
    bool ClipCursor(const MonitorRect* pRect) override;
    bool ShowCursor(bool show) override;

    // Up to ten tries to reach the wanted visibility; the recorded state changes only when one succeeds.
    void SetCursorHidden(bool hidden);

    uint32_t CurrentCursorShape() const { return m_currentShape; }

private:
    void EnumerateMonitors();
    void LoadCursors();
    void ApplyCursorPolicy();
    void SetRelativeMouse(bool on);

    SDL_Cursor* m_cursors[kCursorShapeCount] = {};
    SDL_Cursor* m_currentCursor = nullptr;
    uint32_t m_currentShape = kCursorArrow;
    CPanelSdl* m_panels[kMaxPanels] = {};
    CInputSdl* m_input = nullptr;
    uint32_t m_quitEvent = 0;
    bool m_relativeMouse = false;
    bool m_startedSdl = false;
    // Replayed input (a test aid), when a file was named; its events count from the first pump.
    std::unique_ptr<CInputReplay> m_replay;
    std::chrono::steady_clock::time_point m_replayStart;
};

// UTF-16 (with surrogate pairs) to and from UTF-8, as the desktop's clipboard holds it.
std::string ClipboardUtf8(std::u16string_view text);
std::u16string ClipboardUtf16(std::string_view text);

}  // namespace App
