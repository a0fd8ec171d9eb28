/*
 * Registers the fixed textures, shader instances and materials that the interface and the world
 * draw with, and joins textures to materials in a separate, later step. Registration walks the
 * constant tables and stores each returned pointer at its row's index in the set; binding walks
 * the same tables again to fill the texture slots. Table order and the set's array sizes and enums
 * therefore have to change together. Sprites, frames and logos find their textures by hashed name,
 * world materials by enum index, and text materials take the font atlases the caller passes in.
 */
#include "graphics/interface_resources.h"

#include <array>
#include <string>
#include <string_view>

#include "graphics/mat_ui_sprite.h"
#include "graphics/mat_ui_text.h"
#include "graphics/mat_world.h"
#include "graphics/registration.h"
#include "graphics/shader_world.h"

namespace Graphics {

namespace {

// A texture's registration name and its file. Other tables refer to the name, so renaming a row
// means changing the sprite rows that mention it too.
struct NamedFile {
    std::string_view name;
    std::string_view path;
};

// Row i goes to m_interfaceTextures[i], so a new row needs a larger array in the set. Sprite rows
// refer to these textures by name, which lets ui_caret and ui_box_sheet each serve two materials.
constexpr std::array<NamedFile, 10> kInterfaceTextures = {{
    {"item_bar_frame", "../Resources/Textures/UI/HUD/Frames/HUDThickFrame.DDS"},
    {"hud_frame_thin", "../Resources/Textures/UI/HUD/Frames/HUDFrameThin.DDS"},
    {"hud_frame", "../Resources/Textures/UI/HUD/Frames/HUDFrame.DDS"},
    {"hud_frame_opaque", "../Resources/Textures/UI/HUD/Frames/HUDFrameOpaque.DDS"},
    {"hud_frame_thick_opaque", "../Resources/Textures/UI/HUD/Frames/HUDFrameThickOpaque.DDS"},
    {"hud_frame_rounded_stencil", "../Resources/Textures/UI/HUD/Frames/HUDFrameRoundedStencil32by32.DDS"},
    {"hud_frame_rounded_hollow", "../Resources/Textures/UI/HUD/Frames/HUDFrameRoundedHollow32by32.DDS"},
    {"hud_crosshair", "../Resources/Textures/UI/HUD/HUDCrosshair.DDS"},
    {"ui_caret", "../Resources/Textures/UI/Sprites/UICaret000.DDS"},
    {"ui_box_sheet", "../Resources/Textures/UI/Sprites/UIBoxSheet000.DDS"},
}};

// The frame textures: "ui_frame_" + kind is the file "bordered_frame_" + kind.
constexpr std::array<std::string_view, 14> kFrameKinds = {
    "blank_16",  "blank_32",  "blank_64",     "16",        "32",        "64",
    "inv_16",    "inv_32",    "inv_64",       "hollow_16", "hollow_32", "hollow_64",
    "hollow_thick_64", "hollow_thin_64",
};

// Each size builds one name used for both a texture and a material: "128" gives logo_studio_128 in
// RegisterTextures, RegisterLogos and the binding step.
constexpr std::array<std::string_view, 3> kLogoSizes = {"128", "256", "512"};

// The rows follow the WorldTexture enum, because they are stored by row and read by enum value:
// world_water_cutout is row 5 and kWaterCutout is 5.
constexpr std::array<NamedFile, 7> kWorldTextures = {{
    {"world_blocks_albedo", "../Resources/Textures/Universe/World/blocks_albedo.DDS"},
    {"world_blocks_emissive", "../Resources/Textures/Universe/World/blocks_emissive.DDS"},
    {"world_palette_albedo", "../Resources/Textures/Universe/World/palette_albedo.DDS"},
    {"world_palette_emissive", "../Resources/Textures/Universe/World/palette_emissive.DDS"},
    {"world_water_albedo", "../Resources/Textures/Universe/World/water_albedo.DDS"},
    {"world_water_cutout", "../Resources/Textures/Universe/World/water_cutout_albedo.DDS"},
    {"world_water_emissive", "../Resources/Textures/Universe/World/water_emissive.DDS"},
}};

// One sprite material: the name it is registered under, the shader instance it draws with, and the
// texture that goes into slot 0 when textures are bound.
struct SpriteEntry {
    std::string_view name;
    std::string_view shader;
    // Handed to RegisterMaterial as the variant flags. The rows pair 1 with instanced shaders, 2
    // with textured ones, 3 with both and 0 with neither; the textured write-stencil row has 7.
    uint32_t variant;
    std::string_view texture;  // empty: no texture
};

// The row number is the index in m_spriteMaterials for registering and for binding, so rows may be
// reordered only if no user of the set relies on a fixed index.
constexpr std::array<SpriteEntry, 18> kSpriteMaterials = {{
    {"item_bar_frame", "ui_sprite_instanced_textured", 3, "item_bar_frame"},
    {"hud_frame_thin", "ui_sprite_instanced_textured", 3, "hud_frame_thin"},
    {"hud_frame", "ui_sprite_instanced_textured", 3, "hud_frame"},
    {"hud_frame_opaque", "ui_sprite_instanced_textured", 3, "hud_frame_opaque"},
    {"hud_frame_thick_opaque", "ui_sprite_instanced_textured", 3, "hud_frame_thick_opaque"},
    // The material's name is misspelt and differs from its texture's; both names are keys others use.
    {"hud_frame_rounded_sencil", "ui_sprite_instanced_textured_wstencil", 7, "hud_frame_rounded_stencil"},
    {"hud_frame_rounded_hollow", "ui_sprite_instanced_textured", 3, "hud_frame_rounded_hollow"},
    {"ui_sprite_hud_crosshair", "ui_sprite_textured", 2, "hud_crosshair"},
    {"ui_sprite", "ui_sprite", 0, ""},
    {"ui_sprite_rstencil", "ui_sprite_rstencil", 0, ""},
    {"ui_sprite_wstencil", "ui_sprite_wstencil", 0, ""},
    {"ui_sprite_instanced", "ui_sprite_instanced", 1, ""},
    {"ui_sprite_instanced_rstencil", "ui_sprite_instanced_rstencil", 1, ""},
    {"ui_sprite_instanced_wstencil", "ui_sprite_instanced_wstencil", 1, ""},
    {"ui_caret", "ui_sprite_textured", 2, "ui_caret"},
    {"ui_caret_rstencil", "ui_sprite_textured_rstencil", 2, "ui_caret"},
    {"ui_box_sheet", "ui_sprite_instanced_textured", 3, "ui_box_sheet"},
    {"ui_box_sheet_rstencil", "ui_sprite_instanced_textured_rstencil", 3, "ui_box_sheet"},
}};

// Edge parameters of one text material; a missing pair keeps the factory's values.
struct TextEdges {
    bool hasSoft = false;
    float soft[2] = {};
    bool hasOutline = false;
    float outline[4] = {};
};

// One look of text, shared by the three families. The name is the ending after the family prefix,
// and outlined selects both the shader pair and the outline flag. The two edge sets are separate
// because a style may differ between them: outlined_small overrides the edges of its plain
// material only.
struct TextStyle {
    std::string_view name;
    bool outlined = false;
    TextEdges readStencil;
    TextEdges plain;
};

// Gives a style its two soft-edge values and leaves the outline to the factory.
constexpr TextEdges Soft(float a, float b)
{
    return TextEdges{true, {a, b}, false, {}};
}

// Gives a style both sets: a and b are the soft edges, o0 to o3 the four outline values in the
// order they reach the material's constants.
constexpr TextEdges SoftOutlined(float a, float b, float o0, float o1, float o2, float o3)
{
    return TextEdges{true, {a, b}, true, {o0, o1, o2, o3}};
}

// The same settings in all three families.
constexpr std::array<TextStyle, InterfaceResourceSet::kStyleCount> kTextStyles = {{
    {"small", false, Soft(0.3f, 0.7f), Soft(0.3f, 0.7f)},
    {"default", false, Soft(0.4125f, 0.5875f), Soft(0.425f, 0.6f)},
    {"thin", false, Soft(0.45f, 0.625f), Soft(0.45f, 0.625f)},
    {"outlined_small", true, TextEdges{}, SoftOutlined(0.1f, 0.7f, 0.1f, 0.35f, 0.35f, 0.6f)},
    {"outlined", true, TextEdges{}, TextEdges{}},
    {"large", false, Soft(0.45f, 0.5f), Soft(0.45f, 0.5f)},
    {"outlined_large", true, SoftOutlined(0.3f, 0.5f, 0.3f, 0.4f, 0.45f, 0.55f),
     SoftOutlined(0.3f, 0.5f, 0.3f, 0.4f, 0.45f, 0.55f)},
}};

// Indexed by family, in the same order as the first index of m_textMaterials and as the font
// atlases passed to BindInterfaceTextures.
constexpr std::array<std::string_view, InterfaceResourceSet::kFamilyCount> kFamilyPrefixes = {
    "ui_default_text_", "ui_system_text_", "ui_error_text_"};

// The ending of each name carries meaning: RegisterFrames picks the shader from it and
// FrameTextureName the texture. Eleven frames come as a read-stencil and plain pair, and three
// write-stencil frames follow, which makes 25.
constexpr std::array<std::string_view, 25> kFrameMaterials = {
    "ui_frame_16_rstencil",
    "ui_frame_16",
    "ui_frame_32_rstencil",
    "ui_frame_32",
    "ui_frame_64_rstencil",
    "ui_frame_64",
    "ui_frame_inv_16_rstencil",
    "ui_frame_inv_16",
    "ui_frame_inv_32_rstencil",
    "ui_frame_inv_32",
    "ui_frame_inv_64_rstencil",
    "ui_frame_inv_64",
    "ui_frame_hollow_16_rstencil",
    "ui_frame_hollow_16",
    "ui_frame_hollow_32_rstencil",
    "ui_frame_hollow_32",
    "ui_frame_hollow_64_rstencil",
    "ui_frame_hollow_64",
    "ui_frame_hollow_thick_64_rstencil",
    "ui_frame_hollow_thick_64",
    "ui_frame_hollow_thin_64_rstencil",
    "ui_frame_hollow_thin_64",
    "ui_frame_16_wstencil",
    "ui_frame_32_wstencil",
    "ui_frame_64_wstencil",
};

constexpr std::string_view kReadStencil = "_rstencil";
constexpr std::string_view kWriteStencil = "_wstencil";

// The size test has to come first: for a shorter text the subtraction would wrap round and substr
// would throw.
bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The texture a frame material shows: its base name, or the blank frame of its size for a write-stencil frame.
std::string FrameTextureName(std::string_view material)
{
    // ui_frame_32_wstencil is cut to ui_frame_32, the part after its last underscore is 32, and
    // the result is ui_frame_blank_32.
    if (EndsWith(material, kWriteStencil)) {
        std::string_view base = material.substr(0, material.size() - kWriteStencil.size());
        return "ui_frame_blank_" + std::string(base.substr(base.rfind('_') + 1));
    }
    // ui_frame_hollow_16_rstencil becomes ui_frame_hollow_16, so it shows the same texture as its
    // plain partner.
    if (EndsWith(material, kReadStencil)) {
        return std::string(material.substr(0, material.size() - kReadStencil.size()));
    }
    return std::string(material);
}

// Writes the style's edge values into a new material's constants before registering it. The soft
// and outline values are tested separately, so a style can set one without the other.
CMaterial* RegisterText(std::string_view name, std::string_view shader, uint32_t variant, const TextEdges& edges)
{
    CMatUIText* pText = CMatUIText::Allocate();
    if (edges.hasSoft) {
        pText->m_constants.softEdges[0] = edges.soft[0];
        pText->m_constants.softEdges[1] = edges.soft[1];
    }
    if (edges.hasOutline) {
        for (int i = 0; i < 4; ++i) {
            pText->m_constants.outline[i] = edges.outline[i];
        }
    }
    return RegisterMaterial(pText, name, shader, variant);
}

// Builds the registration name from prefix, style and optional ending: family 1, style 4 with read
// stencil gives ui_system_text_outlined_rstencil. Family 2, style 0 gives ui_error_text_system,
// although its edge values still come from the "small" row. The family must be below 3 and the
// style below 7, as both index tables unchecked.
std::string TextName(uint32_t family, uint32_t style, bool readStencil)
{
    // The error family's first style is named after the system font it shows.
    const std::string_view styleName = family == 2 && style == 0 ? "system" : kTextStyles[style].name;
    std::string name = std::string(kFamilyPrefixes[family]) + std::string(styleName);
    return readStencil ? name + std::string(kReadStencil) : name;
}

void RegisterTextures(InterfaceResourceSet& set)
{
    for (size_t i = 0; i < kInterfaceTextures.size(); ++i) {
        set.m_interfaceTextures[i] = RegisterTexture(kInterfaceTextures[i].name, kInterfaceTextures[i].path);
    }
    for (size_t i = 0; i < kFrameKinds.size(); ++i) {
        // FrameTextureName has to arrive at exactly these names when textures are bound, so the
        // "ui_frame_" prefix and the "blank_" kinds are fixed in both places.
        const std::string kind(kFrameKinds[i]);
        set.m_frameTextures[i] =
            RegisterTexture("ui_frame_" + kind, "../Resources/Textures/UI/Frames/bordered_frame_" + kind + ".DDS");
    }
    for (size_t i = 0; i < kLogoSizes.size(); ++i) {
        const std::string size(kLogoSizes[i]);
        set.m_logoTextures[i] =
            RegisterTexture("logo_studio_" + size, "../Resources/Textures/Logos/Orrivane/official_" + size + ".DDS");
    }
}

// Registers the world's shader instances and then its materials, which refer to shaders by name.
// Each material is stored under its WorldMaterial value, the index BindWorldTextures uses to reach
// it.
void RegisterWorld(InterfaceResourceSet& set)
{
    RegisterShaderInstance<CShaderAvatar>("avatar_default");
    RegisterShaderInstance<CShaderWorldChunk>("world_chunk_default");
    // Uses the same shader class as world_chunk_default; the OPAQUE entry and the separate name
    // are what set it apart. The cutout water instance below is distinguished from plain water in
    // the same way.
    RegisterShaderInstance<CShaderWorldChunk>("world_chunk_opaque", {{"OPAQUE", ""}});
    RegisterShaderInstance<CShaderWorldLiquid>("world_water_default");
    RegisterShaderInstance<CShaderWorldLiquid>("world_water_cutout_default", {{"CUTOUT", ""}});
    RegisterShaderInstance<CShaderBlockFade>("world_block_fade_out");
    RegisterShaderInstance<CShaderDepthBox>("world_depth_box");
    // The set keeps plain pointers to the materials built here and does not delete them.
    CLinearArena& arena = CLinearArena::Get();
    using Set = InterfaceResourceSet;
    set.m_worldMaterials[Set::kChunk] =
        RegisterMaterial(arena.New<CMatWorldChunk>(), "world_chunk_default", "world_chunk_default", 0);
    // The chunk faces whose texels are all solid, drawn without the discard.
    set.m_worldMaterials[Set::kChunkOpaque] =
        RegisterMaterial(arena.New<CMatWorldChunk>(), "world_chunk_opaque", "world_chunk_opaque", 0);
    set.m_worldMaterials[Set::kWater] =
        RegisterMaterial(CMatWorldLiquid::Allocate(), "world_water_default", "world_water_default", 0);
    set.m_worldMaterials[Set::kWaterCutoutMaterial] = RegisterMaterial(
        CMatWorldLiquid::Allocate(), "world_water_cutout_default", "world_water_cutout_default", 0);
    set.m_worldMaterials[Set::kBlockFade] =
        RegisterMaterial(arena.New<CMatBlockFade>(), "world_block_fade_out", "world_block_fade_out", 0);
    set.m_worldMaterials[Set::kDepthBox] =
        RegisterMaterial(arena.New<CMatDepthBox>(), "world_depth_box", "world_depth_box", 0);
    set.m_worldMaterials[Set::kItem] = RegisterMaterial(arena.New<CMatItem>(), "item_default", "item_default", 0);
    set.m_worldMaterials[Set::kAvatar] =
        RegisterMaterial(arena.New<CMatAvatar>(), "avatar_default", "avatar_default", 0);
}

void RegisterSprites(InterfaceResourceSet& set)
{
    for (size_t i = 0; i < kSpriteMaterials.size(); ++i) {
        const SpriteEntry& entry = kSpriteMaterials[i];
        set.m_spriteMaterials[i] = RegisterMaterial(CMatUISprite::Allocate(), entry.name, entry.shader, entry.variant);
    }
}

// Registers two materials for every family and style, one that reads the stencil and one that does
// not, and then the single 3-D text material, which stands outside the families.
void RegisterTexts(InterfaceResourceSet& set)
{
    for (uint32_t family = 0; family < InterfaceResourceSet::kFamilyCount; ++family) {
        for (uint32_t style = 0; style < InterfaceResourceSet::kStyleCount; ++style) {
            const TextStyle& entry = kTextStyles[style];
            // The flags and the shader name are chosen from the same field so that they agree: an
            // outlined style gets kOutline together with an outlined shader.
            const uint32_t variant = entry.outlined ? CMatUIText::kSoftEdges | CMatUIText::kOutline
                                                    : CMatUIText::kSoftEdges;
            const std::string_view readShader = entry.outlined ? "ui_text_outlined_soft_rstencil"
                                                               : "ui_text_soft_rstencil";
            const std::string_view plainShader = entry.outlined ? "ui_text_outlined_soft" : "ui_text_soft";
            // Even places hold the read-stencil material and odd ones the plain: style 5 fills 10
            // and 11, and style 6 fills 12 and 13, the last of the fourteen.
            set.m_textMaterials[family][style * 2] =
                RegisterText(TextName(family, style, true), readShader, variant, entry.readStencil);
            set.m_textMaterials[family][style * 2 + 1] =
                RegisterText(TextName(family, style, false), plainShader, variant, entry.plain);
        }
    }
    // It has no read-stencil partner and brings its own edge values instead of using a row of the
    // style table.
    set.m_text3D = RegisterText("ui_text3d_outlined", "ui_text3d_outlined_soft",
                                CMatUIText::kSoftEdges | CMatUIText::kOutline | CMatUIText::kText3D,
                                SoftOutlined(0.1f, 0.7f, 0.1f, 0.325f, 0.375f, 0.6f));
}

// Registers every frame with the plain instanced shader first, then goes over the list again and
// redirects those whose name ends in a stencil suffix. A frame without a suffix keeps what it was
// registered with.
void RegisterFrames(InterfaceResourceSet& set)
{
    constexpr uint32_t kFrameVariant = CMatUISprite::kInstanced | CMatUISprite::kTextured;
    for (size_t i = 0; i < kFrameMaterials.size(); ++i) {
        set.m_frameMaterials[i] =
            RegisterMaterial(CMatUISprite::Allocate(), kFrameMaterials[i], "ui_sprite_instanced_textured", kFrameVariant);
    }
    for (size_t i = 0; i < kFrameMaterials.size(); ++i) {
        CMaterial& frame = *set.m_frameMaterials[i];
        // ui_frame_16_rstencil changes only its shader key and keeps kFrameVariant, while
        // ui_frame_16_wstencil changes its key and gains kAlphaClip as well.
        if (EndsWith(kFrameMaterials[i], kReadStencil)) {
            frame.m_shaderKey = HashName("ui_sprite_instanced_textured_rstencil");
        } else if (EndsWith(kFrameMaterials[i], kWriteStencil)) {
            frame.m_shaderKey = HashName("ui_sprite_instanced_textured_wstencil");
            frame.m_variantFlags = kFrameVariant | CMatUISprite::kAlphaClip;
        }
    }
}

// The materials take the same names as the logo textures, so the binding step can build one name
// and find the matching texture.
void RegisterLogos(InterfaceResourceSet& set)
{
    for (size_t i = 0; i < kLogoSizes.size(); ++i) {
        set.m_logoMaterials[i] = RegisterMaterial(CMatUISprite::Allocate(), "logo_studio_" + std::string(kLogoSizes[i]),
                                                  "ui_sprite_textured", CMatUISprite::kTextured);
    }
}

// Looks a texture up by the hash of its name, so the caller needs no index into the set's texture
// arrays. The spelling has to match the name it was registered under.
CTexture* FindTexture(std::string_view name)
{
    return Resources::CResourcePack::Get().FindTexture(HashName(name));
}

// Fills the texture slots of the world materials from m_worldTextures, so the world textures must
// already be registered. The depth box and the avatar are given no texture here.
void BindWorldTextures(InterfaceResourceSet& set)
{
    using Set = InterfaceResourceSet;
    CTexture* const* textures = set.m_worldTextures;
    // A texture's position in the list is its slot number: for a chunk the blocks' albedo goes to
    // slot 0, their emissive to 1 and the palette's pair to 2 and 3. Reordering a list therefore
    // moves textures to other slots.
    const auto bind = [&set](Set::WorldMaterial material, std::initializer_list<CTexture*> slots) {
        uint32_t slot = 0;
        for (CTexture* pTexture : slots) {
            if (set.m_worldMaterials[material] != nullptr) {
                set.m_worldMaterials[material]->SetTexture(slot, pTexture);
            }
            ++slot;
        }
    };
    for (Set::WorldMaterial chunk : {Set::kChunk, Set::kChunkOpaque}) {
        bind(chunk, {textures[Set::kBlocksAlbedo], textures[Set::kBlocksEmissive], textures[Set::kPaletteAlbedo],
                     textures[Set::kPaletteEmissive]});
    }
    bind(Set::kWater, {textures[Set::kWaterAlbedo], textures[Set::kWaterEmissive]});
    // Cutout water differs from plain water only in slot 0; both share the emissive texture in
    // slot 1.
    bind(Set::kWaterCutoutMaterial, {textures[Set::kWaterCutout], textures[Set::kWaterEmissive]});
    bind(Set::kBlockFade, {textures[Set::kBlocksAlbedo], textures[Set::kBlocksEmissive]});
    // Items take the same four textures in the same slots as the chunks.
    bind(Set::kItem, {textures[Set::kBlocksAlbedo], textures[Set::kBlocksEmissive], textures[Set::kPaletteAlbedo],
                      textures[Set::kPaletteEmissive]});
}

}  // namespace

void RegisterInterfaceResources(InterfaceResourceSet& set)
{
    RegisterTextures(set);
    RegisterWorld(set);
    RegisterSprites(set);
    RegisterTexts(set);
    RegisterFrames(set);
    RegisterLogos(set);
    // The world textures can come after the world materials because no material is given a texture
    // until BindInterfaceTextures runs.
    for (size_t i = 0; i < kWorldTextures.size(); ++i) {
        set.m_worldTextures[i] = RegisterTexture(kWorldTextures[i].name, kWorldTextures[i].path);
    }
}

// Has to run after RegisterInterfaceResources: before that the set's material pointers are null
// and are all passed over. The caller must supply three atlases, because the array parameter is
// really a pointer and its length is not checked.
void BindInterfaceTextures(InterfaceResourceSet& set, CTexture* const fontAtlases[3])
{
    for (uint32_t family = 0; family < InterfaceResourceSet::kFamilyCount; ++family) {
        // All fourteen materials of a family share one atlas, whatever their style or stencil use.
        for (CMaterial* pText : set.m_textMaterials[family]) {
            if (pText != nullptr) {
                pText->SetTexture(0, fontAtlases[family]);
            }
        }
    }
    if (set.m_text3D != nullptr) {
        set.m_text3D->SetTexture(0, fontAtlases[0]);
    }
    BindWorldTextures(set);
    for (size_t i = 0; i < kSpriteMaterials.size(); ++i) {
        // The six sprite rows with an empty texture name are left out, so their slot 0 is not set
        // here.
        if (set.m_spriteMaterials[i] != nullptr && !kSpriteMaterials[i].texture.empty()) {
            set.m_spriteMaterials[i]->SetTexture(0, FindTexture(kSpriteMaterials[i].texture));
        }
    }
    for (size_t i = 0; i < kFrameMaterials.size(); ++i) {
        if (set.m_frameMaterials[i] != nullptr) {
            // The 25 frame materials share 14 textures: the eleven pairs use one each, and the
            // three write-stencil frames use the blank ones.
            set.m_frameMaterials[i]->SetTexture(0, FindTexture(FrameTextureName(kFrameMaterials[i])));
        }
    }
    for (size_t i = 0; i < kLogoSizes.size(); ++i) {
        if (set.m_logoMaterials[i] != nullptr) {
            set.m_logoMaterials[i]->SetTexture(0, FindTexture("logo_studio_" + std::string(kLogoSizes[i])));
        }
    }
}

}  // namespace Graphics
