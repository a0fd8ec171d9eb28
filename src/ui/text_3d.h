#pragma once
// Text placed in the world: a game object whose glyphs are instances of a unit quad, each with its own 4 × 4 matrix
// in the object's local space, drawn with the outlined 3-D text material (which takes the object's world transform
// and the camera). Name tags build the text once and then only move the object.
//
// The owner sets the font, material, size (then UpdateScale), capacity and flags, makes the renderer and the mesh
// (CreateRenderer), adds the string and runs Init, on a job thread for name tags. A renderer with dynamic
// instances starts empty at Init, so such an owner adds its string afterwards.

#include <cstdint>
#include <string_view>

#include "core/game_object.h"
#include "graphics/mesh_data.h"
#include "ui/font_loader.h"
#include "ui/ui_text.h"

namespace Graphics {
class CMaterial;
class CMeshRenderer;
}  // namespace Graphics

namespace UI {

struct Text3DStyle {
    uint32_t hAlign = 1;  // 0 left, 1 centre, 2 right
    uint32_t vAlign = 1;  // 0 top, 1 centre, 2 bottom
    float size = 8.0f;    // hundredths of a local unit per rendered font size
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetZ = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One glyph: its look, and a row-vector matrix with the translation in the last row.
struct Glyph3DInstance {
    GlyphLook look;
    float matrix[16] = {};
};
static_assert(sizeof(Glyph3DInstance) == 96);

class CUIText3D : public CGameObject {
public:
    static constexpr const char* kDestroyLabel = "Text 3D";

    CUIText3D();
    ~CUIText3D() override = default;

    // Writes the quad and its indices into the mesh and creates the renderer's GPU buffers (on the builder the
    // owner set on the renderer).
    void Init() override;
    // The post-initialisation step: the upload buffers go.
    void Load() override { PostInit(); }
    void PostInit();
    // A renderer in the arena is released at once; one on the heap goes through the deferred-destruction queue, so
    // the GPU can finish with it. The CPU mesh is freed either way.
    void Release() override;

    // Makes the renderer (in the arena or on the heap, by the flag) with both flags, the material and the mesh,
    // and sizes the mesh for the capacity.
    void CreateRenderer();
    // Glyph scale from the size and the bound font's pixel size.
    void UpdateScale();
    // The pen start relative to the object's origin (x, y, z, 0).
    Math::Vector4 ComputeOrigin(std::u16string_view text) const;
    // False for null text or when the capacity is reached (the glyphs added so far stay).
    bool AddString(const char16_t* pText);
    bool AddString(std::u16string_view text);
    uint32_t GlyphCount() const { return m_mesh.m_instanceCount; }
    const Glyph3DInstance* Instance(uint32_t index) const;

    uint8_t m_rendererInArena = 1;
    uint8_t m_singleInstanceBuffer = 0;
    uint8_t m_dynamicInstances = 1;
    uint32_t m_capacity = 0;
    float m_quad[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_spacing = 1.0f;
    float m_glyphScale = 1.0f;
    float m_padding = 0.0f;
    Text3DStyle m_style;
    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;
    Graphics::CMaterial* m_material = nullptr;
    IFontLoader* m_font = nullptr;
};

}  // namespace UI
