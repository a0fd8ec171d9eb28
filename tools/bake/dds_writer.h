#pragma once
// DDS files in the legacy layouts the game's loader accepts: "DDS ", the 124-byte header with its pixel format,
// one mip level, and either one 2-D image or the six faces of a cube map.

#include <cstdint>
#include <span>
#include <vector>

namespace Bake {

enum class DdsFormat {
    Rgba8,  // RGB 32 with masks 0xFF, 0xFF00, 0xFF0000, 0xFF000000: R8G8B8A8_UNORM
    R8,     // luminance 8 with mask 0xFF: R8_UNORM
};

// pixels: width × height texels per face, faces back to back (+X, -X, +Y, -Y, +Z, -Z for a cube).
std::vector<uint8_t> WriteDds(uint32_t width, uint32_t height, DdsFormat format, bool cube,
                              std::span<const uint8_t> pixels);

}  // namespace Bake
