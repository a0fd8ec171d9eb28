#include "graphics/vk_pass_formats.h"

#include <vector>

#include "graphics/vk_graphics.h"

namespace Graphics {

namespace {

std::vector<PassFormats>& Stack()
{
    static std::vector<PassFormats> s_stack;
    return s_stack;
}

}  // namespace

void PushPassFormats(const PassFormats& formats)
{
    Stack().push_back(formats);
}

void PopPassFormats()
{
    if (!Stack().empty()) {
        Stack().pop_back();
    }
}

PassFormats CurrentPassFormats(const CVkGraphics& backend)
{
    std::vector<PassFormats>& stack = Stack();
    // The backend empties its stack at the end of each frame; a pass left open is gone with it.
    if (stack.size() > backend.RenderTargetDepth()) {
        stack.resize(backend.RenderTargetDepth());
    }
    if (!stack.empty()) {
        return stack.back();
    }
    PassFormats formats;
    formats.colourCount = 1;
    formats.colour[0] = backend.BackBufferFormat();
    return formats;
}

}  // namespace Graphics
