#pragma once
// The one process-wide set of interface resources: seven shared text batches, the three fonts, the table of text
// materials, the running universe's address and the block atlas's grid. Widgets, menu pages and head-up display
// panels never own a font: they point at a shared batch (or one of their own), copy a style into it and append
// strings; the scene flushes the shared batches once per frame on top of every sprite of the overlay pass.
//
// Load reads the fonts (each registers its atlas texture under the hash of its path) and registers the interface
// resource set: the interface and head-up-display textures and sprite materials, the three families of text
// materials, the frames, logos and the world's materials. BindTextures, after the creation walk, puts each font's
// atlas into its family's text materials. Main thread.

#include <array>
#include <cstdint>

#include "graphics/interface_resources.h"
#include "ui/font_loader.h"
#include "ui/text_style.h"
#include "ui/ui_text.h"

namespace Multiverse {
class CUniverse;
}

namespace UI {

// Font files, read directly from disk: 0 Iceland (default), 1 Orbitron (display), 2 Share Tech Mono (monospace).
inline constexpr std::array<const char*, 3> kFontPaths = {
    "../Resources/Fonts/Iceland/Iceland-Regular.ufa",
    "../Resources/Fonts/Orbitron/Orbitron-Regular.ufa",
    "../Resources/Fonts/Share_Tech_Mono/ShareTechMono-Regular.ufa",
};

class CUIResources {
public:
    static constexpr uint32_t kBatchCount = 7;
    static constexpr uint32_t kFontCount = 3;
    static constexpr uint32_t kFamilyCount = 3;
    static constexpr uint32_t kDefaultFont = 0;
    static constexpr uint32_t kMonospaceFont = 2;
    static constexpr uint32_t kErrorFamily = 2;
    static constexpr std::array<uint32_t, kBatchCount> kBatchCapacities = {256, 512, 512, 256, 256, 64, 64};

    static CUIResources& Get();

    CUIResources() = default;
    CUIResources(const CUIResources&) = delete;
    CUIResources& operator=(const CUIResources&) = delete;

    // Reads the fonts from the given paths (the game's by default), registers the interface resource set and
    // prepares every shared batch with font 0 and the default family's pair of its kind.
    void Load(const std::array<const char*, kFontCount>& fontPaths = kFontPaths);
    // After the creation walk has uploaded every texture: the fonts' CPU atlases go, the textures go into the
    // set's materials (each text family its font's atlas) and the batches' upload buffers go.
    void BindTextures();
    // Each shared batch in order, with its normal material; every batch is emptied.
    void RenderBatches();
    // The batches' meshes and renderers, then the fonts.
    void Release();

    // Binds the default font and the default family's pair of the kind (kinds 2k and 2k + 1 select pair k).
    void ApplyFont(uint32_t kind, CUIText& batch);
    // The same with the monospace font and the error family.
    void ApplySystemFont(uint32_t kind, CUIText& batch);

    CUIText m_texts[kBatchCount];
    // The head-up display's own five batches, published here while it exists so its panels reach them by number.
    static constexpr uint32_t kHudBatchCount = 5;
    CUIText* m_hudTexts[kHudBatchCount] = {};
    CGameFontLoader m_fonts[kFontCount];
    // The textures and materials, with the text-material table: family f, kind k.
    Graphics::InterfaceResourceSet m_interface;
    Multiverse::CUniverse* m_universe = nullptr;
    // The block atlas is a grid of 32 tiles per row, each 1/32 of the texture wide.
    uint32_t m_atlasTilesPerRow = 32;
    float m_atlasTileSize = 0.03125f;

private:
    void Bind(uint32_t font, uint32_t family, uint32_t kind, CUIText& batch);
};

}  // namespace UI
