#pragma once
// What the toolkit's tests stand on: a small arena, a graphics backend without a device (an 800 × 600 viewport that
// counts stencil pushes and pops), a platform with a clipboard, the real SDL input device fed by hand with the
// interface's click actions bound to the mouse buttons, the interface resource set registered (never created on a
// GPU), and a synthetic font whose numbers are easy to follow: pixel size 16 and one pixel of padding, every glyph
// 6 × 10 with advance 8, bearing (1, 8), the space blank with advance 4.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graphics_api.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "resources/font_file.h"
#include "support/fake_platform.h"
#include "ui/ui_text.h"
#include "ui/ui_types.h"

namespace UITest {

inline constexpr float kViewportW = 800.0f;
inline constexpr float kViewportH = 600.0f;

class CFakeGraphics final : public Graphics::CGraphicsAPI {
public:
    void CreateDevice() override {}
    void CreateSwapChain(App::CPanel*) override {}
    void CreateResources(const Callback& callback) override { callback(); }
    void ClearBackBuffer(uint32_t, uint32_t, const Graphics::ClearRect*) override {}
    void RenderFrame(const Callback& callback, uint32_t, const Graphics::ClearRect*) override { callback(); }
    Graphics::ScreenPoint WindowToBackBuffer(Graphics::ScreenPoint point) override { return point; }
    void DrawProcedural(uint32_t topology, uint32_t vertices, uint32_t instances) override
    {
        m_procedural.push_back({topology, vertices, instances});
    }
    float GetAspectRatio() override { return m_viewport.width / m_viewport.height; }
    Graphics::Viewport GetViewport() override { return m_viewport; }
    void SetViewport(const Graphics::Viewport& viewport) override { m_viewport = viewport; }
    void PushStencilRef() override
    {
        ++m_stencilRef;
        ++m_pushes;
    }
    void PopStencilRef() override
    {
        if (m_stencilRef == 0) {
            ++m_underflows;
            return;
        }
        --m_stencilRef;
    }

    struct Procedural {
        uint32_t topology;
        uint32_t vertices;
        uint32_t instances;
    };
    Graphics::Viewport m_viewport{0.0f, 0.0f, kViewportW, kViewportH, 0.0f, 1.0f};
    uint32_t m_pushes = 0;
    uint32_t m_underflows = 0;
    std::vector<Procedural> m_procedural;
};

class CClipboardPlatform final : public App::CPlatform {
public:
    void Init() override {}
    bool PumpMessages(int32_t&) override { return true; }
    void Quit(int32_t) override {}
    void ReleaseCursor() override {}
    bool IsReady() override { return true; }
    App::CPanel* GetPanel(uint32_t) override { return nullptr; }
    bool HasFocus() override { return true; }
    void SetCursorShape(uint32_t shape) override { m_cursorShape = shape; }
    void SetClipboardText(std::u16string_view text) override { m_clipboard = std::u16string(text); }
    std::optional<std::u16string> GetClipboardText() override { return m_clipboard; }

    std::optional<std::u16string> m_clipboard;
    uint32_t m_cursorShape = App::kCursorArrow;
};

// The synthetic font's numbers.
inline constexpr uint32_t kFontPixelSize = 16;
inline constexpr uint32_t kFontPadding = 64;
inline constexpr int32_t kGlyphWidth = 6;
inline constexpr int32_t kGlyphHeight = 10;
inline constexpr int32_t kGlyphAdvance = 8;
inline constexpr int32_t kSpaceAdvance = 4;
inline constexpr int32_t kBearingX = 1;
inline constexpr int32_t kBearingY = 8;
inline constexpr int32_t kMaxAscent = 1 + kBearingY;  // the padding's whole pixel plus the bearing
inline constexpr int32_t kMaxDescent = kGlyphHeight - kBearingY;

// Glyph records of the synthetic font for the given codes (26 and 32-126 by default); the space is blank.
std::vector<UI::GlyphRecord> SyntheticGlyphs(const std::vector<int32_t>& codes = {});
std::vector<uint8_t> SyntheticFontBytes(const std::vector<UI::GlyphRecord>& glyphs);
// The synthetic font written once per process; its path.
const std::string& SyntheticFontPath();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame: the actions are evaluated, the body runs (updates, renders), then the frame's edges are cleared.
    void Frame(const std::function<void()>& body);
    void MoveTo(float x, float y) { m_device.SetCursorPosition(x, y); }
    void Button(uint8_t button, bool down) { m_device.SetMouseButton(button, down); }
    void Key(uint8_t code, bool down) { m_device.SetKey(code, down); }
    void Type(std::u16string_view units) { m_device.AppendTyped(units.data(), static_cast<uint32_t>(units.size())); }
    void SetDelta(float seconds);
    // A batch on the synthetic font with room for the glyphs, its renderer made.
    static void PrepareBatch(UI::CUIText& batch, uint32_t capacity);

    CFakeGraphics m_graphics;
    CClipboardPlatform m_platform;
    App::CInputSdl m_device;
};

}  // namespace UITest
