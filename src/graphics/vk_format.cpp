/*
 * Translates the engine's format numbers to Vulkan's and answers what a Vulkan format contains. An
 * entry's position in the table is its key, so one added or dropped in the middle would shift
 * every later format. The mapping goes one way: several numbers share one Vulkan format, as 44 to
 * 47 all give VK_FORMAT_D24_UNORM_S8_UINT, so what set them apart, such as the depth or stencil
 * aspect, must be taken from the engine format before converting. HasStencil and IsDepthFormat
 * work on the converted value.
 */
#include "graphics/vk_format.h"

#include <iterator>

namespace Graphics {

namespace {

// Indexed by DXGI number 0-115.
constexpr VkFormat kFormats[116] = {
    VK_FORMAT_UNDEFINED,                 // 0 UNKNOWN
    VK_FORMAT_R32G32B32A32_UINT,         // 1 R32G32B32A32_TYPELESS
    VK_FORMAT_R32G32B32A32_SFLOAT,       // 2
    VK_FORMAT_R32G32B32A32_UINT,         // 3
    VK_FORMAT_R32G32B32A32_SINT,         // 4
    VK_FORMAT_R32G32B32_UINT,            // 5 R32G32B32_TYPELESS
    VK_FORMAT_R32G32B32_SFLOAT,          // 6
    VK_FORMAT_R32G32B32_UINT,            // 7
    VK_FORMAT_R32G32B32_SINT,            // 8
    VK_FORMAT_R16G16B16A16_UINT,         // 9 R16G16B16A16_TYPELESS
    VK_FORMAT_R16G16B16A16_SFLOAT,       // 10
    VK_FORMAT_R16G16B16A16_UNORM,        // 11
    VK_FORMAT_R16G16B16A16_UINT,         // 12
    VK_FORMAT_R16G16B16A16_SNORM,        // 13
    VK_FORMAT_R16G16B16A16_SINT,         // 14
    VK_FORMAT_R32G32_UINT,               // 15 R32G32_TYPELESS
    VK_FORMAT_R32G32_SFLOAT,             // 16
    VK_FORMAT_R32G32_UINT,               // 17
    VK_FORMAT_R32G32_SINT,               // 18
    VK_FORMAT_D32_SFLOAT_S8_UINT,        // 19 R32G8X24_TYPELESS
    VK_FORMAT_D32_SFLOAT_S8_UINT,        // 20 D32_FLOAT_S8X24_UINT
    VK_FORMAT_D32_SFLOAT_S8_UINT,        // 21 R32_FLOAT_X8X24_TYPELESS (depth aspect)
    VK_FORMAT_D32_SFLOAT_S8_UINT,        // 22 X32_TYPELESS_G8X24_UINT (stencil aspect)
    VK_FORMAT_A2B10G10R10_UINT_PACK32,   // 23 R10G10B10A2_TYPELESS
    VK_FORMAT_A2B10G10R10_UNORM_PACK32,  // 24
    VK_FORMAT_A2B10G10R10_UINT_PACK32,   // 25
    VK_FORMAT_B10G11R11_UFLOAT_PACK32,   // 26 R11G11B10_FLOAT
    VK_FORMAT_R8G8B8A8_UNORM,            // 27 R8G8B8A8_TYPELESS
    VK_FORMAT_R8G8B8A8_UNORM,            // 28
    VK_FORMAT_R8G8B8A8_SRGB,             // 29
    VK_FORMAT_R8G8B8A8_UINT,             // 30
    VK_FORMAT_R8G8B8A8_SNORM,            // 31
    VK_FORMAT_R8G8B8A8_SINT,             // 32
    VK_FORMAT_R16G16_UINT,               // 33 R16G16_TYPELESS
    VK_FORMAT_R16G16_SFLOAT,             // 34
    VK_FORMAT_R16G16_UNORM,              // 35
    VK_FORMAT_R16G16_UINT,               // 36
    VK_FORMAT_R16G16_SNORM,              // 37
    VK_FORMAT_R16G16_SINT,               // 38
    VK_FORMAT_D32_SFLOAT,                // 39 R32_TYPELESS (the typeless form of depth targets)
    VK_FORMAT_D32_SFLOAT,                // 40 D32_FLOAT
    VK_FORMAT_R32_SFLOAT,                // 41
    VK_FORMAT_R32_UINT,                  // 42
    VK_FORMAT_R32_SINT,                  // 43
    VK_FORMAT_D24_UNORM_S8_UINT,         // 44 R24G8_TYPELESS
    VK_FORMAT_D24_UNORM_S8_UINT,         // 45 D24_UNORM_S8_UINT
    VK_FORMAT_D24_UNORM_S8_UINT,         // 46 R24_UNORM_X8_TYPELESS (depth aspect)
    VK_FORMAT_D24_UNORM_S8_UINT,         // 47 X24_TYPELESS_G8_UINT (stencil aspect)
    VK_FORMAT_R8G8_UNORM,                // 48 R8G8_TYPELESS
    VK_FORMAT_R8G8_UNORM,                // 49
    VK_FORMAT_R8G8_UINT,                 // 50
    VK_FORMAT_R8G8_SNORM,                // 51
    VK_FORMAT_R8G8_SINT,                 // 52
    VK_FORMAT_D16_UNORM,                 // 53 R16_TYPELESS (the typeless form of depth targets)
    VK_FORMAT_R16_SFLOAT,                // 54
    VK_FORMAT_D16_UNORM,                 // 55 D16_UNORM
    VK_FORMAT_R16_UNORM,                 // 56
    VK_FORMAT_R16_UINT,                  // 57
    VK_FORMAT_R16_SNORM,                 // 58
    VK_FORMAT_R16_SINT,                  // 59
    VK_FORMAT_R8_UNORM,                  // 60 R8_TYPELESS
    VK_FORMAT_R8_UNORM,                  // 61
    VK_FORMAT_R8_UINT,                   // 62
    VK_FORMAT_R8_SNORM,                  // 63
    VK_FORMAT_R8_SINT,                   // 64
    VK_FORMAT_UNDEFINED,                 // 65 A8_UNORM
    VK_FORMAT_UNDEFINED,                 // 66 R1_UNORM
    VK_FORMAT_E5B9G9R9_UFLOAT_PACK32,    // 67 R9G9B9E5_SHAREDEXP
    VK_FORMAT_B8G8R8G8_422_UNORM,        // 68 R8G8_B8G8_UNORM
    VK_FORMAT_G8B8G8R8_422_UNORM,        // 69 G8R8_G8B8_UNORM
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,      // 70 BC1_TYPELESS
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,      // 71
    VK_FORMAT_BC1_RGBA_SRGB_BLOCK,       // 72
    VK_FORMAT_BC2_UNORM_BLOCK,           // 73
    VK_FORMAT_BC2_UNORM_BLOCK,           // 74
    VK_FORMAT_BC2_SRGB_BLOCK,            // 75
    VK_FORMAT_BC3_UNORM_BLOCK,           // 76
    VK_FORMAT_BC3_UNORM_BLOCK,           // 77
    VK_FORMAT_BC3_SRGB_BLOCK,            // 78
    VK_FORMAT_BC4_UNORM_BLOCK,           // 79
    VK_FORMAT_BC4_UNORM_BLOCK,           // 80
    VK_FORMAT_BC4_SNORM_BLOCK,           // 81
    VK_FORMAT_BC5_UNORM_BLOCK,           // 82
    VK_FORMAT_BC5_UNORM_BLOCK,           // 83
    VK_FORMAT_BC5_SNORM_BLOCK,           // 84
    VK_FORMAT_R5G6B5_UNORM_PACK16,       // 85 B5G6R5_UNORM
    VK_FORMAT_A1R5G5B5_UNORM_PACK16,     // 86 B5G5R5A1_UNORM
    VK_FORMAT_B8G8R8A8_UNORM,            // 87
    VK_FORMAT_B8G8R8A8_UNORM,            // 88 B8G8R8X8_UNORM (alpha read as written)
    VK_FORMAT_UNDEFINED,                 // 89 R10G10B10_XR_BIAS_A2_UNORM
    VK_FORMAT_B8G8R8A8_UNORM,            // 90 B8G8R8A8_TYPELESS
    VK_FORMAT_B8G8R8A8_SRGB,             // 91
    VK_FORMAT_B8G8R8A8_UNORM,            // 92 B8G8R8X8_TYPELESS
    VK_FORMAT_B8G8R8A8_SRGB,             // 93
    VK_FORMAT_BC6H_UFLOAT_BLOCK,         // 94
    VK_FORMAT_BC6H_UFLOAT_BLOCK,         // 95
    VK_FORMAT_BC6H_SFLOAT_BLOCK,         // 96
    VK_FORMAT_BC7_UNORM_BLOCK,           // 97
    VK_FORMAT_BC7_UNORM_BLOCK,           // 98
    VK_FORMAT_BC7_SRGB_BLOCK,            // 99
    VK_FORMAT_UNDEFINED,                 // 100 AYUV
    VK_FORMAT_UNDEFINED,                 // 101 Y410
    VK_FORMAT_UNDEFINED,                 // 102 Y416
    VK_FORMAT_UNDEFINED,                 // 103 NV12
    VK_FORMAT_UNDEFINED,                 // 104 P010
    VK_FORMAT_UNDEFINED,                 // 105 P016
    VK_FORMAT_UNDEFINED,                 // 106 420_OPAQUE
    VK_FORMAT_G8B8G8R8_422_UNORM,        // 107 YUY2
    VK_FORMAT_UNDEFINED,                 // 108 Y210
    VK_FORMAT_UNDEFINED,                 // 109 Y216
    VK_FORMAT_UNDEFINED,                 // 110 NV11
    VK_FORMAT_UNDEFINED,                 // 111 AI44
    VK_FORMAT_UNDEFINED,                 // 112 IA44
    VK_FORMAT_UNDEFINED,                 // 113 P8
    VK_FORMAT_UNDEFINED,                 // 114 A8P8
    VK_FORMAT_A4R4G4B4_UNORM_PACK16,     // 115 B4G4R4A4_UNORM
};

}  // namespace

// Packed formats look reversed but hold the same bits: DXGI names channels from the lowest bit up,
// Vulkan's PACK formats from the highest down. So 85, B5G6R5 with blue in the low five bits,
// becomes VK_FORMAT_R5G6B5_UNORM_PACK16, and 24 becomes VK_FORMAT_A2B10G10R10_UNORM_PACK32. The
// result says nothing of whether the device supports the format.
VkFormat ToVkFormat(GraphicsFormat format)
{
    const uint32_t dxgi = ToDXGIFormat(format);
    // The table ends at 115, so 116 and above give VK_FORMAT_UNDEFINED just as the entries without
    // an equivalent do, and a caller has one value to test for.
    return dxgi < std::size(kFormats) ? kFormats[dxgi] : VK_FORMAT_UNDEFINED;
}

// Maps an engine format to an engine format, so the result still has to go through ToVkFormat.
// Vulkan wants a pipeline's colour format to match the view it renders to, so both must be made
// from the result of this call. A narrowed pixel shrinks from 16 bytes to 8, and each value keeps
// 11 significant bits: 2049 is stored as 2048, and finite values end at 65504.
GraphicsFormat ColourTargetFormat(GraphicsFormat format)
{
    // A single value is matched, so the typeless and integer forms of four 32-bit channels pass
    // through unchanged.
    return format == kFormatR32G32B32A32Float ? kFormatR16G16B16A16Float : format;
}

// Tells whether an image has a stencil aspect, beside depth or alone. Of the formats the table
// yields, two qualify: VK_FORMAT_D32_SFLOAT_S8_UINT, from 19 to 22, and
// VK_FORMAT_D24_UNORM_S8_UINT, from 44 to 47. The last two tested here are not in the table and
// can only come from elsewhere.
bool HasStencil(VkFormat format)
{
    return format == VK_FORMAT_D24_UNORM_S8_UINT || format == VK_FORMAT_D32_SFLOAT_S8_UINT ||
           format == VK_FORMAT_D16_UNORM_S8_UINT || format == VK_FORMAT_S8_UINT;
}

// True for the stencil-only VK_FORMAT_S8_UINT as well, through HasStencil, so the answer alone
// does not prove a depth aspect. Typeless numbers follow the table: 39 and 53 convert to depth
// formats and give true, while 41 and 56, colour formats of the same widths, give false.
// VK_FORMAT_UNDEFINED gives false.
bool IsDepthFormat(VkFormat format)
{
    return format == VK_FORMAT_D16_UNORM || format == VK_FORMAT_D32_SFLOAT || format == VK_FORMAT_X8_D24_UNORM_PACK32 ||
           HasStencil(format);
}

}  // namespace Graphics
