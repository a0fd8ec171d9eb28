/*
 * Hands one input to the armed callback, then clears the callback and the armed flag, so each
 * arming yields at most one call.
 */
#include "platform/input.h"

#include <utility>

namespace App {

namespace {

constexpr uint16_t kEscapeKey = 0x1B;

}  // namespace

bool CInput::FireCapture(uint8_t kind, uint16_t code)
{
    if (m_captureArmed != 0 && kind == kDeviceKey && code == kEscapeKey) {
        CancelCapture();
        return true;
    }
    // Kinds 1, 2 and 3 become the mask bits 1, 2 and 4; kind 0 would give a negative shift.
    const uint8_t kindBit = static_cast<uint8_t>(1u << (kind - 1));
    if (m_captureArmed == 0 || (m_captureKinds & kindBit) == 0) {
        return false;
    }
    // Disarm before calling: the callback may arm the next capture.
    auto callback = std::move(m_captureCallback);
    m_captureCallback = nullptr;
    m_captureArmed = 0;
    if (callback) {
        callback(INPUT_CAPTURE_DATA{kind, code});
    }
    return true;
}

void CInput::CancelCapture()
{
    m_captureCallback = nullptr;
    m_captureArmed = 0;
}

}  // namespace App
