#include "graphics/sdl_window_framebuffer.h"

#include <algorithm>
#include <cstring>

namespace Graphics {

namespace {

// Whether a surface stores red, green and blue in the bytes a frame of this order does, four bytes a pixel (what the
// fourth byte holds does not matter: a window's framebuffer has no alpha).
bool StoresLike(const SDL_PixelFormat& format, CSdlWindowFramebuffer::ByteOrder order)
{
    int bits = 0;
    Uint32 red = 0;
    Uint32 green = 0;
    Uint32 blue = 0;
    Uint32 alpha = 0;
    SDL_PixelFormatEnumToMasks(order == CSdlWindowFramebuffer::ByteOrder::kBgra ? SDL_PIXELFORMAT_BGRA32
                                                                                : SDL_PIXELFORMAT_RGBA32,
                               &bits, &red, &green, &blue, &alpha);
    return format.BytesPerPixel == 4 && format.Rmask == red && format.Gmask == green && format.Bmask == blue;
}

}  // namespace

bool CSdlWindowFramebuffer::Open(SDL_Window* pWindow)
{
    m_window = nullptr;
    if (pWindow == nullptr) {
        return false;
    }
    // Without this SDL may draw the framebuffer through a renderer of its own (OpenGL on the same software
    // rasteriser), which costs a copy more and a context beside the device.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    m_window = pWindow;
    const SDL_Surface* pSurface = Surface();
    if (pSurface == nullptr) {
        m_window = nullptr;
        return false;
    }
    m_order = StoresLike(*pSurface->format, ByteOrder::kRgba) ? ByteOrder::kRgba : ByteOrder::kBgra;
    return true;
}

SDL_Surface* CSdlWindowFramebuffer::Surface()
{
    // The window's surface is made again after every resize; SDL keeps the current one until then.
    return m_window != nullptr ? SDL_GetWindowSurface(m_window) : nullptr;
}

bool CSdlWindowFramebuffer::Show(const uint8_t* pPixels, uint32_t width, uint32_t height, uint32_t pitch,
                                 ByteOrder order)
{
    SDL_Surface* pSurface = Surface();
    if (pSurface == nullptr || pPixels == nullptr) {
        return false;
    }
    const uint32_t rows = std::min(height, static_cast<uint32_t>(std::max(pSurface->h, 0)));
    const uint32_t columns = std::min(width, static_cast<uint32_t>(std::max(pSurface->w, 0)));
    if (SDL_MUSTLOCK(pSurface) && SDL_LockSurface(pSurface) != 0) {
        return false;
    }
    if (columns < static_cast<uint32_t>(pSurface->w) || rows < static_cast<uint32_t>(pSurface->h)) {
        SDL_FillRect(pSurface, nullptr, SDL_MapRGB(pSurface->format, 0, 0, 0));
    }
    auto* pTarget = static_cast<uint8_t*>(pSurface->pixels);
    bool ok = true;
    if (StoresLike(*pSurface->format, order)) {
        for (size_t row = 0; row < rows; ++row) {
            std::memcpy(pTarget + row * pSurface->pitch, pPixels + row * pitch, static_cast<size_t>(columns) * 4);
        }
    } else {
        const uint32_t source = order == ByteOrder::kBgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32;
        ok = SDL_ConvertPixels(static_cast<int>(columns), static_cast<int>(rows), source, pPixels,
                               static_cast<int>(pitch), pSurface->format->format, pTarget, pSurface->pitch) == 0;
    }
    if (SDL_MUSTLOCK(pSurface)) {
        SDL_UnlockSurface(pSurface);
    }
    return ok && SDL_UpdateWindowSurface(m_window) == 0;
}

}  // namespace Graphics
