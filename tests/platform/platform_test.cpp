/*
 * Runs the SDL platform layer with a real window and checks its message pump, window modes,
 * cursor, clipboard and resize handling. The fixture starts the platform and takes its first
 * panel; the tests then queue events or call the panel directly, and pump as many frames as the
 * result needs. Some changes notify at once and others only through a later size message or settle
 * call, so the tests check both that a notification comes and that it does not come early. The
 * last test swaps in recording parts for graphics, scene and input, which share one log, to fix
 * the order of the resize steps.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/fatal_error_box.h"
#include "platform/input_controls.h"
#include "platform/input_sdl.h"
#include "platform/panel_sdl.h"
#include "platform/platform_sdl.h"
#include "platform/service_locator.h"
#include "graphics/graphics_api.h"
#include "support/test_scene.h"
#include "support/fake_platform.h"

namespace {

// Runs with SDL's dummy video driver: a real SDL window without a display.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::EnsureArena();
        // The title is set before Init because Init opens the window with it.
        m_platform.m_title = u"Orrivane";
        m_platform.Init();
        // The platform hands out the base type. The fixture only borrows the panel and never
        // deletes it.
        m_panel = static_cast<App::CPanelSdl*>(m_platform.GetPanel(0));
    }

    // Returns false when a quit was met, and exitCode then holds its value; true means the program
    // goes on.
    bool Pump(int32_t& exitCode) { return m_platform.PumpMessages(exitCode); }

    App::CPlatformSdl m_platform;
    App::CPanelSdl* m_panel = nullptr;
};

TEST_F(PlatformTest, WindowOpensTitledWithAFixed1280By720ClientCentredOnMonitor0)
{
    ASSERT_NE(m_panel, nullptr);
    ASSERT_NE(m_panel->GetWindow(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(m_panel->GetWindow()), "Orrivane");
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_panel->GetWindow(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(SDL_GetWindowFlags(m_panel->GetWindow()) & SDL_WINDOW_RESIZABLE, 0u);
    ASSERT_GE(m_platform.m_monitorCount, 1);
    // Half the monitor less half the client area. On a 1920 by 1080 monitor this gives x = 960 -
    // 640 = 320 and y = 540 - 360 = 180.
    EXPECT_EQ(m_panel->m_windowedX, (m_platform.m_monitors[0].width >> 1) - 640);
    EXPECT_EQ(m_panel->m_windowedY, (m_platform.m_monitors[0].height >> 1) - 360);
    EXPECT_EQ(m_panel->m_clientRect, (App::MonitorRect{m_panel->m_windowedX, m_panel->m_windowedY, 1280, 720}));
    EXPECT_EQ(m_panel->m_minWidth, 640);
    EXPECT_EQ(m_panel->m_minHeight, 480);
}

TEST_F(PlatformTest, QuitValueEndsThePumpAndLaterMessagesStayQueued)
{
    int32_t exitCode = -1;
    EXPECT_TRUE(Pump(exitCode));
    m_platform.Quit(7);
    // Each pump stops at the first quit it meets, so 7 ends one pump, 8 stays queued for the next,
    // and the third finds nothing left.
    m_platform.Quit(8);
    EXPECT_FALSE(Pump(exitCode));
    EXPECT_EQ(exitCode, 7);
    EXPECT_FALSE(Pump(exitCode));
    EXPECT_EQ(exitCode, 8);
    EXPECT_TRUE(Pump(exitCode));
}

TEST_F(PlatformTest, OnlyTheQuitMenuCommandQuitsAndClosingTheWindowQuitsWithZero)
{
    int32_t exitCode = -1;
    // An ordinary menu command must not end the program, so the pump still returns true.
    m_platform.OnMenuCommand(5007);
    EXPECT_TRUE(Pump(exitCode));
    m_platform.OnMenuCommand(App::CPlatform::kQuitCommand);
    EXPECT_FALSE(Pump(exitCode));
    EXPECT_EQ(exitCode, 0);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event names its window by id, which is how a close request is tied to this panel.
    close.window.windowID = SDL_GetWindowID(m_panel->GetWindow());
    ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
    // SDL may hand a pushed event to the pump after next: the quit comes within a frame or two.
    exitCode = -1;
    bool running = true;
    for (int frame = 0; frame < 3 && running; ++frame) {
        running = Pump(exitCode);
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(PlatformTest, CursorShapeLastsOnlyWhileRequestedEveryFrame)
{
    // Set by hand, since no real pointer enters a window of the dummy driver.
    m_panel->m_mouseInside = 1;
    int32_t exitCode = 0;
    // Asked for every frame: the shape stays.
    for (int frame = 0; frame < 3; ++frame) {
        m_platform.SetCursorShape(App::kCursorIBeam);
        Pump(exitCode);
        EXPECT_EQ(m_platform.CurrentCursorShape(), App::kCursorIBeam);
    }
    // One frame without a request: the arrow is back after that frame's pump.
    Pump(exitCode);
    EXPECT_EQ(m_platform.CurrentCursorShape(), App::kCursorArrow);

    // A request takes effect at once, without a pump in between.
    m_platform.SetCursorShape(App::kCursorHelp);
    EXPECT_EQ(m_platform.CurrentCursorShape(), App::kCursorHelp);
    // A number that is no known shape falls back to the arrow.
    m_platform.SetCursorShape(99);
    EXPECT_EQ(m_platform.CurrentCursorShape(), App::kCursorArrow);
}

TEST_F(PlatformTest, DragResizeNotifiesOnceWhenTheSizeSettles)
{
    std::vector<App::MonitorRect> notified;
    m_panel->m_onSizeChanged = [&](App::CPanel* pPanel) { notified.push_back(pPanel->m_clientRect); };
    // Hands the event straight to the panel, past SDL's queue, so the test decides exactly which
    // settle call follows which size.
    const auto sizeEvent = [&](Uint8 kind, int width, int height) {
        SDL_WindowEvent event{};
        event.type = SDL_WINDOWEVENT;
        event.event = kind;
        event.data1 = width;
        event.data2 = height;
        m_panel->HandleWindowEvent(event);
    };
    sizeEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1100, 710);
    m_panel->SettleDeferredResize();
    sizeEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 700);
    m_panel->SettleDeferredResize();
    EXPECT_TRUE(notified.empty());
    // The first two settle calls each follow a new size and stay quiet. This one has no size event
    // before it, so the size counts as settled, and the single notification carries 1000 by 700
    // and not the passing 1100 by 710.
    m_panel->SettleDeferredResize();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].width, 1000);
    EXPECT_EQ(notified[0].height, 700);

    // Minimising only records the state; restoring with the old size raises nothing.
    SDL_SetWindowSize(m_panel->GetWindow(), 1000, 700);
    sizeEvent(SDL_WINDOWEVENT_MINIMIZED, 0, 0);
    EXPECT_EQ(m_panel->m_sizeState, App::kSizeMinimised);
    sizeEvent(SDL_WINDOWEVENT_RESTORED, 0, 0);
    m_panel->SettleDeferredResize();
    EXPECT_EQ(m_panel->m_sizeState, App::kSizeNormal);
    EXPECT_EQ(notified.size(), 1u);
}

TEST_F(PlatformTest, ExclusiveFullScreenRequestedTwiceNotifiesOnce)
{
    int notifications = 0;
    m_panel->m_onSizeChanged = [&](App::CPanel*) { ++notifications; };
    m_panel->SetDisplayModeAndSize(App::kDisplayExclusive, 1280, 720, 0);
    // Neither mode nor size differs from the first request, so nothing is raised again.
    m_panel->SetDisplayModeAndSize(App::kDisplayExclusive, 1280, 720, 0);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(m_panel->m_displayMode, App::kDisplayExclusive);
}

TEST_F(PlatformTest, BorderlessOnAMonitorCoversItAndTheSizeMessageCarriesTheNotification)
{
    std::vector<App::MonitorRect> notified;
    m_panel->m_onSizeChanged = [&](App::CPanel* pPanel) { notified.push_back(pPanel->m_clientRect); };
    const App::MonitorRect monitor = m_platform.m_monitors[0];
    // If the monitor were 1280 by 720, going borderless would change no size, and the size message
    // that this test waits for could not be expected.
    ASSERT_TRUE(monitor.width != 1280 || monitor.height != 720) << "the test needs a monitor of another size";
    m_panel->SetDisplayModeAndSize(App::kDisplayBorderless, 1280, 720, 0);
    EXPECT_EQ(m_panel->m_displayMode, App::kDisplayBorderless);
    EXPECT_EQ(m_panel->m_sizeState, App::kSizeModeChangePending);
    EXPECT_TRUE(notified.empty());  // not yet: the window's own size message brings it
    int32_t exitCode = 0;
    // Several pumps, because the size message need not arrive in the first one.
    for (int frame = 0; frame < 3; ++frame) {
        Pump(exitCode);
    }
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].width, monitor.width);
    EXPECT_EQ(notified[0].height, monitor.height);
    EXPECT_EQ(m_panel->m_sizeState, App::kSizeNormal);

    // Back to windowed at the monitor's size: the same size, a new mode, so the mode change notifies directly.
    m_panel->SetDisplayModeAndSize(App::kDisplayWindowed, monitor.width, monitor.height, 0);
    // Checked without another pump: as no size message is to be expected for an unchanged size,
    // the notification has to come from the call itself.
    EXPECT_EQ(notified.size(), 2u);
}

TEST_F(PlatformTest, ClipboardKeepsUtf16IncludingSurrogatePairs)
{
    const std::u16string text = u"Gr\u00fc\u00dfe \U0001F600 \u6f22";
    EXPECT_EQ(App::ClipboardUtf16(App::ClipboardUtf8(text)), text);
    // EF BF BD is U+FFFD, the replacement character. Only the lone surrogate is replaced, and the
    // x after it is kept.
    EXPECT_EQ(App::ClipboardUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // a lone surrogate has no UTF-8 form
    m_platform.SetClipboardText(text);
    const std::optional<std::u16string> back = m_platform.GetClipboardText();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, text);
}

TEST(FatalErrorBoxTest, TextAndCaptionAreTheGamesOwn)
{
    EXPECT_EQ(App::FatalErrorText(), u"There Was A Fatal Error! Error Code: 0xc0000");
    // The caption is a plain C string, so the characters are compared and not the pointers.
    EXPECT_STREQ(App::kFatalErrorCaption, "Fatal Error!");
}

// The resize chain with a recording backend, scene and input device.
class CRecordingGraphics final : public Graphics::CGraphicsAPI {
public:
    explicit CRecordingGraphics(std::vector<std::string>& log) : m_log(log) {}
    void CreateDevice() override {}
    void CreateSwapChain(App::CPanel*) override {}
    void CreateResources(const Callback&) override {}
    void ClearBackBuffer(uint32_t, uint32_t, const Graphics::ClearRect*) override {}
    void RenderFrame(const Callback&, uint32_t, const Graphics::ClearRect*) override {}
    // Only this and SubmitAndWait write to the log. The other overrides stay silent, so the log
    // holds nothing but the order of the chain.
    void Resize(App::CPanel*) override { m_log.push_back("graphics Resize"); }
    void SubmitAndWait() override { m_log.push_back("graphics SubmitAndWait"); }
    float GetAspectRatio() override { return 1.0f; }
    Graphics::Viewport GetViewport() override { return {}; }
    void SetViewport(const Graphics::Viewport&) override {}
    void PushStencilRef() override {}
    void PopStencilRef() override {}

private:
    // A reference to the test's own log, which must outlive this object; the test declares the log
    // first for that reason.
    std::vector<std::string>& m_log;
};

class CRecordingInput final : public App::CInputSdl {
public:
    explicit CRecordingInput(std::vector<std::string>& log) : m_log(log) {}
    void Reset() override
    {
        m_log.push_back("input Reset");
        // The base call is needed as well as the log entry: without it W would stay down and the
        // check after the resize would fail.
        CInputSdl::Reset();
    }

private:
    std::vector<std::string>& m_log;
};

TEST(ResizeChainTest, InputThenGraphicsThenSceneThenSubmit)
{
    std::vector<std::string> log;
    CRecordingGraphics graphics(log);
    CRecordingInput input(log);
    TestSupport::CTestScene scene;
    scene.m_sharedLog = &log;
    App::CServiceLocator& locator = App::CServiceLocator::Get();
    // The locator is shared by the whole process. Its graphics pointer is saved here and put back
    // at the end, as it would otherwise point at a local object that is gone.
    Graphics::CGraphicsAPI* savedGraphics = locator.m_graphics;
    locator.m_graphics = &graphics;
    CInputControls& controls = CInputControls::Get();
    controls.m_device = &input;
    controls.BuildTable();
    // Makes the jump action active by hand, so that the check after the resize can show it being
    // cleared along with the keys.
    controls.ActionAt(1, CInputControls::kActionJump).m_primary.m_value = 1.0f;
    input.SetKey('W', true);

    TestSupport::CFakePlatform platform;
    // No panel is needed, because the recording Resize ignores its argument.
    platform.OnResize(nullptr);

    EXPECT_EQ(log, (std::vector<std::string>{"input Reset", "graphics Resize", "scene OnResize",
                                             "graphics SubmitAndWait"}));
    EXPECT_FALSE(input.KeyDown('W'));
    EXPECT_FALSE(controls.IsActionActive(CInputControls::kActionJump));

    log.clear();
    // Losing focus resets the input but touches neither graphics nor scene, so the log gains a
    // single entry.
    platform.OnFocusLost();
    EXPECT_EQ(log, (std::vector<std::string>{"input Reset"}));

    locator.m_graphics = savedGraphics;
    // The controls are shared too and must not keep a pointer to the local input device.
    controls.m_device = nullptr;
}

}  // namespace
