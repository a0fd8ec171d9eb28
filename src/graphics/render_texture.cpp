/*
 * Render-target helpers: a truncating name copy, a depth format table and a size clamp.
 */
#include "graphics/render_texture.h"

#include <algorithm>

namespace Graphics {

void CRenderTexture::SetName(std::string_view name)
{
    const size_t length = std::min(name.size(), sizeof(m_name) - 1);
    std::copy_n(name.data(), length, m_name);
    m_name[length] = '\0';
}

DepthFormats DepthTextureFormats(GraphicsFormat depthFormat)
{
    switch (depthFormat) {
    case kFormatD32FloatS8X24Uint: return {19, 21};
    case kFormatD32Float: return {39, 41};
    case kFormatD24UnormS8Uint: return {44, 46};
    case kFormatD16Unorm: return {53, 56};
    default: return {};
    }
}

uint32_t TargetSide(uint32_t full, uint32_t downscaleShift)
{
    // Shifting 32 bits by 32 or more is undefined in C++, so it counts as zero; 8 shifted by 2
    // gives 2, raised to 4.
    const uint32_t shifted = downscaleShift >= 32 ? 0 : full >> downscaleShift;
    return std::max(shifted, 4u);
}

}  // namespace Graphics
