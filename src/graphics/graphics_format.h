#pragma once
// The engine's pixel formats. Values 1-115 are the DXGI format numbers the game's files and tables use (2
// R32G32B32A32_FLOAT, 28 R8G8B8A8_UNORM, 40 D32_FLOAT, 45 D24_UNORM_S8_UINT, 61 R8_UNORM ...); 116-118 close DXGI's
// gap before P208, V208 and V408 (130-132) and 119 stands for FORCE_UINT. The Vulkan backend maps them to VkFormat.

#include <cstdint>

namespace Graphics {

using GraphicsFormat = uint32_t;

inline constexpr GraphicsFormat kFormatUnknown = 0;
inline constexpr GraphicsFormat kFormatR32G32B32A32Float = 2;
inline constexpr GraphicsFormat kFormatR32G32B32Float = 6;
inline constexpr GraphicsFormat kFormatR16G16B16A16Float = 10;
inline constexpr GraphicsFormat kFormatR16G16B16A16Sint = 14;
inline constexpr GraphicsFormat kFormatR32G32Float = 16;
inline constexpr GraphicsFormat kFormatR32G32Uint = 17;
inline constexpr GraphicsFormat kFormatD32FloatS8X24Uint = 20;
inline constexpr GraphicsFormat kFormatR8G8B8A8Unorm = 28;
inline constexpr GraphicsFormat kFormatR8G8B8A8Uint = 30;
inline constexpr GraphicsFormat kFormatR16G16Uint = 36;
inline constexpr GraphicsFormat kFormatD32Float = 40;
inline constexpr GraphicsFormat kFormatR32Float = 41;
inline constexpr GraphicsFormat kFormatR32Uint = 42;
inline constexpr GraphicsFormat kFormatD24UnormS8Uint = 45;
inline constexpr GraphicsFormat kFormatD16Unorm = 55;
inline constexpr GraphicsFormat kFormatR16Uint = 57;
inline constexpr GraphicsFormat kFormatR8Unorm = 61;
inline constexpr GraphicsFormat kFormatB8G8R8A8Unorm = 87;
inline constexpr GraphicsFormat kFormatForceUint = 119;

// DXGI format numbers that matter outside the engine's own numbering.
inline constexpr uint32_t kDxgiP208 = 130;
inline constexpr uint32_t kDxgiV208 = 131;
inline constexpr uint32_t kDxgiV408 = 132;
inline constexpr uint32_t kDxgiForceUint = 0xFFFFFFFFu;

// Engine format → DXGI number: identity for 1-115, 116-118 → 130-132, 119 → 0xFFFFFFFF, anything else 0.
uint32_t ToDXGIFormat(GraphicsFormat format);
// The inverse: 130-132 → 116-118, 0xFFFFFFFF → 119, anything outside 1-115 → 0.
GraphicsFormat FromDXGIFormat(uint32_t dxgi);
// Bits per pixel of a DXGI format (block formats per texel); 0 for unknown numbers and 116-129 and above 132.
uint32_t BitsPerPixel(uint32_t dxgi);
// Depth-stencil formats (and their typeless and view relatives), which textures from files may not use when they
// have a stencil plane.
bool IsDepthStencilFormat(uint32_t dxgi);
// The number of planes the format has: 2 for depth with stencil and the two-plane video formats, 3 for V208 and
// V408, else 1; 0 for unknown numbers.
uint32_t PlaneCount(uint32_t dxgi);

}  // namespace Graphics
