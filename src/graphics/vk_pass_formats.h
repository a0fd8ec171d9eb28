#pragma once
// The attachment formats of the pass being recorded. Vulkan pipelines are made for the exact formats of the pass
// they draw in, so render textures record theirs as they begin and end; with none begun the pass is the back
// buffer's. Main thread.

#include <vulkan/vulkan.h>

#include <cstdint>

namespace Graphics {

class CVkGraphics;

struct PassFormats {
    uint32_t colourCount = 0;
    VkFormat colour[8] = {};
    VkFormat depth = VK_FORMAT_UNDEFINED;
    VkFormat stencil = VK_FORMAT_UNDEFINED;
    friend bool operator==(const PassFormats& a, const PassFormats& b)
    {
        if (a.colourCount != b.colourCount || a.depth != b.depth || a.stencil != b.stencil) {
            return false;
        }
        for (uint32_t i = 0; i < a.colourCount && i < 8; ++i) {
            if (a.colour[i] != b.colour[i]) {
                return false;
            }
        }
        return true;
    }
};

void PushPassFormats(const PassFormats& formats);
void PopPassFormats();
// The formats of the innermost pass (passes the backend dropped at the end of a frame are forgotten).
PassFormats CurrentPassFormats(const CVkGraphics& backend);

}  // namespace Graphics
