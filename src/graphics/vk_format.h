#pragma once
// The engine's formats (DXGI numbering) as Vulkan formats. Typeless formats map to a typed member of their family
// that views can reinterpret; formats Vulkan has no equivalent for (planar video, palettes, 1-bit) map to
// VK_FORMAT_UNDEFINED and are refused where they would be made.

#include <vulkan/vulkan.h>

#include "graphics/graphics_format.h"

namespace Graphics {

VkFormat ToVkFormat(GraphicsFormat format);
bool HasStencil(VkFormat format);
bool IsDepthFormat(VkFormat format);

}  // namespace Graphics
