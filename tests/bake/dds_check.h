#pragma once
// Checks a DDS file the way the game's loader will: the frame, the legacy pixel formats it accepts, the cube-map
// faces, the size limits and that the pixel data covers every subresource. Empty when the file is accepted.

#include <cstdint>
#include <span>
#include <string>

namespace BakeTest {

struct DdsInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t arraySize = 1;  // 6 for a cube map
    bool cube = false;
    int bitsPerPixel = 0;
};

std::string CheckDds(std::span<const uint8_t> file, DdsInfo& info);

}  // namespace BakeTest
