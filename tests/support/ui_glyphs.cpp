#include "support/ui_glyphs.h"

#include <algorithm>
#include <cstdio>

#include "graphics/mesh_renderer.h"
#include "ui/font_loader.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace TestSupport {

namespace {

// Less than this much of a glyph past a frame's edge, or into another glyph, draws nothing one can see.
constexpr float kFrameSlack = 0.5f;
constexpr float kGlyphSlack = 1.0f;
// Neighbours in a string: their boxes, rounded out to whole font pixels, may share a little more.
constexpr float kNeighbourSlack = 2.0f;

// The glyph's ink in pointer space. Its quad spans the atlas cell, which is the ink's box grown by the font's
// padding on every side; an unturned quad is shrunk back by that padding, a turned one is taken whole.
UI::Rect InkOf(const UI::CUIText& batch, const UI::GlyphInstance& glyph, const UI::Rect& viewport)
{
    const UI::Transform2D& m = glyph.transform;
    float x0 = std::min({m.tx, m.tx + m.a, m.tx + m.c, m.tx + m.a + m.c});
    float x1 = std::max({m.tx, m.tx + m.a, m.tx + m.c, m.tx + m.a + m.c});
    float y0 = std::min({m.ty, m.ty + m.b, m.ty + m.d, m.ty + m.b + m.d});
    float y1 = std::max({m.ty, m.ty + m.b, m.ty + m.d, m.ty + m.b + m.d});
    if (m.b == 0.0f && m.c == 0.0f && batch.m_font != nullptr && glyph.look.uWidth > 0.0f &&
        glyph.look.vHeight > 0.0f) {
        const UI::UfaHeader& header = batch.m_font->GetHeader();
        const float padding = static_cast<float>(header.padding) / 64.0f;
        const float insetX = (x1 - x0) * padding / (glyph.look.uWidth * static_cast<float>(header.atlasWidth));
        const float insetY = (y1 - y0) * padding / (glyph.look.vHeight * static_cast<float>(header.atlasHeight));
        x0 += insetX;
        x1 -= insetX;
        y0 += insetY;
        y1 -= insetY;
    }
    return {viewport.w / 2.0f + x0, viewport.h / 2.0f - y1, x1 - x0, y1 - y0};
}

// The part of a that lies inside b; zero width or height when they do not meet.
UI::Rect Common(const UI::Rect& a, const UI::Rect& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w);
    const float y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

std::string Describe(const UI::Rect& r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "{%.1f, %.1f, %.1f, %.1f}", r.x, r.y, r.w, r.h);
    return text;
}

std::string Describe(const DrawnGlyph& glyph)
{
    return "glyph " + std::to_string(glyph.index) + " of batch " + std::to_string(glyph.batch) + " at " +
           Describe(glyph.ink);
}

}  // namespace

void CGlyphWatch::Watch(UI::CUIText& batch, const UI::Rect* pClip)
{
    // A batch's renderer takes glyphs into one of its instance buffers and turns to the other when drawn: what was
    // drawn stays in the buffer current now.
    const uint8_t buffer = batch.m_renderer != nullptr ? batch.m_renderer->m_currentInstanceBuffer : 0;
    m_watched.push_back({&batch, pClip, batch.m_clearAfterDraw, buffer});
    batch.m_clearAfterDraw = 0;
    batch.m_mesh.m_instanceCount = 0;
}

std::vector<DrawnGlyph> CGlyphWatch::Take()
{
    const UI::Rect viewport = UI::CurrentViewport();
    std::vector<DrawnGlyph> glyphs;
    for (size_t b = 0; b < m_watched.size(); ++b) {
        Watched& watched = m_watched[b];
        UI::CUIText& batch = *watched.batch;
        uint8_t current = 0;
        if (batch.m_renderer != nullptr) {
            current = batch.m_renderer->m_currentInstanceBuffer;
            batch.m_renderer->m_currentInstanceBuffer = watched.buffer;
        }
        for (uint32_t i = 0; i < batch.GlyphCount(); ++i) {
            const UI::GlyphInstance& glyph = *batch.Instance(i);
            if (glyph.look.a <= 0.0f) {
                continue;  // faded out
            }
            UI::Rect ink = InkOf(batch, glyph, viewport);
            if (watched.clip != nullptr) {
                ink = Common(ink, *watched.clip);
            }
            if (ink.w > 0.0f && ink.h > 0.0f) {
                glyphs.push_back({ink, b, i});
            }
        }
        if (batch.m_renderer != nullptr) {
            batch.m_renderer->m_currentInstanceBuffer = current;
        }
        batch.m_mesh.m_instanceCount = 0;
        batch.m_clearAfterDraw = watched.clearAfterDraw;
    }
    m_watched.clear();
    return glyphs;
}

std::vector<std::string> GlyphsAcrossFrames(const std::vector<DrawnGlyph>& glyphs, const std::vector<UI::Rect>& frames)
{
    std::vector<std::string> faults;
    for (const DrawnGlyph& glyph : glyphs) {
        for (const UI::Rect& frame : frames) {
            const UI::Rect inside = Common(glyph.ink, frame);
            const bool meets = inside.w > kFrameSlack && inside.h > kFrameSlack;
            const bool within = inside.w >= glyph.ink.w - kFrameSlack && inside.h >= glyph.ink.h - kFrameSlack;
            if (meets && !within) {
                faults.push_back(Describe(glyph) + " crosses the edge of the frame " + Describe(frame));
            }
        }
    }
    return faults;
}

std::vector<std::string> GlyphsOverGlyphs(const std::vector<DrawnGlyph>& glyphs)
{
    std::vector<std::string> faults;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const UI::Rect shared = Common(glyphs[i].ink, glyphs[j].ink);
            const bool neighbours = glyphs[i].batch == glyphs[j].batch && glyphs[j].index == glyphs[i].index + 1;
            const float slack = neighbours ? kNeighbourSlack : kGlyphSlack;
            if (shared.w > slack && shared.h > slack) {
                faults.push_back(Describe(glyphs[i]) + " lies over " + Describe(glyphs[j]));
            }
        }
    }
    return faults;
}

}  // namespace TestSupport
