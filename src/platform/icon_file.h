#pragma once
// The window icon: a reader for Windows icon files (.ico) holding uncompressed 32-bit or 24-bit images. The file is
// outside input: every size and offset is checked against the file before it is used.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace App {

struct IconImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // top row first, 4 bytes a pixel
};

// The image whose size is nearest the standard 32 x 32 icon (the larger one on a tie); false when the file holds
// no image this reader can decode.
bool DecodeIcon(std::span<const uint8_t> file, IconImage& out);
// Reads the file (at most 4 MiB) and decodes it; false when it is missing or not readable.
bool ReadIconFile(const std::u16string& path, IconImage& out);

}  // namespace App
