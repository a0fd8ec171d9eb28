#pragma once
// The engine's formats (DXGI numbering) as Vulkan formats. Typeless formats map to a typed member of their family
// that views can reinterpret; formats Vulkan has no equivalent for (planar video, palettes, 1-bit) map to
// VK_FORMAT_UNDEFINED and are refused where they would be made.

#include <vulkan/vulkan.h>

#include "graphics/graphics_format.h"

namespace Graphics {

VkFormat ToVkFormat(GraphicsFormat format);
// The format a colour target of the given engine format is made in. Four 32-bit floats are kept as four 16-bit
// floats: what the renderer stores in its float targets (colours read from 8-bit textures, unit normals, lit
// colours well inside half range) survives, and a software device writes and reads half the bytes per pixel.
// Every other format is made as it is named.
GraphicsFormat ColourTargetFormat(GraphicsFormat format);
bool HasStencil(VkFormat format);
bool IsDepthFormat(VkFormat format);

}  // namespace Graphics
