#pragma once
// Reading GPU images back for the renderer's tests and benchmarks, and writing them as PNG so a person can look.

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics {
class CVkGraphics;
class CVkTexture;
}  // namespace Graphics

namespace TestSupport {

// Copies an image in its shader-read layout into bytes (bytesPerPixel each), top row first; empty on failure.
std::vector<uint8_t> ReadImage(Graphics::CVkGraphics& backend, const Graphics::CVkTexture& texture, uint32_t width,
                               uint32_t height, uint32_t bytesPerPixel);
// The same for a float image of 32-bit or 16-bit channels (float colour targets are kept at 16 bits), as floats.
std::vector<float> ReadFloatImage(Graphics::CVkGraphics& backend, const Graphics::CVkTexture& texture, uint32_t width,
                                  uint32_t height, uint32_t channels);
// An IEEE half as a float (subnormals, infinities and NaNs included).
float HalfToFloat(uint16_t half);
// An 8-bit RGBA image as a PNG file; false when it cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);
// A PNG file as 8-bit RGBA, top row first; empty when it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path, uint32_t& width, uint32_t& height);

}  // namespace TestSupport
