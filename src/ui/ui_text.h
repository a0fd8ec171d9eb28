#pragma once
// An immediate-mode batch of glyph quads drawn with one instanced draw: every glyph is one instance of a shared
// unit quad with its atlas rectangle, colour and 2-D transform. Owners copy a style in, append strings during the
// frame, and the batch is drawn once and emptied. The batch also measures strings for layout and hit tests.
//
// Placement is in drawing space (pixels, origin at the viewport's centre, y up); rectangles passed in are pointer
// space {x, y, width, height} from the viewport's top-left, y down. Main thread; no allocation after Init.

#include <cstdint>
#include <string_view>

#include "graphics/mesh_data.h"
#include "ui/font_loader.h"
#include "ui/text_style.h"
#include "ui/transform_2d.h"
#include "ui/ui_object.h"

namespace Graphics {
class CMaterial;
class CMeshRenderer;
}  // namespace Graphics

namespace UI {

// What opens every glyph instance, 2-D or 3-D: the glyph's atlas rectangle (v flipped, as the atlas is stored
// bottom-up) and the colour.
struct GlyphLook {
    float u = 0.0f;
    float v = 0.0f;
    float uWidth = 0.0f;
    float vHeight = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};
static_assert(sizeof(GlyphLook) == 32);

// One glyph instance: its look, then its placement.
struct GlyphInstance {
    GlyphLook look;
    Transform2D transform;
};
static_assert(sizeof(GlyphInstance) == 56);

struct TextMeasure {
    float width = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
};

class CUIText : public CUIObject {
public:
    static constexpr uint32_t kVertexStride = 16;

    CUIText();
    ~CUIText() override = default;

    // Makes the renderer in the linear arena with the mesh (unit quad, indices, room for the capacity) and the
    // normal material, and creates its GPU buffers.
    void Init() override;
    void PostInit() override;
    // Frees the CPU mesh and releases the renderer.
    void Release() override;

    // Copies the style and recomputes the glyph scale and padding from the bound font; returns this batch.
    CUIText& ApplyStyle(const TextStyle& style);
    // The glyph scale and padding of the current size and scale with the bound font.
    void UpdateScale();

    // Null text returns false. A full batch returns false; the glyphs added so far stay.
    bool AddString(const char16_t* pText, const Rect* pRect = nullptr);
    bool AddString(std::u16string_view text, const Rect* pRect = nullptr);
    // Wraps by characters at the rectangle's width and grows upward: the last line sits on the computed baseline.
    bool AddWrappedString(const char16_t* pText, uint32_t& lines, const Rect* pRect = nullptr);
    void ComputeOrigin(std::u16string_view text, Point2& pen, Point2& pivot, const Rect* pRect = nullptr) const;
    TextMeasure MeasureString(std::u16string_view text) const;
    // Top-left, bottom-left, bottom-right and top-right of the string's box (ascent above, descent below the
    // baseline), turned with the style's rotation.
    void MeasureCorners(std::u16string_view text, Point2 corners[4], const Rect* pRect = nullptr) const;
    // The box of the four corners {x, y, width, height} in drawing space; null text gives zeros.
    Rect MeasureBounds(const char16_t* pText, const Rect* pRect = nullptr) const;
    Rect MeasureBounds(std::u16string_view text, const Rect* pRect = nullptr) const;

    // Draws the batch with the material (the normal or the read-stencil one); with clear-after-draw the glyph count
    // returns to 0.
    void Draw(Graphics::CMaterial* pMaterial);
    uint32_t GlyphCount() const { return m_mesh.m_instanceCount; }
    // Instance i as appended (tests and owners that move glyphs).
    GlyphInstance* Instance(uint32_t index);
    float Ascent() const;
    float Descent() const;

    uint8_t m_singleInstanceBuffer = 0;
    uint8_t m_clearAfterDraw = 1;
    uint32_t m_capacity = 0;
    float m_quad[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_spacing = 1.0f;
    float m_glyphScale = 1.0f;
    float m_padding = 0.0f;
    Transform2D m_transform;
    TextStyle m_style;
    Graphics::CMeshData m_mesh;
    Graphics::CMeshRenderer* m_renderer = nullptr;
    Graphics::CMaterial* m_material = nullptr;
    Graphics::CMaterial* m_readStencilMaterial = nullptr;
    IFontLoader* m_font = nullptr;

private:
    bool AppendGlyph(const GlyphRecord& glyph, const Transform2D& transform);
    // Scale (w·gs + pad, h·gs + pad), then the translation of the glyph at pen offset q relative to the pivot.
    Transform2D GlyphTransform(const GlyphRecord& glyph, Point2 q, Point2 pivot, bool dropBelowBaseline) const;
};

GlyphLook LookOf(const GlyphRecord& glyph, float r, float g, float b, float a);

// A string's layout width (the advances of every glyph but the last, whose drawn width and padding count instead)
// and the pen's shift back by the first character's bearing; missing glyphs take no room. Pixels.
struct LayoutSpan {
    float width = 0.0f;
    float firstBearing = 0.0f;
};
LayoutSpan MeasureLayout(const IFontLoader& font, std::u16string_view text, float glyphScale, float spacing,
                         float padding);

// A glyph without a record in the font; skipped without moving the pen.
inline bool IsMissing(const GlyphRecord& glyph)
{
    return glyph.code == -1;
}

// A glyph with nothing to draw (space and the like); it only moves the pen.
inline bool IsBlank(const GlyphRecord& glyph)
{
    return glyph.uWidth == 0.0f || glyph.vHeight == 0.0f;
}

}  // namespace UI
