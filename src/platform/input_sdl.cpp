#include "platform/input_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "core/debug_log.h"
#include "platform/scancode_table.h"
#include "platform/service_locator.h"
#include "graphics/graphics_api.h"

namespace App {

namespace {

// Keys whose character messages text fields read as editing commands.
char16_t ControlCharacter(SDL_Keycode key, Uint16 modifiers)
{
    switch (key) {
    case SDLK_BACKSPACE: return u'\b';
    case SDLK_TAB: return u'\t';
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return u'\r';
    case SDLK_ESCAPE: return 0x1B;
    default: break;
    }
    // Ctrl with a letter types the control character of that letter (Ctrl+V is 22, the paste request).
    if ((modifiers & KMOD_CTRL) != 0 && (modifiers & KMOD_ALT) == 0 && key >= SDLK_a && key <= SDLK_z) {
        return static_cast<char16_t>(key - SDLK_a + 1);
    }
    return 0;
}

}  // namespace

CInputSdl::CInputSdl()
{
    m_pad.m_owner = this;
    ReadRepeatSettings();
}

void CInputSdl::Init()
{
    m_pad.m_owner = this;
    ReadRepeatSettings();
}

void CInputSdl::ReadRepeatSettings()
{
    // The desktop's repeat rate is not exposed through SDL; the classic defaults (fastest speed, second delay
    // step) stand in for it, so text fields repeat as players expect.
    m_repeatInterval = 1.0f / (static_cast<float>(m_keyboardSpeed) * 0.88709676f + 2.5f);
    m_repeatDelay = static_cast<float>(m_keyboardDelay) * 0.25f + 0.25f;
}

void CInputSdl::BeginFrame()
{
    m_pad.Poll();
    m_anyDown |= m_pad.IsAnyDown() ? 1 : 0;
    m_anyPressed |= m_pad.IsAnyPressed() ? 1 : 0;
    m_mouseAxes[0] = m_mousePosition.x;
    m_mouseAxes[1] = m_mousePosition.y;
    m_mouseAxes[2] = m_motion.x;
    m_mouseAxes[3] = m_motion.y;
}

void CInputSdl::ClearFrame()
{
    m_anyDown = 0;
    m_anyPressed = 0;
    m_wheel = 0.0f;
    OnMouseMove(nullptr);
    // The wheel counts as held for one frame only.
    m_mouseDown.reset(kMouseWheelUp);
    m_mouseDown.reset(kMouseWheelDown);
    m_keysPressed.reset();
    m_keysReleased.reset();
    m_mousePressed.reset();
    m_mouseReleased.reset();
    m_mouseDoubleClicked.reset();
    m_mousePressCount.fill(0);
    m_typedCount = 0;
    m_typed[0] = 0;
    m_pad.Reset();
}

void CInputSdl::EndFrame()
{
    ClearFrame();
}

void CInputSdl::Reset()
{
    ClearFrame();
    m_keysDown.reset();
    m_mouseDown.reset();
}

void CInputSdl::SetImePosition(InputPoint point)
{
    SDL_Rect rect{static_cast<int>(point.x), static_cast<int>(point.y), 1, 1};
    SDL_SetTextInputRect(&rect);
}

void CInputSdl::ImeOn()
{
    m_imeOpen = 1;
}

void CInputSdl::ImeOff()
{
    // SDL keeps one text-input stream for plain typing and composition results, so it stays on; closing the
    // input method drops any composition in progress.
    m_imeOpen = 0;
    SDL_ClearComposition();
}

float CInputSdl::GetAxis(uint8_t source, uint16_t index)
{
    if (source == 0) {
        return index < kMouseAxisCount ? m_mouseAxes[index] : 0.0f;
    }
    if (source == 1) {
        return m_pad.GetAxis(index);
    }
    return 0.0f;
}

void CInputSdl::OnEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKeyEvent(event);
        break;
    case SDL_MOUSEMOTION: {
        const float delta[2] = {static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)};
        OnMouseMove(delta);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint8_t code = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: code = kMouseLeft; break;
        case SDL_BUTTON_RIGHT: code = kMouseRight; break;
        case SDL_BUTTON_MIDDLE: code = kMouseMiddle; break;
        case SDL_BUTTON_X1: code = kMouseButton4; break;
        case SDL_BUTTON_X2: code = kMouseButton5; break;
        default: return;
        }
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        SetMouseButton(code, down);
        if (down && event.button.clicks == 2 && code <= kMouseMiddle) {
            m_mouseDoubleClicked.set(code);
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        float delta = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            delta = -delta;
        }
        // SDL reports notches, which is what the game counts. A quick flick sends several events before the next
        // frame: they add up, and each notch presses its direction once more (a fine-grained wheel's part of a
        // notch counts as one).
        m_wheel += delta;
        const uint32_t notches = std::max<uint32_t>(static_cast<uint32_t>(std::abs(event.wheel.y)), 1);
        SetMouseButton(kMouseWheelUp, delta > 0.0f, notches);
        SetMouseButton(kMouseWheelDown, delta < 0.0f, notches);
        break;
    }
    case SDL_TEXTINPUT:
        OnTextInput(event.text.text);
        break;
    default:
        break;
    }
}

void CInputSdl::OnKeyEvent(const SDL_Event& event)
{
    const bool make = event.type == SDL_KEYDOWN;
    const uint8_t code = VirtualKeyFromScancode(static_cast<int>(event.key.keysym.scancode));
    // Whether a key reached the game at all, for whoever looks into a key without effect.
    if (event.key.repeat == 0) {
        DebugLog(kLogInfo, kLogChannelGeneral, "Key 0x%02X %s", static_cast<unsigned>(code), make ? "down" : "up");
    }
    if (code != 0) {
        SetKey(code, make);
    }
    if (make) {
        const char16_t control = ControlCharacter(event.key.keysym.sym, event.key.keysym.mod);
        if (control != 0) {
            AppendTyped(&control, 1);
        }
    }
}

void CInputSdl::OnTextInput(const char* pUtf8)
{
    // SDL delivers typed characters and finished compositions alike as UTF-8; decode to UTF-16 units.
    char16_t units[SDL_TEXTINPUTEVENT_TEXT_SIZE * 2];
    uint32_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(pUtf8);
    while (*p != 0 && count + 2 <= std::size(units)) {
        uint32_t codePoint = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) {
            codePoint = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            codePoint = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            codePoint = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            codePoint = *p & 0x07;
            extra = 3;
        }
        ++p;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                codePoint = 0xFFFD;
                break;
            }
            codePoint = (codePoint << 6) | (*p & 0x3F);
            ++p;
        }
        if (codePoint >= 0x10000 && codePoint <= 0x10FFFF) {
            codePoint -= 0x10000;
            units[count++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
            units[count++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        } else if (codePoint < 0x10000) {
            units[count++] = static_cast<char16_t>(codePoint);
        } else {
            units[count++] = 0xFFFD;
        }
    }
    AppendTyped(units, count);
}

void CInputSdl::AppendTyped(const char16_t* pUnits, uint32_t count)
{
    for (uint32_t i = 0; i < count && m_typedCount < kTypedCapacity - 1; ++i) {
        m_typed[m_typedCount++] = pUnits[i];
    }
    m_typed[m_typedCount] = 0;
}

void CInputSdl::SetKey(uint8_t code, bool make)
{
    if (make && FireCapture(kDeviceKey, code)) {
        return;
    }
    const bool wasDown = m_keysDown.test(code);
    if (make) {
        // A repeat of a held key keeps it down without a new press, and leaves alone a press latched since the last
        // frame: on a slow frame the first repeats arrive in the same pump as the press and would erase it.
        if (!wasDown) {
            m_keysPressed.set(code);
        }
        m_keysDown.set(code);
        m_anyDown = 1;
    } else {
        m_keysReleased[code] = wasDown;
        m_keysDown.reset(code);
    }
    m_anyPressed |= m_keysPressed.test(code) ? 1 : 0;
}

void CInputSdl::SetMouseButton(uint8_t code, bool down, uint32_t presses)
{
    if (code >= 32) {
        return;
    }
    if (down && FireCapture(kDeviceMouse, code)) {
        return;
    }
    const bool wasDown = m_mouseDown.test(code);
    if (down) {
        // A press stays a press for the rest of its frame. A button already down is not pressed again, but each
        // notch of the wheel is: its virtual buttons stay down until the frame ends, so the second notch of a quick
        // turn finds its direction down (and once cleared the first notch's press).
        const bool wheel = code == kMouseWheelUp || code == kMouseWheelDown;
        if (!wasDown) {
            m_mousePressed.set(code);
        }
        if (!wasDown || wheel) {
            m_mousePressCount[code] += presses;
        }
        m_mouseDown.set(code);
    } else {
        m_mouseReleased[code] = wasDown;
        m_mouseDown.reset(code);
    }
    if (code <= kMouseButton5) {
        if (down) {
            m_anyDown = 1;
        }
        m_anyPressed |= m_mousePressed.test(code) ? 1 : 0;
    }
}

void CInputSdl::OnMouseMove(const float* pDelta)
{
    if (m_captureArmed != 0 && (m_captureKinds & kCaptureMouse) != 0) {
        m_sampleCount = 0;
        return;
    }
    const InputPoint sample = pDelta != nullptr ? InputPoint{pDelta[0], pDelta[1]} : InputPoint{};
    m_samples[m_sampleCount % kMotionSamples] = sample;
    ++m_sampleCount;
    if (m_sampleCount > 2 * kMotionSamples) {
        m_sampleCount = kMotionSamples;
    }
    const uint32_t n = std::min(m_sampleCount, kMotionSamples);
    if (pDelta != nullptr) {
        InputPoint sum;
        for (uint32_t i = 0; i < n; ++i) {
            sum.x += m_samples[i].x;
            sum.y += m_samples[i].y;
        }
        m_motion.x += sum.x / static_cast<float>(n);
        m_motion.y += sum.y / static_cast<float>(n);
    } else {
        m_motion = InputPoint{};
    }
    SetMouseButton(kMouseMotionX, m_motion.x != 0.0f);
    SetMouseButton(kMouseMotionY, m_motion.y != 0.0f);
    if (m_cursorHeld) {
        SetCursorPosition(m_heldCursor.x, m_heldCursor.y);
    } else if (m_window != nullptr) {
        // SDL keeps the cursor position relative to the window with the mouse focus: the client area's pixels.
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        SetCursorPosition(static_cast<float>(x), static_cast<float>(y));
    }
}

void CInputSdl::HoldCursor(float x, float y)
{
    m_cursorHeld = true;
    m_heldCursor = InputPoint{x, y};
    SetCursorPosition(x, y);
}

void CInputSdl::SetCursorPosition(float x, float y)
{
    Graphics::ScreenPoint point{x, y};
    if (Graphics::CGraphicsAPI* pGraphics = CServiceLocator::Get().m_graphics) {
        point = pGraphics->WindowToBackBuffer(point);
    }
    m_mousePosition = InputPoint{point.x, point.y};
}

}  // namespace App
