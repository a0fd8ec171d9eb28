/*
 * Lets settings be applied with neither a real window nor a GPU. The panel turns calls into text
 * lines in call order, so a test can compare the whole sequence; the graphics class runs the
 * callbacks it is handed at once and answers queries with fixed values. Tests read the log and the
 * counter directly.
 */
#pragma once
// A window panel that records what the display settings ask of it, and a graphics backend that only counts its
// waits.

#include <string>
#include <vector>

#include "graphics/graphics_api.h"
#include "platform/panel.h"

namespace TestGame {

class CRecordingPanel final : public App::CPanel {
public:
    void Create() override {}
    void Destroy() override {}
    bool HasFocus() override { return true; }
    // Prints the inherited flag as it stands at the call, so it must be set before the style is
    // applied.
    void ApplyStyle() override { m_log.push_back("style " + std::to_string(m_resizable)); }
    void SetDisplayMode(int32_t mode, uint8_t monitor) override
    {
        m_log.push_back("mode " + std::to_string(mode) + " monitor " + std::to_string(monitor));
    }
    void SetDisplayModeAndSize(int32_t mode, int32_t width, int32_t height, uint8_t monitor) override
    {
        m_log.push_back("mode " + std::to_string(mode) + " " + std::to_string(width) + "x" + std::to_string(height) +
                        " monitor " + std::to_string(monitor));
    }

    // Grows until the test clears it.
    std::vector<std::string> m_log;
};

class CCountingGraphics final : public Graphics::CGraphicsAPI {
public:
    void CreateDevice() override {}
    void CreateSwapChain(App::CPanel*) override {}
    void CreateResources(const Callback& callback) override { callback(); }
    void ClearBackBuffer(uint32_t, uint32_t, const Graphics::ClearRect*) override {}
    void RenderFrame(const Callback& callback, uint32_t, const Graphics::ClearRect*) override { callback(); }
    void WaitForGpu() override { ++m_waits; }
    float GetAspectRatio() override { return 16.0f / 9.0f; }
    Graphics::Viewport GetViewport() override { return {}; }
    void SetViewport(const Graphics::Viewport&) override {}
    void PushStencilRef() override {}
    void PopStencilRef() override {}

    int m_waits = 0;
};

}  // namespace TestGame
