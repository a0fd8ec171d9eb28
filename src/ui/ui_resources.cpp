/*
 * Fills the shared fonts, materials and text batches in two steps. Load reads the fonts and
 * registers the materials before it binds and initialises the batches, since Bind takes the scale
 * from the font's header and copies material pointers. BindTextures later hands the font textures
 * to the materials. ApplyFont and ApplySystemFont rebind a batch through the same Bind.
 */
#include "ui/ui_resources.h"

namespace UI {

CUIResources& CUIResources::Get()
{
    static CUIResources resources;
    return resources;
}

void CUIResources::Load(const std::array<const char*, kFontCount>& fontPaths)
{
    for (uint32_t font = 0; font < kFontCount; ++font) {
        m_fonts[font].Load(fontPaths[font]);
    }
    Graphics::RegisterInterfaceResources(m_interface);
    for (uint32_t j = 0; j < kBatchCount; ++j) {
        CUIText& batch = m_texts[j];
        Bind(kDefaultFont, 0, 2 * j, batch);
        batch.m_capacity = kBatchCapacities[j];
        batch.Init();
    }
}

void CUIResources::BindTextures()
{
    Graphics::CTexture* atlases[kFontCount] = {};
    for (uint32_t font = 0; font < kFontCount; ++font) {
        m_fonts[font].PostInit();
        atlases[font] = m_fonts[font].GetTexture();
    }
    Graphics::BindInterfaceTextures(m_interface, atlases);
    for (CUIText& batch : m_texts) {
        batch.PostInit();
    }
}

void CUIResources::RenderBatches()
{
    for (CUIText& batch : m_texts) {
        batch.Draw(batch.m_material);
    }
}

void CUIResources::Release()
{
    for (CUIText& batch : m_texts) {
        batch.Release();
    }
    for (CGameFontLoader& font : m_fonts) {
        font.Release();
    }
}

void CUIResources::Bind(uint32_t font, uint32_t family, uint32_t kind, CUIText& batch)
{
    // A kind outside the table leaves the batch's font, scale and materials as they were.
    if (kind >= kTextMaterialKindCount) {
        return;
    }
    // Clearing the low bit finds the start of the pair: kinds 4 and 5 both take entry 4 for
    // stencil reading and entry 5 for normal drawing.
    const uint32_t pair = kind & ~1u;
    batch.m_font = &m_fonts[font];
    batch.UpdateScale();
    batch.m_readStencilMaterial = m_interface.m_textMaterials[family][pair];
    batch.m_material = m_interface.m_textMaterials[family][pair + 1];
}

void CUIResources::ApplyFont(uint32_t kind, CUIText& batch)
{
    Bind(kDefaultFont, 0, kind, batch);
}

void CUIResources::ApplySystemFont(uint32_t kind, CUIText& batch)
{
    Bind(kMonospaceFont, kErrorFamily, kind, batch);
}

}  // namespace UI
