/*
 * Turns a string into placed glyph records that one shared quad draws, one record per visible
 * glyph. AddString asks ComputeOrigin where the line starts, walks a pen along it and copies the
 * records into the renderer. CreateRenderer has to come before Init, which fills the quad only
 * when the mesh has vertex memory, and before AddString, which fails without a renderer.
 * UpdateScale must run once the font and size are set, since measuring and placing both read its
 * m_glyphScale and m_padding.
 */
#include "ui/text_3d.h"

#include <cstring>

#include "core/aligned_heap.h"
#include "core/destroy_queue.h"
#include "graphics/mesh_renderer.h"

namespace UI {

namespace {

// Two triangles, 0-1-2 and 0-2-3, share the diagonal between corners 0 and 2; this relies on Init
// writing the corners in order around the quad.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The deferred-destruction queue takes engine objects; this one carries a heap renderer to its release.
class CDeferredRenderer final : public IObject {
public:
    explicit CDeferredRenderer(Graphics::CMeshRenderer* pRenderer) : m_renderer(pRenderer) {}

    void Release() override
    {
        if (m_renderer != nullptr) {
            // The renderer lets go of its resources before its memory goes back; clearing the
            // pointer makes a second call do nothing.
            m_renderer->Release();
            DeleteAligned(m_renderer);
            m_renderer = nullptr;
        }
    }

private:
    Graphics::CMeshRenderer* m_renderer;
};

}  // namespace

CUIText3D::CUIText3D()
{
    m_mesh.m_owner = this;
}

void CUIText3D::CreateRenderer()
{
    // Release reads the arena flag again to choose how to let the renderer go, so the flag must
    // keep its value from here until then.
    m_renderer = Graphics::CMeshRenderer::Allocate(this, m_rendererInArena != 0);
    m_renderer->m_singleInstanceBuffer = m_singleInstanceBuffer;
    m_renderer->m_dynamicInstances = m_dynamicInstances;
    m_renderer->m_material = m_material;
    m_renderer->m_meshData = &m_mesh;
    m_mesh.m_topology = Graphics::kTopologyTriangles;
    m_mesh.m_vertexCount = 4;
    // Four floats per vertex, x, y, u and v, as Init lays them out.
    m_mesh.m_vertexStride = 16;
    m_mesh.m_instanceStride = sizeof(Glyph3DInstance);
    m_mesh.m_instanceCapacity = m_capacity;
    m_mesh.m_instanceCount = 0;
    m_mesh.m_indexCount = 6;
    m_mesh.m_indexSize = 2;
    m_mesh.Init();
}

void CUIText3D::Init()
{
    // Without vertex memory nothing is written, and the renderer is not initialised either.
    if (m_mesh.m_vertices == nullptr) {
        return;
    }
    // The v coordinate runs against y: with the default quad, corner (0, 0) gets uv (0, 1) and
    // corner (1, 1) gets uv (1, 0).
    const float vertices[16] = {m_quad[0], m_quad[1], 0.0f, 1.0f, m_quad[2], m_quad[1], 1.0f, 1.0f,
                                m_quad[2], m_quad[3], 1.0f, 0.0f, m_quad[0], m_quad[3], 0.0f, 0.0f};
    std::memcpy(m_mesh.m_vertices, vertices, sizeof(vertices));
    std::memcpy(m_mesh.m_indices, kQuadIndices, sizeof(kQuadIndices));
    if (m_renderer != nullptr) {
        m_renderer->Init();
    }
}

void CUIText3D::PostInit()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CUIText3D::Release()
{
    if (m_renderer != nullptr) {
        if (m_rendererInArena != 0) {
            m_renderer->Release();
        } else {
            CDestroyQueue::Get().Push({kDestroyLabel, NewAligned<CDeferredRenderer>(m_renderer), {}, 0});
        }
        m_renderer = nullptr;
    }
    m_mesh.Release();
    // With the count at zero, Instance answers null for every index.
    m_mesh.m_instanceCount = 0;
}

void CUIText3D::UpdateScale()
{
    if (m_font == nullptr) {
        return;
    }
    const UfaHeader& header = m_font->GetHeader();
    // Size 8 with a pixel size of 32 gives 8 * 0.01 / 32 = 0.0025 local units per font unit. A
    // pixel size of zero gives scale 0 instead of a division by zero.
    m_glyphScale = header.pixelSize == 0 ? 0.0f : m_style.size * 0.01f / static_cast<float>(header.pixelSize);
    // Uses the scale from the line above, so the order matters.
    m_padding = static_cast<float>(header.padding) / 64.0f * m_glyphScale;
}

Math::Vector4 CUIText3D::ComputeOrigin(std::u16string_view text) const
{
    Math::Vector4 origin{0.0f, 0.0f, m_style.offsetZ, 0.0f};
    if (m_font == nullptr) {
        return origin;
    }
    const float gs = m_glyphScale;
    const LayoutSpan span = MeasureLayout(*m_font, text, gs, m_spacing, m_padding);
    const float width = span.width;
    // AddString adds each glyph's own bearing, so the first one is taken off here to start the
    // line at the alignment edge.
    origin.x -= span.firstBearing;
    const FontMetrics metrics = m_font->GetMetrics();
    const float ascent = static_cast<float>(metrics.maxAscent) * gs;
    const float descent = static_cast<float>(metrics.maxDescent) * gs;
    // For width 2 and offsetX 0.1 the three cases add 0.1, -0.9 and -2.1: with right alignment a
    // positive offset moves the text left. Another value applies no offset at all.
    switch (m_style.hAlign) {
    case 0: origin.x += m_style.offsetX; break;
    case 1: origin.x += -(width / 2.0f) + m_style.offsetX; break;
    case 2: origin.x += -width - m_style.offsetX; break;
    default: break;
    }
    // y grows upward. With ascent 0.8, descent 0.2 and offsetY 0.1 the cases add -0.9, -0.45 and
    // 0.3, so a positive offset lowers top and centred text but raises bottom text.
    switch (m_style.vAlign) {
    case 0: origin.y += -ascent - m_style.offsetY; break;
    case 1: origin.y += -(ascent / 2.0f) - (m_style.offsetY - descent / 4.0f); break;
    case 2: origin.y += descent + m_style.offsetY; break;
    default: break;
    }
    return origin;
}

bool CUIText3D::AddString(const char16_t* pText)
{
    if (pText == nullptr) {
        return false;
    }
    return AddString(std::u16string_view(pText));
}

bool CUIText3D::AddString(std::u16string_view text)
{
    if (m_font == nullptr) {
        return false;
    }
    // The origin comes from this string alone, so a second call starts again at the same origin
    // and does not continue the earlier line.
    const Math::Vector4 origin = ComputeOrigin(text);
    const float gs = m_glyphScale;
    const float k = m_spacing;
    float pen = 0.0f;
    for (char16_t unit : text) {
        const GlyphRecord& glyph = *m_font->GetGlyph(unit);
        // A missing glyph neither draws nor moves the pen, while a blank one below moves the pen
        // without using up capacity.
        if (IsMissing(glyph)) {
            continue;
        }
        if (!IsBlank(glyph)) {
            if (m_mesh.m_instanceCount >= m_capacity) {
                return false;
            }
            uint8_t* record = m_renderer != nullptr ? m_renderer->AddInstance() : nullptr;
            if (record == nullptr) {
                return false;
            }
            // The matrix starts as zeros, so only the diagonal and the translation row need
            // values.
            Glyph3DInstance instance;
            instance.look = LookOf(glyph, m_style.r, m_style.g, m_style.b, m_style.a);
            instance.matrix[0] = static_cast<float>(glyph.width) * gs + m_padding;
            instance.matrix[5] = static_cast<float>(glyph.height) * gs + m_padding;
            instance.matrix[10] = 1.0f;
            // Spacing stretches bearings and advances but not the glyph itself.
            instance.matrix[12] = origin.x + pen + static_cast<float>(glyph.bearingX) * gs * k;
            // Lowers the quad by the part under the baseline: height 30 and bearingY 24 leave 6
            // font units below it.
            instance.matrix[13] = origin.y - static_cast<float>(glyph.height - glyph.bearingY) * gs;
            instance.matrix[14] = origin.z;
            instance.matrix[15] = 1.0f;
            std::memcpy(record, &instance, sizeof(instance));
        }
        pen += static_cast<float>(glyph.advance) * gs * k;
    }
    return true;
}

const Glyph3DInstance* CUIText3D::Instance(uint32_t index) const
{
    if (index >= m_mesh.m_instanceCount || m_renderer == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const Glyph3DInstance*>(m_renderer->InstanceAt(index));
}

}  // namespace UI
