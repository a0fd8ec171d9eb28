/*
 * Reads a DDS header field by field and decides whether the texture is acceptable, returning a
 * reason on refusal and an empty string on success. The checks run in a fixed order: length,
 * frame, pixel format, cube faces, mip and size limits, then the byte count, which relies on the
 * limits tested before it. The output structure is reset first and filled along the way, so after
 * a refusal it may be partly set.
 */
#include "bake/dds_check.h"

namespace BakeTest {

namespace {

// Assembles a little-endian value from single bytes, so neither host byte order nor alignment
// matters. The caller must make sure that at + 3 still lies inside the span.
uint32_t U32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Legacy {
    uint32_t flags;
    uint32_t bits;
    uint32_t r, g, b, a;
    int bitsPerPixel;
};

// The uncompressed legacy layouts of the loader's table.
constexpr Legacy kLegacy[] = {
    {0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 32},     {0x40, 32, 0xFFFF, 0xFFFF0000, 0, 0, 32},
    {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32},     {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, 32},
    {0x40, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 32}, {0x40, 32, 0xFFFFFFFF, 0, 0, 0, 32},
    {0x40, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 16},            {0x40, 16, 0xF800, 0x7E0, 0x1F, 0, 16},
    {0x40, 16, 0xF00, 0xF0, 0xF, 0xF000, 16},               {0x20000, 8, 0xFF, 0, 0, 0, 8},
    {0x20000, 16, 0xFF, 0, 0, 0xFF00, 16},                  {0x20000, 16, 0xFFFF, 0, 0, 0, 16},
};

}  // namespace

std::string CheckDds(std::span<const uint8_t> file, DdsInfo& info)
{
    info = DdsInfo{};
    if (file.size() < 128) {
        return "shorter than 128 bytes";
    }
    if (U32(file, 0) != 0x20534444 || U32(file, 4) != 124 || U32(file, 76) != 32) {
        return "not a DDS frame";
    }
    const uint32_t headerFlags = U32(file, 8);
    info.height = U32(file, 12);
    info.width = U32(file, 16);
    const uint32_t mips = U32(file, 28) == 0 ? 1 : U32(file, 28);
    const uint32_t pfFlags = U32(file, 80);
    if ((pfFlags & 4) != 0) {
        return "four-character-code formats are not what the baker writes";
    }
    // Alpha-pixel bit (1) rides along with RGB; the loader matches on the format flags.
    const uint32_t kind = pfFlags & ~1u;
    const Legacy* format = nullptr;
    for (const Legacy& legacy : kLegacy) {
        if (legacy.flags == kind && legacy.bits == U32(file, 88) && legacy.r == U32(file, 92) &&
            legacy.g == U32(file, 96) && legacy.b == U32(file, 100) && legacy.a == U32(file, 104)) {
            format = &legacy;
        }
    }
    if (format == nullptr) {
        return "pixel format not in the loader's table";
    }
    info.bitsPerPixel = format->bitsPerPixel;
    if ((headerFlags & 0x800000) != 0) {
        return "volume textures are not baked";
    }
    const uint32_t caps2 = U32(file, 112);
    if ((caps2 & 0x200) != 0) {
        // The mask joins the cube bit 0x200 with the six face bits 0x400 to 0x8000.
        if ((caps2 & 0xFE00) != 0xFE00) {
            return "a cube map without all six faces";
        }
        info.cube = true;
        info.arraySize = 6;
    }
    if (mips > 15) {
        return "more than 15 mip levels";
    }
    if (info.width == 0 || info.height == 0 || info.width > 16384 || info.height > 16384) {
        return "size outside the 2-D limits";
    }
    // Needs 64 bits: one 16384 x 16384 level at 32 bits per pixel takes 1 GiB, so six layers
    // exceed a 32-bit sum.
    uint64_t needed = 0;
    for (uint32_t layer = 0; layer < info.arraySize; ++layer) {
        uint32_t w = info.width;
        uint32_t h = info.height;
        for (uint32_t mip = 0; mip < mips; ++mip) {
            needed += (static_cast<uint64_t>(w) * static_cast<uint64_t>(format->bitsPerPixel) + 7) / 8 * h;
            // Halving stops at 1. An 8 x 2 image at 32 bits per pixel with four levels needs 64 +
            // 16 + 8 + 4 = 92 bytes.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    // The length test at the top keeps this subtraction from wrapping. Bytes left over after the
    // last level are accepted.
    if (needed > file.size() - 128) {
        return "pixel data shorter than its subresources";
    }
    return {};
}

}  // namespace BakeTest
