/*
 * Connects the program to SDL, with the pump as the heart of each frame. Init comes first: it
 * starts SDL, builds panel 0, wires its callbacks to this platform and gives the window to the
 * input device. PumpMessages then stores the focus state, drains the queue to the panel and the
 * input device, adds replayed input, settles a drag resize and applies the cursor policy.
 * Clipping, hiding and relative mode each have a recorded state, so repeating a request every
 * frame costs no SDL call once it is met.
 */
#include "platform/platform_sdl.h"

#include <SDL.h>

#include "platform/fatal_error_box.h"
#include "platform/input_sdl.h"
#include "platform/panel_sdl.h"
#include "platform/service_locator.h"
#include "core/debug_log.h"
#include "core/linear_arena.h"
#include "core/utf.h"

namespace App {

namespace {

// SDL's system cursors in CursorShape order; SDL has no help cursor, so the arrow stands in for it.
constexpr SDL_SystemCursor kSystemCursors[kCursorShapeCount] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_SIZEALL,
    SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_WAIT,  SDL_SYSTEM_CURSOR_WAITARROW,
};

constexpr int kCursorVisibilityTries = 10;

}  // namespace

// SDL talks to the desktop bus (input methods, the screen saver) and deliberately leaves the bus library's global
// state for the process to tear down; that one block is not the game's leak. Read only by LeakSanitizer builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// Walks the UTF-16 units, joins surrogate pairs into one code point and writes each code point as
// one to four UTF-8 bytes. Unpaired surrogates become U+FFFD, so the output stays valid UTF-8 for
// any input.
std::string ClipboardUtf8(std::u16string_view text)
{
    std::string out;
    // One byte per unit is exact for ASCII; other text makes the string grow.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t codePoint = text[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Steps over the low half, which would otherwise be read again as a lone surrogate.
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            codePoint = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            // U+00E9 becomes C3 A9: the top bits go in the lead byte, the low six in the trailing
            // byte.
            out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            // U+1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return out;
}

std::u16string ClipboardUtf16(std::string_view text)
{
    return Util::Utf8ToWide(text);
}

// Cursors and the window are SDL objects, so both go before SDL_Quit.
CPlatformSdl::~CPlatformSdl()
{
    for (SDL_Cursor*& cursor : m_cursors) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    }
    // The panel was placed in the arena by this platform; it (and its window) goes with it.
    if (m_panels[0] != nullptr) {
        // Only the destructor is run: the memory belongs to the arena, so delete must not be used
        // here.
        m_panels[0]->~CPanelSdl();
        m_panels[0] = nullptr;
    }
    if (m_startedSdl) {
        SDL_Quit();
    }
}

// Displays whose bounds cannot be read are skipped, so an index here may differ from SDL's display
// index: if display 1 of 0, 1, 2 fails, display 2 lands in entry 1.
void CPlatformSdl::EnumerateMonitors()
{
    m_monitorCount = 0;
    const int count = SDL_GetNumVideoDisplays();
    // More than eight monitors: the rest are not offered.
    for (int display = 0; display < count && m_monitorCount < kMaxMonitors; ++display) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            m_monitors[m_monitorCount++] = MonitorRect{bounds.x, bounds.y, bounds.w, bounds.h};
        }
    }
}

void CPlatformSdl::Init()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ShowFatalError();
    }
    // Set even when video was already running before this call, so the destructor closes SDL in
    // that case too.
    m_startedSdl = true;
    // The pad is optional: without the subsystem there is simply no pad.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Quit may already have registered the event type; a second registration would make the pump
    // miss a quit posted under the first number.
    if (m_quitEvent == 0) {
        m_quitEvent = SDL_RegisterEvents(1);
    }

    EnumerateMonitors();

    auto* pPanel = CLinearArena::Get().New<CPanelSdl>();
    m_panels[0] = pPanel;
    pPanel->m_windowedX = 50;
    pPanel->m_windowedY = 50;
    pPanel->m_width = CPanel::kDefaultWidth;
    pPanel->m_height = CPanel::kDefaultHeight;
    pPanel->m_resizable = 0;
    pPanel->ApplyStyle();
    // The callbacks hold a bare pointer to this platform, and the panel ends in this platform's
    // destructor. They are in place before Create runs.
    pPanel->m_onFocusLost = [this](CPanel*) { OnFocusLost(); };
    pPanel->m_onSizeChanged = [this](CPanel* pChanged) { OnResize(pChanged); };
    pPanel->m_onNotify = [this] { InvokeCallback(); };
    pPanel->m_owner = this;
    pPanel->m_title = m_title;
    pPanel->m_menuDescriptionPath.reset();
    pPanel->SetMenuCallback([this](uint16_t command) { OnMenuCommand(command); });
    pPanel->Create();

    // GetInput takes the locator's lock, so Init must not run while that lock is held. If the slot
    // holds another kind of input device the cast gives null, and the pump then delivers no input.
    m_input = dynamic_cast<CInputSdl*>(CServiceLocator::GetInput());
    if (m_input != nullptr) {
        m_input->SetWindow(pPanel->GetWindow());
        m_input->Pad().m_owner = m_input;
        m_input->Init();
    }
    SDL_StartTextInput();
    LoadCursors();

    if (!CInputReplay::Path().empty()) {
        m_replay = std::make_unique<CInputReplay>();
        if (!m_replay->Open(CInputReplay::Path())) {
            DebugLog(kLogError, kLogChannelGeneral, "Input replay %s cannot be opened", CInputReplay::Path().c_str());
            // Dropping the replay also drops the forced focus that PumpMessages grants while one
            // exists.
            m_replay.reset();
        }
        // Time zero of the replay; the pump measures from here.
        m_replayStart = std::chrono::steady_clock::now();
    }
}

void CPlatformSdl::LoadCursors()
{
    for (uint32_t shape = 0; shape < kCursorShapeCount; ++shape) {
        // Keeps cursors that already exist, so a repeated call does not leak them. A shape SDL
        // cannot create stays null, which is why each use checks first.
        if (m_cursors[shape] == nullptr) {
            m_cursors[shape] = SDL_CreateSystemCursor(kSystemCursors[shape]);
        }
    }
    m_currentShape = kCursorArrow;
    m_currentCursor = m_cursors[kCursorArrow];
    if (m_currentCursor != nullptr) {
        SDL_SetCursor(m_currentCursor);
    }
}

CPanel* CPlatformSdl::GetPanel(uint32_t index)
{
    return index < kMaxPanels ? m_panels[index] : nullptr;
}

// Handles one frame's worth of events. Returning false means the quit event was taken, and the
// replay, resize and cursor steps are then skipped.
bool CPlatformSdl::PumpMessages(int32_t& exitCode)
{
    CPanelSdl* pPanel = m_panels[0];
    // Expires a shape nobody renews: one pump marks it stale, a SetCursorShape call before the
    // next clears the mark, and otherwise that next pump restores the arrow. This runs only while
    // the mouse is inside the panel.
    if (pPanel != nullptr && pPanel->m_mouseInside != 0) {
        if (m_cursorShapeStale != 0) {
            SetCursorShape(kCursorArrow);
        } else {
            m_cursorShapeStale = 1;
        }
    }
    // Focus is sampled before the drain, and the tests below use this stored value instead of
    // asking the panel for each event.
    m_hasFocus = ((pPanel != nullptr && pPanel->HasFocus()) || m_replay != nullptr) ? 1 : 0;

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (m_quitEvent != 0 && event.type == m_quitEvent) {
            exitCode = event.user.code;
            return false;
        }
        // Goes through Quit instead of returning, so events already queued ahead of the posted
        // quit event are still handled.
        if (event.type == SDL_QUIT) {
            // The desktop asks the program to end (the last window closed, or a termination signal).
            Quit(0);
        } else if (event.type == SDL_WINDOWEVENT && pPanel != nullptr && pPanel->GetWindow() != nullptr &&
                   event.window.windowID == SDL_GetWindowID(pPanel->GetWindow())) {
            pPanel->HandleWindowEvent(event.window);
        }
        // Window events handled above reach the input device as well.
        if (m_hasFocus != 0 && m_input != nullptr) {
            m_input->OnEvent(event);
        }
    }
    if (m_replay != nullptr && m_input != nullptr) {
        const auto elapsed = std::chrono::steady_clock::now() - m_replayStart;
        // Passes the total time since the start, not the time since the last pump.
        m_replay->Deliver(*m_input, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    if (pPanel != nullptr) {
        pPanel->SettleDeferredResize();
    }
    ApplyCursorPolicy();
    return true;
}

void CPlatformSdl::ApplyCursorPolicy()
{
    CPanelSdl* pPanel = m_panels[0];
    // Without focus the pointer is given back to the desktop: visible, unconfined and out of
    // relative mode, whatever m_cursorMode says.
    if (m_hasFocus == 0 || pPanel == nullptr) {
        SetRelativeMouse(false);
        SetCursorHidden(false);
        ClipCursor(nullptr);
        return;
    }
    SetCursorHidden(m_cursorMode == kCursorCaptured);
    if (m_cursorMode == kCursorConfined) {
        ClipCursor(&pPanel->m_clientRect);
    }
    // Captured: SDL's relative mode hides the pointer and holds it inside the window while motion keeps coming,
    // which is what pulling the cursor back to the centre every frame achieves.
    SetRelativeMouse(m_cursorMode == kCursorCaptured);
}

void CPlatformSdl::SetRelativeMouse(bool on)
{
    if (on != m_relativeMouse) {
        // Switching on is recorded only if SDL agrees, so the next pump tries again. Switching off
        // is recorded even when SDL reports failure, so it is not repeated.
        if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0 || !on) {
            m_relativeMouse = on;
        }
    }
}

// Only queues the request; the loop ends when PumpMessages reaches the event. It can be called
// before Init, since it starts SDL's event subsystem itself, and if that fails the request is
// dropped.
void CPlatformSdl::Quit(int32_t code)
{
    if (m_quitEvent == 0) {
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
            return;
        }
        m_quitEvent = SDL_RegisterEvents(1);
    }
    SDL_Event event{};
    event.type = m_quitEvent;
    event.user.code = code;
    // SDL copies the event into its queue, so a local variable is enough.
    SDL_PushEvent(&event);
}

// Lasts until the next pump: if the window has focus then, ApplyCursorPolicy applies m_cursorMode
// again.
void CPlatformSdl::ReleaseCursor()
{
    m_cursorShapeStale = 0;
    m_currentShape = kCursorArrow;
    m_currentCursor = m_cursors[kCursorArrow];
    if (m_currentCursor != nullptr) {
        SDL_SetCursor(m_currentCursor);
    }
    SetRelativeMouse(false);
    // The clip flag is cleared only when SDL accepts the change, so a failed release can be
    // retried.
    if (m_cursorClipped != 0 && m_panels[0] != nullptr && m_panels[0]->GetWindow() != nullptr &&
        SDL_SetWindowMouseRect(m_panels[0]->GetWindow(), nullptr) == 0) {
        m_cursorClipped = 0;
    }
}

void CPlatformSdl::SetCursorShape(uint32_t shape)
{
    m_cursorShapeStale = 0;
    // Unknown shapes fall back to the arrow: 12 is already out of range and gives 0.
    m_currentShape = (shape >= 1 && shape < kCursorShapeCount) ? shape : kCursorArrow;
    m_currentCursor = m_cursors[m_currentShape];
    if (m_currentCursor != nullptr) {
        SDL_SetCursor(m_currentCursor);
    }
}

void CPlatformSdl::SetClipboardText(std::u16string_view text)
{
    const std::string utf8 = ClipboardUtf8(text);
    // SDL reads up to the first zero, so text after an embedded null character is not copied.
    SDL_SetClipboardText(utf8.c_str());
}

std::optional<std::u16string> CPlatformSdl::GetClipboardText()
{
    if (SDL_HasClipboardText() == SDL_FALSE) {
        return std::nullopt;
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::nullopt;
    }
    std::u16string wide = ClipboardUtf16(text);
    // SDL allocated this buffer, so it goes back through SDL_free, and only after the conversion
    // has read it.
    SDL_free(text);
    return wide;
}

// Takes desktop coordinates, not window ones; false when SDL cannot move the pointer.
bool CPlatformSdl::SetCursorPos(int32_t x, int32_t y)
{
    return SDL_WarpMouseGlobal(x, y) == 0;
}

// The rectangle arrives in desktop coordinates and is shifted by the client origin: a client area
// at (50, 50), passed as its own limit, becomes (0, 0) with its size unchanged.
bool CPlatformSdl::ClipCursor(const MonitorRect* pRect)
{
    CPanelSdl* pPanel = m_panels[0];
    SDL_Window* window = pPanel != nullptr ? pPanel->GetWindow() : nullptr;
    if (pRect != nullptr) {
        // A confinement in force is kept as it is; a different rectangle takes effect only after a
        // call with null.
        if (m_cursorClipped != 0) {
            return true;
        }
        if (window == nullptr) {
            return false;
        }
        // SDL confines within the window, in window coordinates.
        const SDL_Rect rect{pRect->x - pPanel->m_clientRect.x, pRect->y - pPanel->m_clientRect.y, pRect->width,
                            pRect->height};
        if (SDL_SetWindowMouseRect(window, &rect) != 0) {
            return false;
        }
        m_cursorClipped = 1;
        return true;
    }
    if (m_cursorClipped != 0) {
        // With no window there is nothing to lift, and only the flag is cleared.
        if (window != nullptr && SDL_SetWindowMouseRect(window, nullptr) != 0) {
            return false;
        }
        m_cursorClipped = 0;
    }
    return true;
}

bool CPlatformSdl::ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    // Asks SDL for the actual state, so the result tells whether the wanted visibility was
    // reached.
    return (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) == show;
}

void CPlatformSdl::SetCursorHidden(bool hidden)
{
    if ((m_cursorHidden != 0) == hidden) {
        return;
    }
    // If no try succeeds the recorded state stays as it was, so the next pump's policy step starts
    // over.
    for (int attempt = 0; attempt < kCursorVisibilityTries; ++attempt) {
        if (ShowCursor(!hidden)) {
            m_cursorHidden = hidden ? 1 : 0;
            return;
        }
    }
}

}  // namespace App
