#include "ui/ui_resources.h"

#include <string_view>

#include "core/hash_name.h"
#include "resources/resource_pack.h"

namespace UI {

namespace {

constexpr const char* kTextMaterialNames[CUIResources::kFamilyCount][kTextMaterialKindCount] = {
    {"ui_default_text_small_rstencil", "ui_default_text_small", "ui_default_text_default_rstencil",
     "ui_default_text_default", "ui_default_text_thin_rstencil", "ui_default_text_thin",
     "ui_default_text_outlined_small_rstencil", "ui_default_text_outlined_small",
     "ui_default_text_outlined_rstencil", "ui_default_text_outlined", "ui_default_text_large_rstencil",
     "ui_default_text_large", "ui_default_text_outlined_large_rstencil", "ui_default_text_outlined_large"},
    {"ui_system_text_small_rstencil", "ui_system_text_small", "ui_system_text_default_rstencil",
     "ui_system_text_default", "ui_system_text_thin_rstencil", "ui_system_text_thin",
     "ui_system_text_outlined_small_rstencil", "ui_system_text_outlined_small", "ui_system_text_outlined_rstencil",
     "ui_system_text_outlined", "ui_system_text_large_rstencil", "ui_system_text_large",
     "ui_system_text_outlined_large_rstencil", "ui_system_text_outlined_large"},
    {"ui_error_text_system_rstencil", "ui_error_text_system", "ui_error_text_default_rstencil",
     "ui_error_text_default", "ui_error_text_thin_rstencil", "ui_error_text_thin",
     "ui_error_text_outlined_small_rstencil", "ui_error_text_outlined_small", "ui_error_text_outlined_rstencil",
     "ui_error_text_outlined", "ui_error_text_large_rstencil", "ui_error_text_large",
     "ui_error_text_outlined_large_rstencil", "ui_error_text_outlined_large"},
};

constexpr const char* kText3DMaterialName = "ui_text3d_outlined";

}  // namespace

const char* TextMaterialName(uint32_t family, uint32_t kind)
{
    if (family >= CUIResources::kFamilyCount || kind >= kTextMaterialKindCount) {
        return nullptr;
    }
    return kTextMaterialNames[family][kind];
}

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
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    for (uint32_t family = 0; family < kFamilyCount; ++family) {
        for (uint32_t kind = 0; kind < kTextMaterialKindCount; ++kind) {
            m_textMaterials[family][kind] = pack.FindMaterial(HashName(std::string_view(kTextMaterialNames[family][kind])));
        }
    }
    m_text3DMaterial = pack.FindMaterial(HashName(std::string_view(kText3DMaterialName)));
    for (uint32_t j = 0; j < kBatchCount; ++j) {
        CUIText& batch = m_texts[j];
        Bind(kDefaultFont, 0, 2 * j, batch);
        batch.m_capacity = kBatchCapacities[j];
        batch.Init();
    }
}

void CUIResources::PostLoad()
{
    for (CGameFontLoader& font : m_fonts) {
        font.PostInit();
    }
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
    if (kind >= kTextMaterialKindCount) {
        return;
    }
    const uint32_t pair = kind & ~1u;
    batch.m_font = &m_fonts[font];
    batch.UpdateScale();
    batch.m_readStencilMaterial = m_textMaterials[family][pair];
    batch.m_material = m_textMaterials[family][pair + 1];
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
