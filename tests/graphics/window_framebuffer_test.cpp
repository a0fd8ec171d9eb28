/*
 * Checks how frames reach an SDL window: the first test hands pixel arrays straight to
 * CSdlWindowFramebuffer, the second lets a software Vulkan device draw into images of its own and
 * show them in the window. The fixture brings up the platform and its first panel, and both tests
 * judge the result by reading the window surface back as RGB. PatternFrame and the expected values
 * in the first test use the same formula, so the two must change together. The second test
 * publishes its local backend through the service locator and withdraws it before shutdown.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/panel_sdl.h"
#include "platform/platform_sdl.h"
#include "platform/service_locator.h"
#include "graphics/sdl_window_framebuffer.h"
#include "graphics/vk_graphics.h"
#include "support/fake_platform.h"

namespace {

using ByteOrder = Graphics::CSdlWindowFramebuffer::ByteOrder;

// Runs with SDL's dummy video driver, whose windows have a framebuffer in memory.
class WindowFramebufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::EnsureArena();
        m_platform.m_title = u"Orrivane";
        m_platform.Init();
        m_panel = static_cast<App::CPanelSdl*>(m_platform.GetPanel(0));
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests use m_panel
        // without checking it.
        ASSERT_NE(m_panel, nullptr);
        ASSERT_NE(m_panel->GetWindow(), nullptr);
    }

    // The colour the window's framebuffer holds at a pixel.
    std::vector<uint8_t> WindowPixel(int x, int y) const
    {
        SDL_Surface* pSurface = SDL_GetWindowSurface(m_panel->GetWindow());
        // Rows are pitch bytes apart, which can be more than the width times the pixel size.
        const auto* pRow = static_cast<const uint8_t*>(pSurface->pixels) + static_cast<size_t>(y) * pSurface->pitch;
        uint32_t value = 0;
        SDL_memcpy(&value, pRow + static_cast<size_t>(x) * pSurface->format->BytesPerPixel,
                   pSurface->format->BytesPerPixel);
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        // The surface's own format decodes the value, so the checks hold whichever byte order the
        // window has.
        SDL_GetRGB(value, pSurface->format, &r, &g, &b);
        return {r, g, b};
    }

    App::CPlatformSdl m_platform;
    App::CPanelSdl* m_panel = nullptr;
};

// A colour of its own for every pixel of a frame, in the frame's byte order.
std::vector<uint8_t> PatternFrame(uint32_t width, uint32_t height, ByteOrder order)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Colours wrap at 256: x = 100 gives 300, stored as 44. The expected values in the
            // test go through the same casts.
            const uint8_t red = static_cast<uint8_t>(x * 3);
            const uint8_t green = static_cast<uint8_t>(y * 5);
            const uint8_t blue = static_cast<uint8_t>(200 - x);
            p[0] = order == ByteOrder::kRgba ? red : blue;
            p[1] = green;
            p[2] = order == ByteOrder::kRgba ? blue : red;
            p[3] = 255;
        }
    }
    return pixels;
}

TEST_F(WindowFramebufferTest, FramesShowInEitherByteOrderCutToTheWindowOrPaddedWithBlack)
{
    Graphics::CSdlWindowFramebuffer framebuffer;
    ASSERT_TRUE(framebuffer.Open(m_panel->GetWindow()));
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_panel->GetWindow(), &windowWidth, &windowHeight);
    struct Case {
        ByteOrder order;
        int width;
        int height;
    };
    // One open framebuffer serves the cases in turn. The 40x20 frame follows two full-window ones,
    // so black around it proves that Show overwrites the old pixels.
    const Case cases[] = {
        {ByteOrder::kBgra, windowWidth, windowHeight},
        {ByteOrder::kRgba, windowWidth, windowHeight},
        {ByteOrder::kBgra, 40, 20},                               // smaller: the rest black
        {ByteOrder::kRgba, windowWidth + 16, windowHeight + 8},  // larger: cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.order == ByteOrder::kRgba ? "RGBA " : "BGRA ") << c.width << "x"
                                        << c.height);
        const auto width = static_cast<uint32_t>(c.width);
        const auto height = static_cast<uint32_t>(c.height);
        const std::vector<uint8_t> frame = PatternFrame(width, height, c.order);
        ASSERT_TRUE(framebuffer.Show(frame.data(), width, height, width * 4, c.order));
        // (39, 19) is the last pixel of the 40x20 frame and (40, 20) lies just past its corner. At
        // (39, 19) a frame holds 117, 95, 161.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 19}, std::pair{7, 11}, std::pair{40, 20},
                                   std::pair{windowWidth - 1, windowHeight - 1}}) {
            const bool inFrame = x < c.width && y < c.height;
            const std::vector<uint8_t> expected =
                inFrame ? std::vector<uint8_t>{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5),
                                               static_cast<uint8_t>(200 - x)}
                        : std::vector<uint8_t>{0, 0, 0};
            EXPECT_EQ(WindowPixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
    framebuffer.Close();
    EXPECT_FALSE(framebuffer.IsOpen());
    EXPECT_FALSE(Graphics::CSdlWindowFramebuffer().Open(nullptr));
}

TEST_F(WindowFramebufferTest, ASoftwareDeviceShowsEachFrameInTheWindowOnceTheNextIsSubmitted)
{
    Graphics::CVkGraphics backend;
    backend.CreateDevice();
    if (!backend.HasDevice()) {
        GTEST_SKIP() << "no Vulkan 1.3 device";
    }
    if (backend.IsHardwareDevice()) {
        // GTEST_SKIP returns from the test, so the device has to be shut down first.
        backend.Shutdown();
        GTEST_SKIP() << "a hardware device presents through a swap chain";
    }
    backend.CreateSwapChain(m_panel);
    backend.CreateResources({});
    App::CServiceLocator::Get().m_graphics = &backend;
    ASSERT_TRUE(backend.HasSwapChain());
    EXPECT_TRUE(backend.IsOffscreen());  // the frames are drawn into images of its own

    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const std::vector<uint8_t> shown[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Read before the first submission, since that one must leave the window as it was.
    const std::vector<uint8_t> before = WindowPixel(5, 5);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        std::copy(colours[frame], colours[frame] + 4, backend.m_clearColour);
        backend.RenderFrame({}, 0, nullptr);
        // The window runs one frame behind: submitting green (frame 1) shows red, and submitting
        // blue (frame 2) shows green.
        EXPECT_EQ(WindowPixel(5, 5), frame == 0 ? before : shown[frame - 1]);
    }
    // Whatever order the window takes its bytes in, a frame reads back as RGBA.
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(backend.ReadBackBuffer(rgba, width, height));
    ASSERT_GE(rgba.size(), 4u);
    // The read-back gives the last submitted frame, blue, although the window still shows green.
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));

    // The locator must not keep the address of a local object that is about to go.
    App::CServiceLocator::Get().m_graphics = nullptr;
    backend.Shutdown();
}

}  // namespace
