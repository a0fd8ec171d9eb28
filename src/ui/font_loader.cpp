/*
 * Loads a font file into a glyph table and registers its atlas as a texture. Load fills the table
 * and lends the atlas memory to the texture; PostInit takes that memory back once it is no longer
 * needed, and Release does the same before clearing the rest. The atlas must therefore stay
 * untouched between Load and PostInit.
 */
#include "ui/font_loader.h"

#include <string>

#include "core/debug_log.h"
#include "core/hash_name.h"
#include "graphics/graphics_format.h"
#include "graphics/texture.h"
#include "resources/resource_pack.h"

namespace UI {

template <int32_t kFirst, int32_t kEnd>
CFontLoader<kFirst, kEnd>::CFontLoader()
{
    for (GlyphRecord& glyph : m_glyphs) {
        // Marks the slot as having no glyph, so text drawn before a font is loaded skips it.
        glyph.code = -1;
    }
}

template <int32_t kFirst, int32_t kEnd>
uint32_t CFontLoader<kFirst, kEnd>::Load(const char* path)
{
    // The checked reader lays the records out in the game's slot order; this table is that order.
    static_assert(kSlotCount == kGlyphSlotCount && kFirst == kFirstGlyphCode && kEnd == kLastGlyphCode + 1);

    FontFileContents contents;
    std::string error;
    if (!ReadUfaFile(path, contents, &error)) {
        // A refused font leaves every slot empty: its strings draw nothing rather than garbage.
        DebugLog(kLogWarning, kLogChannelGeneral, "Font %s refused: %s", path, error.c_str());
        for (GlyphRecord& glyph : m_glyphs) {
            glyph = GlyphRecord{};
        }
        return 0;
    }
    m_header = contents.header;
    m_maxUWidth = contents.maxUWidth;
    m_maxVHeight = contents.maxVHeight;
    m_metrics = contents.metrics;
    // For codes 32 to 126 there are 127 - 32 + 1 = 96 slots; code 65 sits in slot 65 - 31 = 34.
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        m_glyphs[slot] = contents.slots[slot];
    }
    m_atlas = std::move(contents.atlas);

    m_textureKey = HashName(std::string_view(path));
    m_texture = Resources::CResourcePack::Get().CreateTexture(m_textureKey);
    if (m_texture != nullptr) {
        // Borrowed, not copied: the pointer is valid only while m_atlas keeps its buffer.
        m_texture->m_pixels = m_atlas.data();
        m_texture->m_resourceFormat = Graphics::kFormatR8Unorm;
        m_texture->m_viewFormat = Graphics::kFormatR8Unorm;
        m_texture->m_pixelStride = 1;
        m_texture->m_width = m_header.atlasWidth;
        m_texture->m_height = m_header.atlasHeight;
        m_texture->m_layers = 1;
    }
    return m_header.atlasWidth;
}

template <int32_t kFirst, int32_t kEnd>
void CFontLoader<kFirst, kEnd>::PostInit()
{
    if (m_texture != nullptr) {
        // Cleared before the buffer goes, so the texture is not left with a dangling pointer.
        m_texture->m_pixels = nullptr;
    }
    m_atlas.clear();
    // Clearing a vector keeps its capacity; this asks for the memory itself to be given back.
    m_atlas.shrink_to_fit();
}

template <int32_t kFirst, int32_t kEnd>
void CFontLoader<kFirst, kEnd>::Release()
{
    // Needs m_texture, so it runs before that pointer is set to null below.
    PostInit();
    m_textureKey = 0;
    m_maxUWidth = 0.0f;
    m_maxVHeight = 0.0f;
    m_metrics = FontMetrics{};
    m_header = UfaHeader{};
    m_header.byteOrder = 0;
    m_texture = nullptr;
    for (GlyphRecord& glyph : m_glyphs) {
        glyph = GlyphRecord{};
        glyph.code = 0;
    }
}

template class CFontLoader<32, 127>;

}  // namespace UI
