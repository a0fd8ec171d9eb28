#pragma once
// The textures and materials of the interface resource set: the head-up-display and interface sprites, the three
// families of text materials and the 3-D text material, the frames and logos, and the world's textures, shader
// instances and materials. The interface toolkit's resource set holds this record; its Load registers everything
// (after loading its fonts) and its BindTextures, after the creation walk, puts the textures into the materials.
// Main thread.

#include <cstdint>

namespace Graphics {

class CMaterial;
class CTexture;

struct InterfaceResourceSet {
    static constexpr uint32_t kFamilyCount = 3;   // default, system, error
    static constexpr uint32_t kFamilySize = 14;   // seven styles, each read-stencil then plain
    static constexpr uint32_t kStyleCount = 7;

    enum WorldTexture : uint32_t {
        kBlocksAlbedo,
        kBlocksEmissive,
        kPaletteAlbedo,
        kPaletteEmissive,
        kWaterAlbedo,
        kWaterCutout,
        kWaterEmissive,
        kWorldTextureCount,
    };
    enum WorldMaterial : uint32_t {
        kChunk,
        kChunkOpaque,
        kWater,
        kWaterCutoutMaterial,
        kBlockFade,
        kDepthBox,
        kItem,
        kAvatar,
        kWorldMaterialCount,
    };

    CTexture* m_worldTextures[kWorldTextureCount] = {};
    CMaterial* m_worldMaterials[kWorldMaterialCount] = {};
    // item_bar_frame to ui_box_sheet, in the order of their table.
    CTexture* m_interfaceTextures[10] = {};
    CMaterial* m_spriteMaterials[18] = {};
    // Family f, kind k: style k / 2, read-stencil for an even kind.
    CMaterial* m_textMaterials[kFamilyCount][kFamilySize] = {};
    CMaterial* m_text3D = nullptr;
    CTexture* m_frameTextures[14] = {};
    CMaterial* m_frameMaterials[25] = {};
    CTexture* m_logoTextures[3] = {};
    CMaterial* m_logoMaterials[3] = {};
};

// Registers the textures, the world's shader instances and every material of the set, in the set's order.
void RegisterInterfaceResources(InterfaceResourceSet& set);
// After the creation walk: each family's text materials take its font's atlas (default, display, monospace),
// the 3-D text the default font's, and every world, sprite, frame and logo material its textures.
void BindInterfaceTextures(InterfaceResourceSet& set, CTexture* const fontAtlases[3]);

}  // namespace Graphics
