/*
 * Builds a DDS file in memory: the magic, a 124-byte header of 32-bit fields, then the pixels as
 * given. The order of the Put32 calls is the file layout, so adding or dropping one shifts
 * everything after it.
 */
#include "bake/dds_writer.h"

namespace Bake {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Least significant byte first on any host: 0x20534444 becomes 44 44 53 20.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

constexpr uint32_t kCaps = 0x1;
constexpr uint32_t kHeight = 0x2;
constexpr uint32_t kWidth = 0x4;
constexpr uint32_t kPitch = 0x8;
constexpr uint32_t kPixelFormat = 0x1000;
constexpr uint32_t kRgb = 0x40;
constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kLuminance = 0x20000;
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCubeAllFaces = 0xFE00;  // the cube-map bit and all six face bits

}  // namespace

std::vector<uint8_t> WriteDds(uint32_t width, uint32_t height, DdsFormat format, bool cube,
                              std::span<const uint8_t> pixels)
{
    const uint32_t bytesPerTexel = format == DdsFormat::Rgba8 ? 4 : 1;
    std::vector<uint8_t> out;
    out.reserve(128 + pixels.size());
    Put32(out, 0x20534444);  // "DDS "
    Put32(out, 124);
    Put32(out, kCaps | kHeight | kWidth | kPitch | kPixelFormat);
    Put32(out, height);
    Put32(out, width);
    // Bytes in one row: 256 texels take 1024 in Rgba8 and 256 in R8.
    Put32(out, width * bytesPerTexel);  // pitch
    Put32(out, 0);                      // depth
    Put32(out, 1);                      // mip count
    for (int i = 0; i < 11; ++i) {
        Put32(out, 0);
    }
    // DDS_PIXELFORMAT
    Put32(out, 32);
    // Both branches write seven fields, which with the size above fill the 32-byte block.
    if (format == DdsFormat::Rgba8) {
        Put32(out, kRgb | kAlphaPixels);
        Put32(out, 0);
        Put32(out, 32);
        Put32(out, 0x000000FF);
        Put32(out, 0x0000FF00);
        Put32(out, 0x00FF0000);
        Put32(out, 0xFF000000);
    } else {
        Put32(out, kLuminance);
        Put32(out, 0);
        Put32(out, 8);
        Put32(out, 0xFF);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
    }
    Put32(out, kCapsTexture | (cube ? kCapsComplex : 0));
    Put32(out, cube ? kCubeAllFaces : 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // The pixels must match the header: a 64 × 64 Rgba8 cube takes 64 × 64 × 4 × 6 = 98304 bytes.
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

}  // namespace Bake
