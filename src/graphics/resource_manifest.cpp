/*
 * Fills the resource pack with sounds, textures, shader instances and materials, each under the
 * hash of its name. LoadResourceManifest walks the sound and texture tables, then registers the
 * shader instances and last the materials. A shader instance carries compile-time defines and its
 * material carries variant flags for the same choices, so the two lists have to be kept in step by
 * hand. They meet through the name: a material stores the hash of its shader's name, not a
 * pointer. Particles, anti-aliasing presets and bright passes come from tables that both sides
 * read, which keeps those names equal.
 */
#include "graphics/resource_manifest.h"

#include <algorithm>
#include <array>
#include <string>

#include "graphics/mat_debug.h"
#include "graphics/mat_effects.h"
#include "graphics/mat_particle.h"
#include "graphics/mat_post_filters.h"
#include "graphics/mat_post_final.h"
#include "graphics/mat_post_lighting.h"
#include "graphics/mat_post_screen_space.h"
#include "graphics/mat_screen_quad.h"
#include "graphics/mat_sky.h"
#include "graphics/mat_ui_sprite.h"
#include "graphics/registration.h"
#include "graphics/shader_deferred_quad.h"
#include "graphics/shader_effects.h"
#include "graphics/shader_post.h"
#include "graphics/shader_screen_quad.h"
#include "graphics/shader_sky.h"
#include "graphics/shader_ui_sprite.h"
#include "graphics/shader_ui_text.h"
#include "graphics/shader_world.h"

namespace App {

namespace {

using Graphics::DefineList;
using Graphics::RegisterMaterial;
using Graphics::RegisterShaderInstance;

// Joined to each sound's file by plain concatenation, so the closing slash is needed. The texture
// table spells its paths in full instead.
constexpr std::string_view kAudioFolder = "../Resources/Audio/";

// The last value asks for streaming, which just the night insects do. Names may share a file: the
// six break sounds from stone to sand use Wood_Hit_0.ogg, yet each goes to the audio hook under
// its own key. Keep the count equal to the rows: too small a count does not compile, while too
// large a one leaves default rows at the end that would be registered as well.
constexpr std::array<ManifestSound, 28> kSounds = {{
    {"menu_select", "Interface/key_click_005.ogg", false},
    {"menu_back", "Interface/key_click_005.ogg", false},
    {"menu_splashscreen", "Interface/splashscreen.ogg", false},
    {"interface_command_entered", "Interface/key_click_004.ogg", false},
    {"interface_command_invalid", "Interface/invalid_parameters_000.ogg", false},
    {"effect_block_break_stone", "Effects/HitSounds/Wood_Hit_0.ogg", false},
    {"effect_block_break_grass", "Effects/HitSounds/Wood_Hit_0.ogg", false},
    {"effect_block_break_dirt", "Effects/HitSounds/Wood_Hit_0.ogg", false},
    {"effect_block_break_wood", "Effects/HitSounds/Wood_Hit_0.ogg", false},
    {"effect_block_break_leaves", "Effects/HitSounds/Wood_Hit_0.ogg", false},
    {"effect_block_break_sand", "Effects/HitSounds/Wood_Hit_0.ogg", false},
    {"effect_block_breaking", "Effects/Breaking/BlockBreaking000.ogg", false},
    {"effect_item_pickup_basic", "Effects/PickupSounds/Basic_Pickup_0.ogg", false},
    {"effect_death_explosion", "Effects/Death/Explosion000.ogg", false},
    {"effect_death_flame", "Effects/Death/Flame000.ogg", false},
    {"ambience_source_block", "Ambience/ElectricBuzzDeep000.ogg", false},
    {"ambience_beacon", "Ambience/ElectricBuzzMid001.ogg", false},
    {"ambience_corrupted_source", "Ambience/MachineNoiseChaos000.ogg", false},
    {"ambience_player", "Ambience/SourceAmbience000.ogg", false},
    {"ambience_noise_pink", "Ambience/Noise/NoisePink000.ogg", false},
    {"ambience_night_forest_insects", "Ambience/Exteriors/NightForestInsects000.ogg", true},
    {"ambience_water_stream_000", "Ambience/Water/WaterStream000.ogg", false},
    {"ambience_water_stream_001", "Ambience/Water/WaterStream001.ogg", false},
    {"ambience_water_stream_002", "Ambience/Water/WaterStream002.ogg", false},
    {"ambience_water_splash_000", "Effects/Water/WaterSplash000.ogg", false},
    {"ambience_water_splash_001", "Effects/Water/WaterSplash001.ogg", false},
    {"ambience_water_enter_000", "Effects/Water/WaterEnter000.ogg", false},
    {"ambience_water_enter_001", "Effects/Water/WaterEnter001.ogg", false},
}};

// A texture's name, whose hash becomes its key, and its loose file. Both are views of string
// literals, so a row owns nothing and stays valid for the whole run.
struct ManifestTexture {
    std::string_view name;
    // Treated as UTF-8: RegisterTexture widens it before storing it in the texture.
    std::string_view path;
};

// The name particle_default is also that of a shader instance and a material below, so one hash
// stands for three resources of different kinds. Renaming one of them does not rename the others.
constexpr std::array<ManifestTexture, 13> kTextures = {{
    {"avatar_grid_albedo", "../Resources/Textures/Universe/Life/AvatarGrid.DDS"},
    {"block_break_cube", "../Resources/Textures/Universe/World/blockbreak_cubemap.DDS"},
    {"pixel_dissolve_cube", "../Resources/Textures/Universe/Life/pixel_dissolve_cubemap.DDS"},
    {"particle_default", "../Resources/Textures/Defaults/default_particle.DDS"},
    {"star_point_default", "../Resources/Textures/Universe/Environment/star_point.DDS"},
    {"sun_default", "../Resources/Textures/Universe/Environment/sun.DDS"},
    {"moon_default", "../Resources/Textures/Universe/Environment/moon.DDS"},
    {"sky_gradient", "../Resources/Textures/Universe/Environment/sky_gradient.DDS"},
    {"sunrise_gradient", "../Resources/Textures/Universe/Environment/sunrise_gradient.DDS"},
    {"random_grayscale", "../Resources/Textures/Utilities/rand_gray.DDS"},
    {"random_normal", "../Resources/Textures/Utilities/rand_normal.DDS"},
    {"blue_noise_grayscale_64", "../Resources/Textures/Utilities/BlueNoise/64_64/LDR_LLL.DDS"},
    {"blue_noise_rgb_64", "../Resources/Textures/Utilities/BlueNoise/64_64/LDR_RGB.DDS"},
}};

// The sprite instances in registration order; each name spells its defines and settings.
constexpr std::array<std::string_view, 22> kSpriteInstances = {
    "ui_sprite",
    "ui_sprite_rstencil",
    "ui_sprite_wstencil",
    "ui_sprite_instanced",
    "ui_sprite_instanced_rstencil",
    "ui_sprite_instanced_wstencil",
    "ui_sprite_textured_rstencil",
    "ui_sprite_textured_wstencil",
    "ui_sprite_textured",
    "ui_sprite_instanced_textured_rstencil_volatile",
    "ui_sprite_instanced_textured_volatile",
    "ui_sprite_textured_rstencil_volatile",
    "ui_sprite_textured_volatile",
    "ui_sprite_instanced_textured_rstencil",
    "ui_sprite_instanced_textured_wstencil",
    "ui_sprite_instanced_textured",
    "ui_sprite_textured_point_rstencil",
    "ui_sprite_textured_point_wstencil",
    "ui_sprite_textured_point",
    "ui_sprite_instanced_textured_point_rstencil",
    "ui_sprite_instanced_textured_point_wstencil",
    "ui_sprite_instanced_textured_point",
};

// A plain substring test that ignores where the word stands. The callers pass words with their
// leading underscore, so a new sprite name must not contain such a word by accident.
bool NameHas(std::string_view name, std::string_view word)
{
    return name.find(word) != std::string_view::npos;
}

// Turns the words in a sprite's name into defines and pipeline settings. For example,
// ui_sprite_instanced_textured_point_wstencil gets INSTANCED, TEXTURED and ALPHA_CLIP, the mask
// pass on, the stencil test off and filter 0. A misspelt word raises no error; its setting is just
// left out.
void RegisterSpriteInstance(std::string_view name)
{
    DefineList defines;
    if (NameHas(name, "_instanced")) {
        defines.emplace_back("INSTANCED", "");
    }
    if (NameHas(name, "_textured")) {
        defines.emplace_back("TEXTURED", "");
    }
    // Stencil is written for each covered pixel whatever its alpha, unless the shader discards it,
    // so the variants that write the mask also ask for alpha clipping.
    if (NameHas(name, "_wstencil")) {
        defines.emplace_back("ALPHA_CLIP", "");
    }
    auto* pSprite = RegisterShaderInstance<Graphics::CShaderUISprite>(name, defines);
    // No name in the table holds both stencil words, so an instance either writes the mask, tests
    // against it or does neither.
    pSprite->m_stencilMaskPass = NameHas(name, "_wstencil") ? 1 : 0;
    pSprite->m_stencilTest = NameHas(name, "_rstencil") ? 1 : 0;
    // Names without this word, or without the volatile one below, keep the defaults of the shader
    // class.
    if (NameHas(name, "_point")) {
        pSprite->m_samplerFilter = 0;
    }
    if (NameHas(name, "_volatile")) {
        pSprite->m_textureVolatility = Graphics::kVolatilityStaticWhileSetAtExecute;
    }
}

// One particle look. The name and the variant serve both its shader instance and its material, so
// the defines and the flags cannot drift apart; the parameters go to the material alone.
struct ParticleEntry {
    std::string_view name;
    uint32_t variant;
    Graphics::CMatParticle::ParameterBlock parameters;
};

// The values are positional, in the field order of ParameterBlock, so a field added or moved there
// changes what the values after it set.
constexpr Graphics::CMatParticle::ParameterBlock kDustParameters = {
    1.0f / 6.0f, 0.15f, 0.13333333f, 1, 10, 15, 0.025f, 0.0375f, 0, 0.05f, 1, 1, 10};

// The soft twin of each look is its variant plus one: 0 and 1, 2 and 3, 6 and 7. The dust's 6 is
// looped (2) plus following the camera (4), and its twin adds soft (1).
constexpr std::array<ParticleEntry, 6> kParticles = {{
    {"particle_default", 0, Graphics::CMatParticle::kDefaultParameters},
    {"particle_default_soft", 1, Graphics::CMatParticle::kDefaultParameters},
    {"particle_looped", 2, Graphics::CMatParticle::kDefaultParameters},
    {"particle_looped_soft", 3, Graphics::CMatParticle::kDefaultParameters},
    {"particle_dust", 6, kDustParameters},
    {"particle_dust_soft", 7, kDustParameters},
}};

// The particle defines follow the variant bits: 1 soft, 2 looped, 4 following the camera.
DefineList ParticleDefines(uint32_t variant)
{
    // Variant 6 gives LOOP and FOLLOWING_CAMERA, 7 gives SOFT_PARTICLES as well, and 0 gives an
    // empty list.
    DefineList defines;
    if ((variant & Graphics::CMatParticle::kSoft) != 0) {
        defines.emplace_back("SOFT_PARTICLES", "");
    }
    if ((variant & Graphics::CMatParticle::kLooped) != 0) {
        defines.emplace_back("LOOP", "");
    }
    if ((variant & Graphics::CMatParticle::kFollowsCamera) != 0) {
        defines.emplace_back("FOLLOWING_CAMERA", "");
    }
    return defines;
}

// A new row in kParticles gets its shader instance here and its material in RegisterMaterials with
// no further edit; the other effects need a line in both places.
void RegisterEffectInstances()
{
    RegisterShaderInstance<Graphics::CShaderBlockBreak>("block_break_backface", {{"PASS", "0"}});
    RegisterShaderInstance<Graphics::CShaderSourceSignal>("source_signal");
    for (const ParticleEntry& particle : kParticles) {
        RegisterShaderInstance<Graphics::CShaderParticle>(particle.name, ParticleDefines(particle.variant));
    }
    RegisterShaderInstance<Graphics::CShaderLostSource>("lost_source_corrupt");
}

struct ToneMapEntry {
    std::string_view name;
    // Becomes the value of the TMO define. The lighting and composite instances that tone-map in
    // their own pass write the same code by hand, so a change of operator has to reach them too.
    std::string_view operatorCode;
    // Adds STORE_LUMA, for chains whose next pass needs the luma beside the colour, as FXAA does
    // when it takes luma from alpha.
    bool storeLuma;
};

// Luminance Reinhard is listed both with and without the stored luma, the other operators only
// with it.
constexpr std::array<ToneMapEntry, 6> kToneMaps = {{
    {"post_tmo_reinhard_luminance", "3", false},
    {"post_tmo_clamp_store_luma", "0", true},
    {"post_tmo_reinhard_luminance_store_luma", "3", true},
    {"post_tmo_uncharted2_store_luma", "5", true},
    {"post_tmo_aces_store_luma", "6", true},
    {"post_tmo_aces_approx_store_luma", "7", true},
}};

// The numbers are FXAA's own quality presets, kept as text because a define's value is a string.
// Each row yields a shader instance and a material.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kAntiAliasing = {{
    {"post_aa_fxaa_low", "20"},
    {"post_aa_fxaa_medium", "24"},
    {"post_aa_fxaa_high", "28"},
    {"post_aa_fxaa_ultra", "39"},
}};

// The bloom's bright pass with its first level or two: the levels it makes and the bright texels it reads on each
// axis.
struct BrightLevelsEntry {
    std::string_view name;
    std::string_view levels;
    std::string_view slots;
};

// Both the shader and the material loops read this table. Two levels come with either 5 or 7 slots
// on an axis, so the level count alone does not identify an entry.
constexpr std::array<BrightLevelsEntry, 3> kBrightLevels = {{
    {"post_bloom_level1", "1", "3"},
    {"post_bloom_level2", "2", "5"},
    {"post_bloom_level2_wide", "2", "7"},
}};

// Registers an instance whose pass draws into a one-channel 8-bit target. A pipeline's target
// format has to match the texture it draws into, so the gray passes need instances of their own
// even where their defines equal those of a colour pass.
template <typename Shader>
void RegisterGray(std::string_view name, const DefineList& defines)
{
    RegisterShaderInstance<Shader>(name, defines)->m_targetFormat = Graphics::kFormatR8Unorm;
}

// The game lighting: shading its picture for the final composite, with the occlusion of 8, 12 or 16 samples worked
// out in the pass; finishing it as the game's composite and tone map do, with no occlusion or the half-size one. Each
// also under its name with "_edgeless", without the edges, for the settings that switch them off.
void RegisterLightingInstances()
{
    using Graphics::CShaderPostLighting;
    // The list is taken by value, so NO_EDGES is added to a private copy after the plain instance
    // has been registered. The twin's name comes from EdgelessName, which the material side calls
    // too, so both sides agree on it.
    const auto withTwin = [](std::string_view name, DefineList defines) {
        Graphics::RegisterShaderInstance<CShaderPostLighting>(name, defines);
        defines.emplace_back("NO_EDGES", "");
        Graphics::RegisterShaderInstance<CShaderPostLighting>(Graphics::CMatPostLighting::EdgelessName(name), defines);
    };
    withTwin("post_lighting", {{"BRIGHT_PIXELS", ""}});
    // The second string of each pair is the name of a define, not its value; it picks the sampling
    // rate of the occlusion.
    for (const auto& [name, rate] : {std::pair{"post_lighting_ssao_step1", "STEP_RATE_1"},
                                     std::pair{"post_lighting_ssao_step2", "STEP_RATE_2"},
                                     std::pair{"post_lighting_ssao_step3", "STEP_RATE_3"}}) {
        // Register t9 holds a different texture in each family of lighting instances: the random
        // normals here, the blue noise or the occlusion map in the finishing ones. The material's
        // flags have to describe the same layout.
        withTwin(name, {{rate, ""}, {"RANDOM_NORMALS", "t9"}, {"PACKED_GBUFFER", ""}, {"BRIGHT_PIXELS", ""}});
    }
    withTwin("post_lighting_final", {{"FINISH", ""}, {"BLUE_NOISE", "t9"}, {"TMO", "3"}, {"STORE_LUMA", ""}});
    // The occlusion map takes t9, which moves the blue noise to t10; without the map the blue
    // noise sits at t9.
    withTwin("post_lighting_ssao_map_final",
             {{"OCCLUSION_MAP", "t9"}, {"FINISH", ""}, {"BLUE_NOISE", "t10"}, {"TMO", "3"}, {"STORE_LUMA", ""}});
}

// A composite with its bloom, and under the name with "_glowless" its twin for frames in which the bloom drew
// nothing: the same shader, which then leaves the glow unread.
void RegisterCompositeWithGlowlessTwin(std::string_view name, DefineList defines)
{
    // The plain composite has to be registered before GLOWLESS joins the list, or both instances
    // would be glowless.
    Graphics::RegisterShaderInstance<Graphics::CShaderPostFinal>(name, defines);
    defines.emplace_back("GLOWLESS", "");
    // The suffix is spelled out again in RegisterPostMaterials, so a change here must be made
    // there as well.
    Graphics::RegisterShaderInstance<Graphics::CShaderPostFinal>(std::string(name) + "_glowless", defines);
}

// Registers the shader instances of the post chain. Much of it comes in variants that fold a
// neighbouring pass into one draw, such as a blur with its down-sample or a composite with its
// tone map, next to the separate passes they can stand in for.
void RegisterPostInstances()
{
    using namespace Graphics;
    RegisterLightingInstances();
    RegisterShaderInstance<CShaderPostPackedGBuffer>("post_packed_gbuffer");
    RegisterShaderInstance<CShaderPostInvLighting>("post_inventory_lighting", {{"BRIGHT_PIXELS", ""}});
    RegisterShaderInstance<CShaderPostSSAO>("post_ssao_step1", {{"STEP_RATE_1", ""}});
    RegisterShaderInstance<CShaderPostSSAO>("post_ssao_step2", {{"STEP_RATE_2", ""}});
    RegisterShaderInstance<CShaderPostSSAO>("post_ssao_step3", {{"STEP_RATE_3", ""}});
    // The sampler variant exists for step rate 1 alone; the other two rates have no such twin.
    RegisterShaderInstance<CShaderPostSSAO>("post_ssao_step1_sampler", {{"USE_SAMPLER", ""}, {"STEP_RATE_1", ""}});
    RegisterShaderInstance<CShaderPostEdgeDetect>("post_edge_detect", {{"USE_FOG", "1"}});
    for (const auto& [name, preset] : kAntiAliasing) {
        RegisterShaderInstance<CShaderPostFXAA>(name, {{"FXAA_QUALITY__PRESET", std::string(preset)}});
    }
    // Uses the same preset as the ultra entry, but FXAA then takes green as its luma, so the
    // picture before it need not store luma in alpha.
    RegisterShaderInstance<CShaderPostFXAA>("post_aa_fxaa_ultra_gluma",
                                            {{"FXAA_QUALITY__PRESET", "39"}, {"FXAA_GREEN_AS_LUMA", "1"}});
    RegisterShaderInstance<CShaderPostBloom>("post_bloom");
    RegisterShaderInstance<CShaderPostBloom>("post_bloom_apply", {{"APPLY", ""}});
    // The bright pass with the first down-sample, and with the first two over a bright picture of level 1's size
    // or of twice it.
    for (const BrightLevelsEntry& entry : kBrightLevels) {
        // The define list owns its strings, so the views from the table are copied into it
        // explicitly.
        RegisterShaderInstance<CShaderPostBloom>(entry.name, {{"DOWN", ""},
                                                              {"CENTER_BIAS", "0.1f"},
                                                              {"LEVELS", std::string(entry.levels)},
                                                              {"SLOTS", std::string(entry.slots)}});
    }
    RegisterShaderInstance<CShaderPostField>("post_field");
    RegisterShaderInstance<CShaderPostBlur>("post_hblur_sigma_5", {{"HBLUR", ""}, {"SIGMA", "5"}});
    RegisterShaderInstance<CShaderPostBlur>("post_vblur_sigma_5", {{"VBLUR", ""}, {"SIGMA", "5"}});
    // The bloom's small levels: the horizontal blur with the down-sample before it, and with the combine.
    RegisterShaderInstance<CShaderPostBlur>("post_hblur_down_sigma_5",
                                            {{"HBLUR", ""}, {"SIGMA", "5"}, {"DOWN", ""}, {"CENTER_BIAS", "0.1f"}});
    RegisterShaderInstance<CShaderPostBlur>("post_hblur_combine_sigma_5",
                                            {{"HBLUR", ""}, {"SIGMA", "5"}, {"COMBINE", ""}});
    RegisterGray<CShaderPostBlur>("post_hblur_gray_sigma_5", {{"HBLUR", ""}, {"SIGMA", "5"}});
    RegisterGray<CShaderPostBlur>("post_vblur_gray_sigma_5", {{"VBLUR", ""}, {"SIGMA", "5"}});
    // The same centre bias of 0.1 is used by the bright passes and by the horizontal blur that
    // down-samples first. Change them together, or the merged passes will sample differently from
    // this one.
    RegisterShaderInstance<CShaderPostDownSample>("post_down_sample_inset", {{"CENTER_BIAS", "0.1f"}});
    RegisterGray<CShaderPostDownSample>("post_down_sample_gray_inset", {{"CENTER_BIAS", "0.1f"}});
    RegisterShaderInstance<CShaderPostCombine>("post_combine_default");
    for (const ToneMapEntry& toneMap : kToneMaps) {
        // Each turn builds a fresh list, so STORE_LUMA from one entry cannot leak into the next.
        DefineList defines = {{"TMO", std::string(toneMap.operatorCode)}};
        if (toneMap.storeLuma) {
            defines.emplace_back("STORE_LUMA", "");
        }
        RegisterShaderInstance<CShaderPostToneMap>(toneMap.name, defines);
    }
    RegisterShaderInstance<CShaderPostFinal>("post_final_bloom_gluma",
                                             {{"BLOOM", "t1"}, {"BLUE_NOISE", "t2"}, {"GLUMA", ""}});
    RegisterShaderInstance<CShaderPostFinal>("post_final",
                                             {{"BLOOM", "t1"}, {"BLUE_NOISE", "t2"}, {"SSAO", "t3"}, {"EDGE", "t4"}});
    // The two composites with their chains' tone maps in the same pass; the item previews' with its glowless twin.
    RegisterCompositeWithGlowlessTwin("post_final_bloom_gluma_tmo_reinhard_luminance",
                                      {{"BLOOM", "t1"}, {"BLUE_NOISE", "t2"}, {"GLUMA", ""}, {"TMO", "3"}});
    // Differs from post_final by the tone map and the stored luma alone; the four texture
    // registers stay as they were, and so do the material's flags.
    RegisterShaderInstance<CShaderPostFinal>("post_final_tmo_reinhard_luminance_store_luma",
                                             {{"BLOOM", "t1"},
                                              {"BLUE_NOISE", "t2"},
                                              {"SSAO", "t3"},
                                              {"EDGE", "t4"},
                                              {"TMO", "3"},
                                              {"STORE_LUMA", ""}});
    // The game's composite with its edges in the lit picture's alpha, tone-mapped in the same pass, and its twin.
    RegisterCompositeWithGlowlessTwin("post_final_edge_alpha_tmo_reinhard_luminance_store_luma",
                                      {{"BLOOM", "t1"},
                                       {"BLUE_NOISE", "t2"},
                                       {"SSAO", "t3"},
                                       {"EDGE_IN_ALPHA", ""},
                                       {"TMO", "3"},
                                       {"STORE_LUMA", ""}});
    RegisterShaderInstance<CShaderPostGrain>("post_grain");
    RegisterShaderInstance<CShaderPostGrain>("post_grain_neutral", {{"NEUTRAL", ""}});
}

// Registers the shader instances before LoadResourceManifest turns to the materials. The link
// between the two is a hash of the name, so a misspelt name on either side still compiles.
void RegisterShaderInstances()
{
    RegisterPostInstances();
    RegisterEffectInstances();
    RegisterShaderInstance<Graphics::CShaderScreenQuad>("screen_quad_colored", {{"COLORED", ""}});
    for (std::string_view name : kSpriteInstances) {
        RegisterSpriteInstance(name);
    }
    // The stencil test is a setting of the instance and not a define, so the two soft texts share
    // their defines and differ in this field.
    RegisterShaderInstance<Graphics::CShaderUIText>("ui_text_soft_rstencil", {{"SOFT_EDGES", ""}})->m_stencilTest = 1;
    RegisterShaderInstance<Graphics::CShaderUIText>("ui_text_soft", {{"SOFT_EDGES", ""}});
    RegisterShaderInstance<Graphics::CShaderUIText>("ui_text_outlined_soft_rstencil",
                                                    {{"OUTLINE", ""}, {"SOFT_EDGES", ""}})
        ->m_stencilTest = 1;
    RegisterShaderInstance<Graphics::CShaderUIText>("ui_text_outlined_soft", {{"OUTLINE", ""}, {"SOFT_EDGES", ""}});
    RegisterShaderInstance<Graphics::CShaderUIText>("ui_text3d_outlined_soft",
                                                    {{"OUTLINE", ""}, {"SOFT_EDGES", ""}, {"TEXT3D", ""}});
    auto* pDeferred = RegisterShaderInstance<Graphics::CShaderDeferredQuad>("deferred_quad");
    pDeferred->m_textureCount = 1;
    RegisterShaderInstance<Graphics::CShaderStars>("env_stars_default");
    RegisterShaderInstance<Graphics::CShaderSun>("env_sun_default");
    RegisterShaderInstance<Graphics::CShaderMoon>("env_moon_default");
    RegisterShaderInstance<Graphics::CShaderItem>("item_default");
}

// Builds a material in the linear arena and binds it to the shader instance of the same name.
// Arena objects are never destroyed, so such a material must not count on its destructor running.
template <typename Material>
void RegisterInPlace(std::string_view name, uint32_t variant = 0)
{
    RegisterMaterial(CLinearArena::Get().New<Material>(), name, name, variant);
}

// The same pairing of names for classes that make their own objects through an Allocate without
// arguments. Classes whose Allocate takes arguments are passed to RegisterMaterial directly.
template <typename Material>
void RegisterFromFactory(std::string_view name, uint32_t variant = 0)
{
    RegisterMaterial(Material::Allocate(), name, name, variant);
}

// The material side of RegisterPostInstances. The flags repeat what the defines say about a
// shader's inputs, so a texture added to a shader's defines usually needs a change here too.
void RegisterPostMaterials()
{
    using namespace Graphics;
    // The edgeless twin gets the same flags as the plain material, since leaving out the edges is
    // purely a matter of the shader's defines.
    const auto lighting = [](std::string_view name, uint32_t variant) {
        RegisterInPlace<CMatPostLighting>(name, variant);
        RegisterInPlace<CMatPostLighting>(CMatPostLighting::EdgelessName(name), variant);
    };
    lighting("post_lighting", CMatPostLighting::kBrightPixels);
    for (std::string_view name : {"post_lighting_ssao_step1", "post_lighting_ssao_step2", "post_lighting_ssao_step3"}) {
        // Mirrors the defines of the step instances: the occlusion is worked out from the random
        // normals, the G-buffer is packed and the bright pixels are written.
        lighting(name, CMatPostLighting::kOcclusionInput | CMatPostLighting::kPackedGBuffer |
                           CMatPostLighting::kBrightPixels);
    }
    lighting("post_lighting_final", CMatPostLighting::kFinish);
    // The occlusion flag is shared with the step variants although the input differs: here it is
    // the finished half-size map, there the random normals. The finishing pair has no bright-pixel
    // flag, as its defines have no BRIGHT_PIXELS.
    lighting("post_lighting_ssao_map_final", CMatPostLighting::kOcclusionInput | CMatPostLighting::kFinish);
    RegisterInPlace<CMatPostPackedGBuffer>("post_packed_gbuffer");
    RegisterInPlace<CMatPostInvLighting>("post_inventory_lighting", CMatPostLighting::kBrightPixels);
    for (std::string_view name : {"post_ssao_step1", "post_ssao_step2", "post_ssao_step3", "post_ssao_step1_sampler"}) {
        RegisterFromFactory<CMatPostSSAO>(name);
    }
    RegisterInPlace<CMatPostEdgeDetect>("post_edge_detect");
    for (const auto& [name, preset] : kAntiAliasing) {
        RegisterFromFactory<CMatPostFXAA>(name);
    }
    RegisterFromFactory<CMatPostFXAA>("post_aa_fxaa_ultra_gluma");
    RegisterFromFactory<CMatPostBloom>("post_bloom");
    RegisterFromFactory<CMatPostBloom>("post_bloom_apply", 1);
    for (const BrightLevelsEntry& entry : kBrightLevels) {
        RegisterFromFactory<CMatPostBrightDown>(entry.name);
    }
    RegisterInPlace<CMatPostField>("post_field");
    // The gray blurs use the same material class as the colour ones, because the target format
    // belongs to the shader instance.
    for (std::string_view name :
         {"post_hblur_sigma_5", "post_vblur_sigma_5", "post_hblur_gray_sigma_5", "post_vblur_gray_sigma_5"}) {
        RegisterFromFactory<CMatPostBlur>(name);
    }
    // The two merged blurs are told apart by the factory's argument, 1 with the down-sample and 2
    // with the combine; their variant stays 0.
    RegisterMaterial(CMatPostBlurMerged::Allocate(1), "post_hblur_down_sigma_5", "post_hblur_down_sigma_5", 0);
    RegisterMaterial(CMatPostBlurMerged::Allocate(2), "post_hblur_combine_sigma_5", "post_hblur_combine_sigma_5", 0);
    RegisterFromFactory<CMatPostDownSample>("post_down_sample_inset");
    RegisterFromFactory<CMatPostDownSample>("post_down_sample_gray_inset");
    RegisterInPlace<CMatPostCombine>("post_combine_default");
    RegisterInPlace<CMatPostToneMap>("post_tmo_reinhard_luminance");
    RegisterInPlace<CMatPostToneMap>("post_tmo_reinhard_luminance_store_luma");
    RegisterFromFactory<CMatPostFinal>("post_final_bloom_gluma", CMatPostFinal::kBloom);
    // One flag for each optional input the defines name: bloom, occlusion and edges. The blue
    // noise has no flag in these calls, though each composite's defines name it.
    RegisterFromFactory<CMatPostFinal>("post_final",
                                       CMatPostFinal::kBloom | CMatPostFinal::kAmbientOcclusion | CMatPostFinal::kEdges);
    RegisterFromFactory<CMatPostFinal>("post_final_bloom_gluma_tmo_reinhard_luminance", CMatPostFinal::kBloom);
    // The glowless twin keeps the bloom flag, just as its shader keeps the BLOOM define, and adds
    // one that marks the glow as unread.
    RegisterFromFactory<CMatPostFinal>("post_final_bloom_gluma_tmo_reinhard_luminance_glowless",
                                       CMatPostFinal::kBloom | CMatPostFinal::kGlowless);
    RegisterFromFactory<CMatPostFinal>("post_final_tmo_reinhard_luminance_store_luma",
                                       CMatPostFinal::kBloom | CMatPostFinal::kAmbientOcclusion | CMatPostFinal::kEdges);
    // There is no edge flag here: the edges arrive in the alpha of the lit picture, so no separate
    // edge texture is bound.
    RegisterFromFactory<CMatPostFinal>("post_final_edge_alpha_tmo_reinhard_luminance_store_luma",
                                       CMatPostFinal::kBloom | CMatPostFinal::kAmbientOcclusion);
    RegisterFromFactory<CMatPostFinal>("post_final_edge_alpha_tmo_reinhard_luminance_store_luma_glowless",
                                       CMatPostFinal::kBloom | CMatPostFinal::kAmbientOcclusion |
                                           CMatPostFinal::kGlowless);
    RegisterInPlace<CMatPostGrain>("post_grain");
    RegisterInPlace<CMatPostGrain>("post_grain_neutral");
}

// Registers the post materials and then those of the effects, sprites, sky and quads. Apart from
// the block selector, each material here carries the name of its shader instance.
void RegisterMaterials()
{
    using Graphics::CMatUISprite;
    RegisterPostMaterials();
    RegisterInPlace<Graphics::CMatBlockBreak>("block_break_backface", 1);
    RegisterInPlace<Graphics::CMatSourceSignal>("source_signal");
    for (const ParticleEntry& particle : kParticles) {
        // Goes to RegisterMaterial directly because the factory needs the row's parameters. The
        // variant is the number the defines were made from.
        RegisterMaterial(Graphics::CMatParticle::Allocate(particle.parameters), particle.name, particle.name,
                         particle.variant);
    }
    RegisterInPlace<Graphics::CMatLostSource>("lost_source_corrupt");
    for (std::string_view name : {"ui_sprite_instanced_textured_rstencil_volatile",
                                  "ui_sprite_instanced_textured_volatile"}) {
        // The flags are written out and not read from the name as on the shader side, so a name
        // added to this loop must be both instanced and textured. The stencil variant shares them,
        // since the test is set on the shader.
        RegisterMaterial(CMatUISprite::Allocate(), name, name, CMatUISprite::kInstanced | CMatUISprite::kTextured);
    }
    for (std::string_view name : {"ui_sprite_textured_rstencil_volatile", "ui_sprite_textured_volatile"}) {
        RegisterMaterial(CMatUISprite::Allocate(), name, name, CMatUISprite::kTextured);
    }
    RegisterInPlace<Graphics::CMatScreenQuad>("screen_quad_colored", Graphics::CMatScreenQuad::kColoured);
    RegisterInPlace<Graphics::CMatStars>("env_stars_default");
    RegisterInPlace<Graphics::CMatSun>("env_sun_default");
    RegisterInPlace<Graphics::CMatMoon>("env_moon_default");
    // The block selector's black box, drawn with the debug overlay's plain instance and pulled toward the eye.
    Graphics::CMatDebug* pSelector = Graphics::CMatDebug::Allocate();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Copies all four components, so the box is opaque black.
    std::copy(black, black + 4, pSelector->m_colourData);
    pSelector->m_parameterBlock[1] = -10000.0f;
    // The one material here whose shader has a different name, hence the direct call with both
    // names. Its look comes from the two fields set above, not from an instance of its own.
    RegisterMaterial(pSelector, "world_block_selector", "debug_default", 0);
    RegisterInPlace<Graphics::CMatDeferredQuad>("deferred_quad");
}

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and the caller
// frees nothing.
std::span<const ManifestSound> ManifestSounds()
{
    return kSounds;
}

// Meant for a single call: a second one would place another set of shader instances and materials
// in the arena and register them under the same keys.
void LoadResourceManifest()
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    for (const ManifestSound& sound : kSounds) {
        // Without an audio hook the sounds are skipped silently and the rest of the manifest still
        // loads.
        if (pack.m_hooks.m_newAudioBuffer) {
            // The hook gets a pointer into this local string, which dies at the end of the turn,
            // so a hook that needs the path later has to copy it. For menu_back the path is
            // ../Resources/Audio/Interface/key_click_005.ogg.
            const std::string path = std::string(kAudioFolder) + std::string(sound.file);
            pack.m_hooks.m_newAudioBuffer(path.c_str(), HashName(sound.name), sound.streamed);
        }
    }
    for (const ManifestTexture& texture : kTextures) {
        Graphics::RegisterTexture(texture.name, texture.path);
    }
    RegisterShaderInstances();
    RegisterMaterials();
}

}  // namespace App
