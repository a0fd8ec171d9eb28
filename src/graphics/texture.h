#pragma once
// One GPU image with at most one shader-resource view: a DDS file, a block of raw pixels made by the program, or a
// colour or depth target of a render texture. Init makes it (and reserves its descriptor slot), Load writes its
// view, Bind binds it for a material. Main thread.

#include <cstdint>
#include <string>

#include "core/object.h"
#include "graphics/graphics_format.h"

namespace Graphics {

enum TextureKind : uint32_t {
    kTexture1D = 0,
    kTexture2D = 1,
    kTexture3D = 2,
    kTextureCube = 3,
    kTextureColourTarget = 4,
    kTextureDepthTarget = 5,
};

class CTexture : public IObject {
public:
    // Binds at the running root-parameter index and raises it by one (nothing for a texture without a view).
    virtual void Bind(uint32_t* pRootIndex) = 0;

    uint8_t m_cube = 0;
    uint32_t m_width = 256;
    uint32_t m_height = 256;
    uint16_t m_layers = 1;  // array size (cube maps: cubes), or the depth of a 3-D texture
    uint32_t m_kind = kTexture2D;
    // A colour target that shaders may also read texel by texel through an unordered-access view.
    uint8_t m_unorderedAccess = 0;
    GraphicsFormat m_resourceFormat = kFormatR8G8B8A8Unorm;
    GraphicsFormat m_viewFormat = kFormatR8G8B8A8Unorm;
    GraphicsFormat m_clearFormat = kFormatUnknown;
    float m_clearValue[4] = {};  // a depth target: depth, then the stencil in the next float's first byte
    uint32_t m_pixelStride = 4;
    const void* m_pixels = nullptr;
    std::u16string m_path;
};

}  // namespace Graphics
