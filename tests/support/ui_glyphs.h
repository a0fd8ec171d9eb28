#pragma once
// The text a frame drew, glyph by glyph: the batches a test watches keep their glyphs past their draws, and each
// glyph is read back as the box of its ink on the screen (pointer space: top-left origin, y down), cut to the
// stencil its batch draws through. Two checks of a picture's text stand on them: no glyph lies across the edge of a
// frame (a caption running out of its button, field, cell or slot), and no glyph lies over another (a row drawn
// over the next, a caption over its value).

#include <cstddef>
#include <string>
#include <vector>

#include "ui/ui_types.h"

namespace UI {
class CUIText;
}

namespace TestSupport {

struct DrawnGlyph {
    UI::Rect ink;
    size_t batch = 0;  // which watched batch, in the order they were watched
    size_t index = 0;  // the glyph's place in its batch
};

class CGlyphWatch {
public:
    // From now until Take the batch keeps what it draws. pClip: the rectangle its stencil lets through (a list's
    // frame, a field's text area), read at Take; null when it draws unclipped.
    void Watch(UI::CUIText& batch, const UI::Rect* pClip = nullptr);
    // The glyphs the watched batches drew since Watch that show at all; the batches empty again and go back to
    // emptying after every draw.
    std::vector<DrawnGlyph> Take();

private:
    struct Watched {
        UI::CUIText* batch;
        const UI::Rect* clip;
        uint8_t clearAfterDraw;
        uint8_t buffer;  // the renderer's instance buffer the frame's glyphs go into
    };
    std::vector<Watched> m_watched;
};

// One line for each glyph that lies partly inside and partly outside one of the frames (half a pixel allowed).
std::vector<std::string> GlyphsAcrossFrames(const std::vector<DrawnGlyph>& glyphs, const std::vector<UI::Rect>& frames);
// One line for each two glyphs whose inks share more than a pixel each way (two for neighbours in a string): text
// over text.
std::vector<std::string> GlyphsOverGlyphs(const std::vector<DrawnGlyph>& glyphs);

}  // namespace TestSupport
