#pragma once
// A set of one to eight colour targets with an optional depth target, all of one size, that a pass binds, clears,
// draws into and then hands to later passes as textures (the G-buffer, the screen target, every post-effect pass).
// The owner sets the fields between Allocate and Create. Main thread.

#include <cstdint>
#include <string_view>

#include "graphics/graphics_api.h"
#include "graphics/graphics_format.h"
#include "graphics/graphics_obj.h"

namespace Graphics {

class CTexture;

class CRenderTexture : public CGraphicsObj {
public:
    static constexpr uint32_t kMaxTargets = 8;

    // The texture of colour target i and of the depth buffer, for the passes that read them (none when absent).
    virtual CTexture* Target(uint32_t index) const = 0;
    virtual CTexture* DepthTarget() const = 0;

    // Releases the textures (their slots stay), sizes and makes them again and writes their views.
    virtual void Recreate() = 0;
    // Binds the targets (a push on the render-target stack) and clears what the flags ask: 1 depth, 2 stencil,
    // 4 colour, over the rectangles (none: the whole target).
    virtual void BeginRender(uint32_t flags, uint32_t rectCount, const ClearRect* pRects) = 0;
    // Returns the targets to their read states and pops the stack.
    virtual void EndRender() = 0;

    uint8_t m_fitToWindow = 0;
    uint8_t m_depth = 0;
    uint8_t m_depthReadable = 0;
    uint32_t m_downscaleShift = 0;
    uint32_t m_width = 256;
    uint32_t m_height = 256;
    uint32_t m_targetCount = 1;
    float m_aspectRatio = 1.0f;
    Viewport m_viewport;
    float m_clearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GraphicsFormat m_colourFormats[kMaxTargets] = {2, 2, 2, 2, 2, 2, 2, 2};
    // One bit a colour target: the targets that allow unordered access (see CTexture::m_unorderedAccess).
    uint8_t m_unorderedTargets = 0;
    GraphicsFormat m_depthFormat = kFormatUnknown;  // 20, 40, 45 or 55
    // What the pass-timing read-out calls the passes into it. A fixed array, not a string: render textures live in
    // the linear arena, whose objects are never destroyed.
    char m_name[40] = {};

    void SetName(std::string_view name);
};

// The typeless resource format and the view format a depth format's texture is made with (0, 0 for others).
struct DepthFormats {
    GraphicsFormat resource = kFormatUnknown;
    GraphicsFormat view = kFormatUnknown;
};
DepthFormats DepthTextureFormats(GraphicsFormat depthFormat);

// Target size of one side: the full size shifted right by the shift, at least 4.
uint32_t TargetSide(uint32_t full, uint32_t downscaleShift);

}  // namespace Graphics
