#pragma once
// A font as the toolkit draws it: the glyph records of one ".ufa" file in a fixed table indexed by character code,
// the font's maxima, and its atlas as a single-channel texture registered under the hash of the file's path (so a
// text material finds the atlas of the batch's font by that key).
//
// Read once at start-up on the main thread; afterwards the glyph table is only read.

#include <array>
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "resources/font_file.h"

namespace Graphics {
class CTexture;
}

namespace UI {

struct GlyphUV {
    float uWidth = 0.0f;
    float vHeight = 0.0f;
};

class IFontLoader : public IObject {
public:
    using IObject::Load;

    // Reads the file and creates its atlas texture; answers the atlas width (0 when the file was refused).
    virtual uint32_t Load(const char* path) = 0;
    virtual GlyphUV GetMaxGlyphUV() const = 0;
    virtual FontMetrics GetMetrics() const = 0;
    virtual const UfaHeader& GetHeader() const = 0;
    virtual Graphics::CTexture* GetTexture() const = 0;
    // Never null: codes without a slot of their own get the substitute glyph's slot. A slot whose code is -1 has
    // no glyph; callers skip it.
    virtual const GlyphRecord* GetGlyph(uint32_t code) const = 0;
};

// Slot 0 holds the substitute glyph; slot c - (kFirst - 1) holds code c for kFirst <= c < kEnd.
template <int32_t kFirst, int32_t kEnd>
class CFontLoader final : public IFontLoader {
public:
    static constexpr size_t kSlotCount = static_cast<size_t>(kEnd - kFirst) + 1;

    CFontLoader();
    ~CFontLoader() override = default;

    uint32_t Load(const char* path) override;
    // The post-initialisation step: the texture has been uploaded, so the CPU copy of the atlas goes.
    void Load() override { PostInit(); }
    void PostInit();
    // Frees the CPU atlas and clears the whole loader to zero (every slot then reads code 0).
    void Release() override;

    GlyphUV GetMaxGlyphUV() const override { return {m_maxUWidth, m_maxVHeight}; }
    FontMetrics GetMetrics() const override { return m_metrics; }
    const UfaHeader& GetHeader() const override { return m_header; }
    Graphics::CTexture* GetTexture() const override { return m_texture; }
    const GlyphRecord* GetGlyph(uint32_t code) const override
    {
        const uint32_t index = code - static_cast<uint32_t>(kFirst - 1);
        return index < kSlotCount ? &m_glyphs[index] : &m_glyphs[0];
    }

    uint64_t m_textureKey = 0;
    float m_maxUWidth = 0.0f;
    float m_maxVHeight = 0.0f;
    FontMetrics m_metrics;
    UfaHeader m_header;
    std::vector<uint8_t> m_atlas;
    Graphics::CTexture* m_texture = nullptr;
    std::array<GlyphRecord, kSlotCount> m_glyphs;
};

// The one font table of the game: glyphs 32 to 126 and the substitute glyph.
using CGameFontLoader = CFontLoader<32, 127>;

}  // namespace UI
