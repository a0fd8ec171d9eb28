/*
 * Turns strings into glyph instances on a mesh and measures where they would land. The glyph scale
 * and padding must be current first; ComputeOrigin then finds the pen start and pivot, and the
 * append methods walk the text through GlyphTransform and AppendGlyph. MeasureCorners shares that
 * origin and those transforms, so its box follows what AddString places. Instances collect in the
 * mesh until Draw, which resets the count when clear-after-draw is set. Without a renderer,
 * appending falls back to the mesh's own instance memory.
 */
#include "ui/ui_text.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "graphics/mesh_renderer.h"
#include "ui/ui_input.h"

namespace UI {

namespace {

struct QuadVertex {
    float x, y, u, v;
};
static_assert(sizeof(QuadVertex) == CUIText::kVertexStride);

constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

float Scaled(int32_t fontPixels, float glyphScale)
{
    return static_cast<float>(fontPixels) * glyphScale;
}

// Turns a direction by the style rotation, as glyph transforms are turned.
Point2 Rotated(Point2 direction, float rotation)
{
    return Transform2D::Rotation(rotation).Apply(direction);
}

Point2 Plus(Point2 p, Point2 direction, float length)
{
    return {p.x + direction.x * length, p.y + direction.y * length};
}

}  // namespace

GlyphLook LookOf(const GlyphRecord& glyph, float r, float g, float b, float a)
{
    return {glyph.u, 1.0f - (glyph.v + glyph.vHeight), glyph.uWidth, glyph.vHeight, r, g, b, a};
}

// With advances of 10, a last width of 8, padding 2, and scale and spacing 1, three glyphs measure
// 10 + 10 + (8 + 2) = 30. First and last go by position in the text, so a missing glyph at the
// start leaves the bearing at 0 and one at the end leaves the padding out.
LayoutSpan MeasureLayout(const IFontLoader& font, std::u16string_view text, float glyphScale, float spacing,
                         float padding)
{
    LayoutSpan span;
    const size_t count = text.size();
    for (size_t i = 0; i < count; ++i) {
        const GlyphRecord& glyph = *font.GetGlyph(text[i]);
        if (IsMissing(glyph)) {
            continue;
        }
        if (i == 0) {
            span.firstBearing = Scaled(glyph.bearingX, glyphScale) * spacing;
        }
        if (i + 1 == count) {
            span.width += Scaled(glyph.width, glyphScale) + padding;
        } else {
            span.width += Scaled(glyph.advance, glyphScale) * spacing;
        }
    }
    return span;
}

CUIText::CUIText()
{
    // The mesh keeps this batch's address, so a batch must stay where it was constructed.
    m_mesh.m_owner = this;
}

// Needs m_capacity set beforehand, as it fixes the instance room. The quad is written after the
// mesh's own Init, and the renderer gets its material, flags and mesh before its Init runs.
void CUIText::Init()
{
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_mesh.m_vertexCount = 4;
    m_mesh.m_vertexStride = kVertexStride;
    m_mesh.m_instanceCapacity = m_capacity;
    m_mesh.m_instanceStride = sizeof(GlyphInstance);
    m_mesh.m_instanceCount = 0;
    m_mesh.m_indexCount = 6;
    m_mesh.m_indexSize = 2;
    m_mesh.Init();
    const QuadVertex vertices[4] = {{m_quad[0], m_quad[1], 0.0f, 1.0f},
                                    {m_quad[2], m_quad[1], 1.0f, 1.0f},
                                    {m_quad[2], m_quad[3], 1.0f, 0.0f},
                                    {m_quad[0], m_quad[3], 0.0f, 0.0f}};
    std::memcpy(m_mesh.m_vertices, vertices, sizeof(vertices));
    std::memcpy(m_mesh.m_indices, kQuadIndices, sizeof(kQuadIndices));

    m_renderer = Graphics::CMeshRenderer::Allocate(this, true);
    m_renderer->m_singleInstanceBuffer = m_singleInstanceBuffer;
    m_renderer->m_dynamicInstances = m_clearAfterDraw;
    m_renderer->m_material = m_material;
    m_renderer->m_meshData = &m_mesh;
    m_renderer->Init();
}

void CUIText::PostInit()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CUIText::Release()
{
    m_mesh.Release();
    m_mesh.m_instanceCount = 0;
    if (m_renderer != nullptr) {
        m_renderer->Release();
        m_renderer = nullptr;
    }
}

CUIText& CUIText::ApplyStyle(const TextStyle& style)
{
    m_style = style;
    UpdateScale();
    return *this;
}

// Must run after a change of font, style size or style scale, because placement and measuring read
// the stored results. With a pixel size of 64, size 32 and scale 1 the glyph scale is 0.5. Without
// a font the old values stay.
void CUIText::UpdateScale()
{
    if (m_font == nullptr) {
        return;
    }
    const UfaHeader& header = m_font->GetHeader();
    // A font that was refused or released has no pixel size; its glyphs are empty, so nothing is scaled.
    m_glyphScale = header.pixelSize == 0
                       ? 0.0f
                       : 1.0f / static_cast<float>(header.pixelSize) * m_style.size * m_style.scale;
    m_padding = static_cast<float>(header.padding) * (1.0f / 64.0f) * m_glyphScale;
}

float CUIText::Ascent() const
{
    return m_font == nullptr ? 0.0f : Scaled(m_font->GetMetrics().maxAscent, m_glyphScale);
}

float CUIText::Descent() const
{
    return m_font == nullptr ? 0.0f : Scaled(m_font->GetMetrics().maxDescent, m_glyphScale);
}

GlyphInstance* CUIText::Instance(uint32_t index)
{
    if (index >= m_mesh.m_instanceCount) {
        return nullptr;
    }
    if (m_renderer != nullptr) {
        return reinterpret_cast<GlyphInstance*>(m_renderer->InstanceAt(index));
    }
    return m_mesh.m_instances == nullptr
               ? nullptr
               : reinterpret_cast<GlyphInstance*>(m_mesh.m_instances + size_t{index} * sizeof(GlyphInstance));
}

bool CUIText::AppendGlyph(const GlyphRecord& glyph, const Transform2D& transform)
{
    if (m_mesh.m_instanceCount >= m_capacity) {
        return false;
    }
    uint8_t* record = nullptr;
    if (m_renderer != nullptr) {
        record = m_renderer->AddInstance();
    } else if (m_mesh.m_instances != nullptr) {
        record = m_mesh.m_instances + size_t{m_mesh.m_instanceCount} * sizeof(GlyphInstance);
        // Only this path counts the glyph here; with a renderer the count is left to AddInstance.
        ++m_mesh.m_instanceCount;
    }
    if (record == nullptr) {
        return false;
    }
    const GlyphInstance instance{LookOf(glyph, m_style.r, m_style.g, m_style.b, m_style.a), transform};
    std::memcpy(record, &instance, sizeof(instance));
    return true;
}

// Builds the quad with the pivot moved to the origin, so a rotation concatenated afterwards turns
// about the pivot.
Transform2D CUIText::GlyphTransform(const GlyphRecord& glyph, Point2 q, Point2 pivot, bool dropBelowBaseline) const
{
    const float gs = m_glyphScale;
    const float k = m_spacing;
    Transform2D m = Transform2D::Scale(Scaled(glyph.width, gs) + m_padding, Scaled(glyph.height, gs) + m_padding);
    // The part below the baseline: height 20 with bearingY 15 at scale 1 lowers the quad by 5.
    // Without the drop its bottom edge sits on the baseline, as MeasureCorners needs.
    const float drop = dropBelowBaseline ? Scaled(glyph.height - glyph.bearingY, gs) : 0.0f;
    m.Concatenate(Transform2D::Translation(q.x + Scaled(glyph.bearingX, gs) * k - pivot.x, q.y - drop - pivot.y));
    return m;
}

// Converts a top-left, y-down rectangle to a pen start in centred, y-up space. Without a rectangle
// the viewport is used; without a font both results are zero.
void CUIText::ComputeOrigin(std::u16string_view text, Point2& pen, Point2& pivot, const Rect* pRect) const
{
    pen = {};
    pivot = {};
    if (m_font == nullptr) {
        return;
    }
    const Rect viewport = CurrentViewport();
    const Rect r = pRect != nullptr ? *pRect : viewport;
    const LayoutSpan span = MeasureLayout(*m_font, text, m_glyphScale, m_spacing, m_padding);
    const float width = span.width;
    // GlyphTransform adds the bearing again, so this puts the first glyph's quad, not the pen, on
    // the aligned edge.
    pen.x -= span.firstBearing;

    const float vw = viewport.w;
    const float vh = viewport.h;
    // In a viewport 800 wide, a rectangle at x 100 and 200 wide with text 50 wide gives -300, -225
    // and -150 for start, centre and end. A positive offset moves the first two right and the end
    // left.
    switch (m_style.hAlign) {
    case kAlignStart: pen.x += -(vw / 2.0f - r.x) + m_style.offsetX; break;
    case kAlignCentre: pen.x += -width / 2.0f - ((vw - r.w) / 2.0f - r.x) + m_style.offsetX; break;
    case kAlignEnd: pen.x = vw / 2.0f - (vw - r.w - r.x) - width + pen.x - m_style.offsetX; break;
    default: break;
    }
    const float ascent = Ascent();
    const float descent = Descent();
    // In a viewport 600 high, a rectangle at y 100 and 100 high with ascent 16 and descent 8 gives
    // baselines 184, 144 and 108. A positive offset moves the first two down and the end up.
    switch (m_style.vAlign) {
    case kAlignStart: pen.y = vh / 2.0f - r.y - ascent - m_style.offsetY; break;
    case kAlignCentre: pen.y = -ascent / 2.0f + ((vh - r.h) / 2.0f - r.y) - (m_style.offsetY - descent / 4.0f); break;
    case kAlignEnd: pen.y = vh / 2.0f - r.h - r.y + descent + m_style.offsetY; break;
    default: break;
    }
    pivot = {width * m_style.pivotX, ascent * m_style.pivotY};
}

bool CUIText::AddString(const char16_t* pText, const Rect* pRect)
{
    if (pText == nullptr) {
        return false;
    }
    return AddString(std::u16string_view(pText), pRect);
}

bool CUIText::AddString(std::u16string_view text, const Rect* pRect)
{
    if (m_font == nullptr) {
        return false;
    }
    Point2 pen;
    Point2 pivot;
    ComputeOrigin(text, pen, pivot, pRect);
    const Transform2D rotation = Transform2D::Rotation(m_style.rotation);
    // Adds back the pivot that GlyphTransform took off; with no rotation the two cancel and the
    // text starts at the pen.
    const Transform2D placement = Transform2D::Translation(pivot.x + pen.x, pivot.y + pen.y);
    Point2 q;
    for (char16_t unit : text) {
        const GlyphRecord& glyph = *m_font->GetGlyph(unit);
        if (IsMissing(glyph)) {
            continue;
        }
        if (!IsBlank(glyph)) {
            Transform2D m = GlyphTransform(glyph, q, pivot, true);
            m.Concatenate(rotation).Concatenate(placement);
            if (!AppendGlyph(glyph, m)) {
                return false;
            }
        }
        q.x += Scaled(glyph.advance, m_glyphScale) * m_spacing;
    }
    return true;
}

// The line count is 0 on null text or a missing font, and 1 for an empty string.
bool CUIText::AddWrappedString(const char16_t* pText, uint32_t& lines, const Rect* pRect)
{
    lines = 0;
    if (pText == nullptr || m_font == nullptr) {
        return false;
    }
    const std::u16string_view text(pText);
    const Rect viewport = CurrentViewport();
    const float wrapWidth = pRect != nullptr ? pRect->w : viewport.w - viewport.x;
    Point2 pen;
    Point2 pivot;
    ComputeOrigin(text, pen, pivot, pRect);
    const float lineStep = Ascent() + Descent();
    lines = 1;
    // Marks where this string begins, so the lift below leaves earlier strings in the batch alone.
    const uint32_t first = m_mesh.m_instanceCount;
    if (text.empty()) {
        return true;
    }
    const Transform2D placement = Transform2D::Translation(pivot.x + pen.x, pivot.y + pen.y);
    Point2 q;
    for (char16_t unit : text) {
        const GlyphRecord& glyph = *m_font->GetGlyph(unit);
        if (IsMissing(glyph)) {
            continue;
        }
        const float advance = Scaled(glyph.advance, m_glyphScale) * m_spacing;
        // A glyph ending exactly on the wrap width stays. With width 25 and advances of 10, the
        // third glyph would reach 30 and starts line two.
        if (q.x + advance > wrapWidth) {
            ++lines;
            q.y -= lineStep;
            q.x = 0.0f;
        }
        if (!IsBlank(glyph)) {
            Transform2D m = GlyphTransform(glyph, q, pivot, true);
            m.Concatenate(placement);
            if (!AppendGlyph(glyph, m)) {
                return false;
            }
        }
        q.x += advance;
    }
    if (lines > 1) {
        // Lines were laid downward from the first; with a step of 20, three lines rise by 40 and
        // the last returns to the baseline.
        const float lift = lineStep * static_cast<float>(lines - 1);
        for (uint32_t i = first; i < m_mesh.m_instanceCount; ++i) {
            if (GlyphInstance* pInstance = Instance(i); pInstance != nullptr) {
                pInstance->transform.ty += lift;
            }
        }
    }
    return true;
}

// Unlike MeasureLayout, the last glyph counts from the first one's bearing and takes half the
// padding. An advance of 10, a first bearing of 1, then a last glyph of bearing 2 and width 7 with
// padding 2 give 10 + 8 + 1 = 19. A blank counts its advance even at the end.
TextMeasure CUIText::MeasureString(std::u16string_view text) const
{
    TextMeasure measure{0.0f, Ascent(), Descent()};
    if (m_font == nullptr) {
        return measure;
    }
    const float gs = m_glyphScale;
    const float k = m_spacing;
    int32_t firstBearing = 0;
    const size_t count = text.size();
    for (size_t i = 0; i < count; ++i) {
        const GlyphRecord& glyph = *m_font->GetGlyph(text[i]);
        if (IsMissing(glyph)) {
            continue;
        }
        if (IsBlank(glyph)) {
            measure.width += Scaled(glyph.advance, gs) * k;
            continue;
        }
        if (i == 0) {
            firstBearing = glyph.bearingX;
        }
        if (i + 1 == count) {
            measure.width += Scaled(glyph.bearingX + glyph.width - firstBearing, gs) + m_padding / 2.0f;
        } else {
            measure.width += Scaled(glyph.advance, gs) * k;
        }
    }
    return measure;
}

void CUIText::MeasureCorners(std::u16string_view text, Point2 corners[4], const Rect* pRect) const
{
    Point2 pen;
    Point2 pivot;
    ComputeOrigin(text, pen, pivot, pRect);
    for (int i = 0; i < 4; ++i) {
        corners[i] = pen;
    }
    if (m_font == nullptr) {
        return;
    }
    // The box runs from the first drawn glyph to the last one; a blank or missing character at either end has no
    // quad to measure, and a string with no drawn glyph collapses to its pen start.
    const GlyphRecord* pFirst = nullptr;
    const GlyphRecord* pLast = nullptr;
    Point2 firstPen;
    Point2 lastPen;
    Point2 q;
    for (char16_t unit : text) {
        const GlyphRecord& glyph = *m_font->GetGlyph(unit);
        if (IsMissing(glyph)) {
            continue;
        }
        if (!IsBlank(glyph)) {
            // The record pointers are used after further GetGlyph calls, so the font must keep its
            // records in place meanwhile.
            if (pFirst == nullptr) {
                pFirst = &glyph;
                firstPen = q;
            }
            pLast = &glyph;
            lastPen = q;
        }
        q.x += Scaled(glyph.advance, m_glyphScale) * m_spacing;
    }
    if (pFirst == nullptr) {
        return;
    }
    const Transform2D rotation = Transform2D::Rotation(m_style.rotation);
    const Transform2D placement = Transform2D::Translation(pivot.x + pen.x, pivot.y + pen.y);
    const Point2 up = Rotated({0.0f, 1.0f}, m_style.rotation);
    const Point2 down = Rotated({0.0f, -1.0f}, m_style.rotation);
    const float ascent = Ascent();
    const float descent = Descent();

    // With the drop off, both quads rest on the baseline whatever their shape, so ascent and
    // descent are measured from a common line along the rotated up and down directions.
    Transform2D first = GlyphTransform(*pFirst, firstPen, pivot, false);
    first.Concatenate(rotation).Concatenate(placement);
    const Point2 bottomLeft = first.Apply({0.0f, 0.0f});
    corners[0] = Plus(bottomLeft, up, ascent);
    corners[1] = Plus(bottomLeft, down, descent);

    Transform2D last = GlyphTransform(*pLast, lastPen, pivot, false);
    last.Concatenate(rotation).Concatenate(placement);
    const Point2 bottomRight = last.Apply({1.0f, 0.0f});
    corners[2] = Plus(bottomRight, down, descent);
    corners[3] = Plus(bottomRight, up, ascent);
}

Rect CUIText::MeasureBounds(const char16_t* pText, const Rect* pRect) const
{
    if (pText == nullptr) {
        return {};
    }
    return MeasureBounds(std::u16string_view(pText), pRect);
}

Rect CUIText::MeasureBounds(std::u16string_view text, const Rect* pRect) const
{
    Point2 corners[4];
    MeasureCorners(text, corners, pRect);
    // Starting from the opposite extremes lets the first corner replace them. Rotated text gets
    // the upright box around its corners, with x, y at the lower left.
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
    for (const Point2& corner : corners) {
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
        maxX = std::max(maxX, corner.x);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void CUIText::Draw(Graphics::CMaterial* pMaterial)
{
    if (m_renderer != nullptr) {
        m_renderer->m_material = pMaterial;
        m_renderer->Draw(true);
    }
    // Runs without a renderer too. With the flag at 0 the glyphs stay, and later strings are added
    // after them until the capacity is reached.
    if (m_clearAfterDraw != 0) {
        m_mesh.m_instanceCount = 0;
    }
}

}  // namespace UI
