#pragma once
// The toolkit's one quad: a single textured or flat-coloured quad placed by alignment against a rectangle, or the
// same quad drawn as instances (the nine slices of a frame, the frames of a container). Three material slots let
// one sprite draw plainly, clipped by the stencil (read-stencil), or into the stencil (write-stencil).
//
// Sizes are in units of 10 pixels: a sprite transform keeps width and height in those units and its translation in
// pixels, and the sprite shaders scale quad positions by 10. Main thread.

#include <cstdint>

#include "graphics/mesh_data.h"
#include "ui/transform_2d.h"
#include "ui/ui_object.h"

namespace Graphics {
class CMaterial;
class CMeshRenderer;
}  // namespace Graphics

namespace UI {

enum SpriteVariant : uint32_t { kSpritePlain = 0, kSpriteReadStencil = 1, kSpriteWriteStencil = 2 };

struct UVRect {
    float u = 0.0f;
    float v = 0.0f;
    float uWidth = 1.0f;
    float vHeight = 1.0f;
};

struct Colour {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One sprite instance: placement and colour, then the texture rectangle when the sprite is textured.
struct SpriteInstance {
    Transform2D transform;
    Colour colour;
    UVRect uv;
};
static_assert(sizeof(SpriteInstance) == 56);
inline constexpr uint32_t kUntexturedInstanceStride = 40;

// The placement block of a sprite (72 bytes): what frames, boxes and tooltips keep and copy into a sprite before
// they place it. A frame reads only the alignment, rotation, offsets, size, scale and colour.
struct SpriteParams {
    uint32_t hAlign = 0;
    uint32_t vAlign = 0;
    float rotation = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float positionX = 0.0f;
    float positionY = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    float scale = 1.0f;
    UVRect uv;
    Colour colour;
};
static_assert(sizeof(SpriteParams) == 72);

class CUISprite : public CUIObject {
public:
    CUISprite();
    ~CUISprite() override = default;

    // Makes the renderer in the linear arena with the mesh and the plain material and creates its GPU buffers.
    void Init() override;
    void PostInit() override;
    // Releases the renderer and forgets it; the CPU mesh goes too.
    void Release() override;

    // Places the sprite against the rectangle (the viewport when null) and stores its transform; the bounds, when
    // asked for, are its pointer-space rectangle. Returns the translation.
    Point2 Layout(const Rect* pRect = nullptr, Rect* pBounds = nullptr);
    // Draws with the variant's material (any other variant keeps the renderer's current one). An instanced sprite
    // drawn with advance set is emptied afterwards.
    void Draw(uint32_t variant, bool advance);

    // Appends an instance while there is room; false when full (or not instanced).
    bool AddInstance(const Transform2D& transform, const Colour& colour, const UVRect& uv);
    // Copies a placement block into the sprite's placement fields.
    void ApplyParams(const SpriteParams& params);
    uint32_t InstanceCount() const { return m_mesh.m_instanceCount; }
    // A copy of instance i (an untextured one keeps the default texture rectangle); false past the count.
    bool ReadInstance(uint32_t index, SpriteInstance& instance) const;

    // Look the key up in the material registry (count + 1); null when absent.
    void SetMaterial(uint64_t key);
    void SetReadStencilMaterial(uint64_t key);
    void SetWriteStencilMaterial(uint64_t key);
    Graphics::CMaterial* MaterialOf(uint32_t variant) const;

    uint8_t m_instanced = 0;
    uint8_t m_textured = 0;
    uint8_t m_singleInstanceBuffer = 0;
    uint8_t m_dynamicInstances = 0;
    uint32_t m_instanceCapacity = 0;
    float m_quad[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    uint32_t m_hAlign = 0;
    uint32_t m_vAlign = 0;
    float m_rotation = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_positionX = 0.0f;
    float m_positionY = 0.0f;
    float m_width = 1.0f;
    float m_height = 1.0f;
    float m_scale = 1.0f;
    UVRect m_uvRect;
    Colour m_colour;
    Transform2D m_transform;
    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;
    Graphics::CMaterial* m_material = nullptr;
    Graphics::CMaterial* m_readStencilMaterial = nullptr;
    Graphics::CMaterial* m_writeStencilMaterial = nullptr;

private:
    // A single sprite's placement, colour and texture rectangle go into its material right before it draws.
    void WriteConstants(Graphics::CMaterial& material) const;
    uint32_t InstanceStride() const { return m_textured != 0 ? sizeof(SpriteInstance) : kUntexturedInstanceStride; }
};

// The material registered under the key, its count raised; null when absent.
Graphics::CMaterial* FindMaterial(uint64_t key);

}  // namespace UI
