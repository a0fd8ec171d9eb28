/*
 * Translates between the engine's closed-up format numbers and DXGI's, and answers size, depth and
 * plane questions by testing number ranges. The two converters undo each other for every format
 * they know. The three queries take DXGI numbers, so an engine value from 116 to 119 has to pass
 * through ToDXGIFormat before it is asked about.
 */
#include "graphics/graphics_format.h"

namespace Graphics {

uint32_t ToDXGIFormat(GraphicsFormat format)
{
    if (format >= 1 && format <= 115) {
        return format;
    }
    // Engine 117 becomes 117 - 116 + 130 = 131, the number of V208.
    if (format >= 116 && format <= 118) {
        return format - 116 + kDxgiP208;
    }
    if (format == kFormatForceUint) {
        return kDxgiForceUint;
    }
    return 0;
}

GraphicsFormat FromDXGIFormat(uint32_t dxgi)
{
    if (dxgi >= 1 && dxgi <= 115) {
        return dxgi;
    }
    if (dxgi >= kDxgiP208 && dxgi <= kDxgiV408) {
        return dxgi - kDxgiP208 + 116;
    }
    if (dxgi == kDxgiForceUint) {
        return kFormatForceUint;
    }
    return kFormatUnknown;
}

uint32_t BitsPerPixel(uint32_t dxgi)
{
    if (dxgi >= 1 && dxgi <= 4) {
        return 128;
    }
    if (dxgi >= 5 && dxgi <= 8) {
        return 96;
    }
    if ((dxgi >= 9 && dxgi <= 22) || dxgi == 102 || dxgi == 108 || dxgi == 109) {
        return 64;  // 16-bit RGBA, 32-bit RG, 32-bit depth with stencil, Y416, Y210, Y216
    }
    if ((dxgi >= 23 && dxgi <= 47) || (dxgi >= 67 && dxgi <= 69) || (dxgi >= 87 && dxgi <= 93) || dxgi == 100 ||
        dxgi == 101 || dxgi == 107) {
        return 32;
    }
    // P010 and P016 keep 16-bit samples with two chroma values per four pixels: 16 + 2 * 16 / 4 =
    // 24.
    if (dxgi == 104 || dxgi == 105 || dxgi == kDxgiV408) {
        return 24;
    }
    if ((dxgi >= 48 && dxgi <= 59) || dxgi == 85 || dxgi == 86 || dxgi == 114 || dxgi == 115 || dxgi == kDxgiP208 ||
        dxgi == kDxgiV208) {
        return 16;
    }
    if (dxgi == 103 || dxgi == 106 || dxgi == 110) {
        return 12;  // NV12, 420_OPAQUE, NV11
    }
    // The block formats here take 16 bytes for 4 by 4 texels: 128 / 16 = 8.
    if ((dxgi >= 60 && dxgi <= 65) || (dxgi >= 73 && dxgi <= 78) || (dxgi >= 82 && dxgi <= 84) ||
        (dxgi >= 94 && dxgi <= 99) || (dxgi >= 111 && dxgi <= 113)) {
        return 8;
    }
    if ((dxgi >= 70 && dxgi <= 72) || (dxgi >= 79 && dxgi <= 81)) {
        return 4;  // BC1, BC4
    }
    if (dxgi == 66) {
        return 1;
    }
    return 0;
}

bool IsDepthStencilFormat(uint32_t dxgi)
{
    return (dxgi >= 19 && dxgi <= 22) || dxgi == 40 || (dxgi >= 44 && dxgi <= 47) || dxgi == 55;
}

uint32_t PlaneCount(uint32_t dxgi)
{
    // Unknown numbers have to leave here, or the last return would give them one plane.
    if (BitsPerPixel(dxgi) == 0) {
        return 0;
    }
    if ((dxgi >= 19 && dxgi <= 22) || (dxgi >= 44 && dxgi <= 47) || dxgi == 103 || dxgi == 104 || dxgi == 105 ||
        dxgi == 106 || dxgi == 110 || dxgi == kDxgiP208) {
        return 2;
    }
    if (dxgi == kDxgiV208 || dxgi == kDxgiV408) {
        return 3;
    }
    return 1;
}

}  // namespace Graphics
