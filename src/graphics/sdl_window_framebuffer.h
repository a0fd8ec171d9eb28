#pragma once
// Shows a software device's frames through the window's own framebuffer (SDL's window surface; shared memory with
// the X server where it has the extension). A software device's swap chain shows a frame from inside the present
// call: the call waits until the frame is rendered, then sends its pixels down the X socket, so the thread that
// presents can record nothing meanwhile and the device's threads sit idle while it sends. Frames rendered into
// images of the program's own can be shown whenever the program chooses, while the device renders the next one.
// Main thread, as every SDL video call.

#include <SDL.h>

#include <cstdint>

namespace Graphics {

class CSdlWindowFramebuffer {
public:
    // The order of a frame's four bytes a pixel.
    enum class ByteOrder { kBgra, kRgba };

    // Takes the window's framebuffer; false when it has none (the frames then go through a swap chain).
    bool Open(SDL_Window* pWindow);
    void Close() { m_window = nullptr; }
    bool IsOpen() const { return m_window != nullptr; }
    // The order in which the frames are best given: the framebuffer's own, so rows are copied as they stand.
    ByteOrder PreferredOrder() const { return m_order; }

    // Copies a frame, top row first, into the window and shows it. Where the window's size differs (a resize
    // not yet followed), what the two share is copied and the rest of the window shows black.
    bool Show(const uint8_t* pPixels, uint32_t width, uint32_t height, uint32_t pitch, ByteOrder order);

private:
    SDL_Surface* Surface();

    SDL_Window* m_window = nullptr;
    ByteOrder m_order = ByteOrder::kBgra;
};

}  // namespace Graphics
