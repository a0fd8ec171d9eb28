/*
 * Reads an icon file into memory and decodes one of its images to top-down RGBA. ReadIconFile
 * limits the size and loads the bytes, DecodeIcon ranks the directory's entries, and DecodeImage
 * checks and converts a single bitmap. A rejected image makes DecodeIcon go on to the next entry.
 * Offsets and sizes come from the file, so they are checked against the buffer before being used.
 */
#include "platform/icon_file.h"

#include <cstdlib>
#include <fstream>

#include "core/utf.h"

namespace App {

namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxIconSide = 1024;
constexpr std::streamsize kMaxFileSize = 4 << 20;
constexpr uint32_t kStandardSide = 32;

// Reads little-endian and does no bounds check; the caller must have made sure that offset + 1 is
// inside the span.
uint16_t ReadU16(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// One image: a BITMAPINFOHEADER, the colour rows bottom-up (each padded to 4 bytes), then the 1-bit mask rows.
bool DecodeImage(std::span<const uint8_t> image, IconImage& out)
{
    if (image.size() < kInfoHeaderSize || ReadU32(image, 0) < kInfoHeaderSize) {
        return false;  // a PNG-compressed entry or a broken header
    }
    const uint32_t headerSize = ReadU32(image, 0);
    const auto width = static_cast<int32_t>(ReadU32(image, 4));
    const auto doubledHeight = static_cast<int32_t>(ReadU32(image, 8));
    const uint16_t bitsPerPixel = ReadU16(image, 14);
    const uint32_t compression = ReadU32(image, 16);
    // The stored height counts colour and mask rows together, so a 32-pixel image says 64 and an
    // odd value is invalid.
    if (width <= 0 || doubledHeight <= 0 || doubledHeight % 2 != 0 || compression != 0 ||
        (bitsPerPixel != 32 && bitsPerPixel != 24)) {
        return false;
    }
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(doubledHeight / 2);
    // Limiting the sides keeps the size arithmetic below small, and the header check keeps the
    // later subtractions from wrapping.
    if (w > kMaxIconSide || h > kMaxIconSide || headerSize > image.size()) {
        return false;
    }
    // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which takes 16
    // bytes.
    const size_t colourStride = ((static_cast<size_t>(w) * bitsPerPixel + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const size_t colourBytes = colourStride * h;
    const size_t maskBytes = maskStride * h;
    // A missing or cut-off mask is accepted, and pixels that would need it become opaque; missing
    // colour rows are not.
    const bool hasMask = image.size() - headerSize >= colourBytes + maskBytes;
    if (image.size() - headerSize < colourBytes) {
        return false;
    }
    const std::span<const uint8_t> colour = image.subspan(headerSize, colourBytes);
    const std::span<const uint8_t> mask = hasMask ? image.subspan(headerSize + colourBytes, maskBytes)
                                                  : std::span<const uint8_t>();

    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    bool anyAlpha = false;
    const size_t pixelBytes = bitsPerPixel / 8;
    for (uint32_t row = 0; row < h; ++row) {
        // Flips the image, as target row 0 comes from the last stored row.
        const size_t sourceRow = (h - 1 - row) * colourStride;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* source = &colour[sourceRow + x * pixelBytes];
            uint8_t* target = &out.rgba[(static_cast<size_t>(row) * w + x) * 4];
            // The file stores blue, green, red, so the first and third bytes swap places.
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = bitsPerPixel == 32 ? source[3] : 255;
            anyAlpha = anyAlpha || (bitsPerPixel == 32 && source[3] != 0);
        }
    }
    // Without alpha (24-bit, or 32-bit with an empty alpha channel) the mask says which pixels are transparent.
    if (!anyAlpha || bitsPerPixel == 24) {
        for (uint32_t row = 0; row < h; ++row) {
            for (uint32_t x = 0; x < w; ++x) {
                bool transparent = false;
                if (!mask.empty()) {
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 with bit 0x20.
                    const uint8_t bits = mask[(h - 1 - row) * maskStride + x / 8];
                    transparent = (bits & (0x80 >> (x % 8))) != 0;
                }
                out.rgba[(static_cast<size_t>(row) * w + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return true;
}

}  // namespace

bool DecodeIcon(std::span<const uint8_t> file, IconImage& out)
{
    if (file.size() < kDirectorySize || ReadU16(file, 0) != 0 || ReadU16(file, 2) != 1) {
        return false;
    }
    const uint16_t count = ReadU16(file, 4);
    if (count == 0 || file.size() < kDirectorySize + static_cast<size_t>(count) * kEntrySize) {
        return false;
    }
    // Entries in order of preference: nearest the standard size, then the larger.
    int bestEntry = -1;
    uint32_t bestDistance = 0;
    uint32_t bestSide = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = kDirectorySize + static_cast<size_t>(i) * kEntrySize;
        // The width is a single byte, in which 0 stands for 256.
        const uint32_t side = file[entry] == 0 ? 256 : file[entry];
        const uint32_t distance = side > kStandardSide ? side - kStandardSide : kStandardSide - side;
        // Sides 16 and 48 are both 16 away from 32, and the tie goes to 48.
        if (bestEntry < 0 || distance < bestDistance || (distance == bestDistance && side > bestSide)) {
            bestEntry = i;
            bestDistance = distance;
            bestSide = side;
        }
    }
    // Try the preferred entry first, then every other one, so one broken image does not lose the icon.
    for (int pass = 0; pass <= count; ++pass) {
        // Pass 0 takes the best entry and passes 1 to count map to entries 0 to count - 1, which
        // is why the loop runs to count inclusive.
        const int index = pass == 0 ? bestEntry : pass - 1;
        if (pass > 0 && index == bestEntry) {
            continue;
        }
        const size_t entry = kDirectorySize + static_cast<size_t>(index) * kEntrySize;
        const uint32_t size = ReadU32(file, entry + 8);
        const uint32_t offset = ReadU32(file, entry + 12);
        // Comparing size with the space left after offset avoids adding two 32-bit values, whose
        // sum could wrap and pass.
        if (offset > file.size() || size > file.size() - offset) {
            continue;
        }
        if (DecodeImage(file.subspan(offset, size), out)) {
            return true;
        }
    }
    // Clears whatever the caller had in out once every entry has failed; the header checks above
    // return without touching it.
    out = IconImage{};
    return false;
}

bool ReadIconFile(const std::u16string& path, IconImage& out)
{
    // Opening at the end lets tellg give the file's size, so the limit is checked before memory is
    // allocated; seekg must then rewind before the read.
    std::ifstream stream(Util::WideToUtf8(path), std::ios::binary | std::ios::ate);
    if (!stream) {
        return false;
    }
    const std::streamsize size = stream.tellg();
    if (size <= 0 || size > kMaxFileSize) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.seekg(0);
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return false;
    }
    return DecodeIcon(bytes, out);
}

}  // namespace App
