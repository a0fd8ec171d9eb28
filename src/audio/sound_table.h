/*
 * Lists the game's sounds as constant data and gives the keys by which code refers to them.
 * RegisterSoundBuffers walks the table, joins folder and file into a path and hashes the name into
 * the key. The key constants below hash the same names again, so a lookup finds its buffer only
 * while both spellings match and the table has been registered beforehand.
 */
#pragma once
// Every sound of the game: its name (whose hash is its sound key), its file under "../Resources/Audio/" in the
// resource package, and whether it is streamed instead of decoded whole at start-up.

#include <array>
#include <string_view>

#include "core/hash_name.h"

namespace Resources {
class CResourcePack;
}

namespace Audio {

// Ends in a slash because the file is simply appended: the first row becomes
// "../Resources/Audio/Interface/key_click_005.ogg".
inline constexpr std::string_view kAudioFolder = "../Resources/Audio/";

// One table row. Both views point at string literals, which live as long as the program, so
// nothing here owns or frees text.
struct SoundEntry {
    // Has to be unique in the table, since equal names hash to equal keys.
    std::string_view m_name;
    // May repeat: the six block-break rows share one file, yet each row still gets its own buffer
    // under its own key.
    std::string_view m_file;
    // Rows that give only two strings keep false; the night insects row is the one that sets it.
    bool m_streamed = false;
};

// The size is written out, so it has to change with the rows. A 29th row would not compile, while
// removing a row without lowering the 28 would leave an entry with an empty name and file that
// registration still walks.
inline constexpr std::array<SoundEntry, 28> kSoundTable = {{
    {"menu_select", "Interface/key_click_005.ogg"},
    {"menu_back", "Interface/key_click_005.ogg"},
    {"menu_splashscreen", "Interface/splashscreen.ogg"},
    {"interface_command_entered", "Interface/key_click_004.ogg"},
    {"interface_command_invalid", "Interface/invalid_parameters_000.ogg"},
    {"effect_block_break_stone", "Effects/HitSounds/Wood_Hit_0.ogg"},
    {"effect_block_break_grass", "Effects/HitSounds/Wood_Hit_0.ogg"},
    {"effect_block_break_dirt", "Effects/HitSounds/Wood_Hit_0.ogg"},
    {"effect_block_break_wood", "Effects/HitSounds/Wood_Hit_0.ogg"},
    {"effect_block_break_leaves", "Effects/HitSounds/Wood_Hit_0.ogg"},
    {"effect_block_break_sand", "Effects/HitSounds/Wood_Hit_0.ogg"},
    {"effect_block_breaking", "Effects/Breaking/BlockBreaking000.ogg"},
    {"effect_item_pickup_basic", "Effects/PickupSounds/Basic_Pickup_0.ogg"},
    {"effect_death_explosion", "Effects/Death/Explosion000.ogg"},
    {"effect_death_flame", "Effects/Death/Flame000.ogg"},
    {"ambience_source_block", "Ambience/ElectricBuzzDeep000.ogg"},
    {"ambience_beacon", "Ambience/ElectricBuzzMid001.ogg"},
    {"ambience_corrupted_source", "Ambience/MachineNoiseChaos000.ogg"},
    {"ambience_player", "Ambience/SourceAmbience000.ogg"},
    {"ambience_noise_pink", "Ambience/Noise/NoisePink000.ogg"},
    {"ambience_night_forest_insects", "Ambience/Exteriors/NightForestInsects000.ogg", true},
    {"ambience_water_stream_000", "Ambience/Water/WaterStream000.ogg"},
    {"ambience_water_stream_001", "Ambience/Water/WaterStream001.ogg"},
    {"ambience_water_stream_002", "Ambience/Water/WaterStream002.ogg"},
    {"ambience_water_splash_000", "Effects/Water/WaterSplash000.ogg"},
    {"ambience_water_splash_001", "Effects/Water/WaterSplash001.ogg"},
    {"ambience_water_enter_000", "Effects/Water/WaterEnter000.ogg"},
    {"ambience_water_enter_001", "Effects/Water/WaterEnter001.ogg"},
}};

// The keys are spelled out rather than derived from the rows, so renaming a sound means changing
// its string here as well as in the table.
inline constexpr uint64_t kSoundMenuSelect = HashName("menu_select");
inline constexpr uint64_t kSoundMenuBack = HashName("menu_back");
inline constexpr uint64_t kSoundMenuSplashscreen = HashName("menu_splashscreen");
inline constexpr uint64_t kSoundCommandEntered = HashName("interface_command_entered");
inline constexpr uint64_t kSoundCommandInvalid = HashName("interface_command_invalid");
// By BreakSoundKind: stone, grass, dirt, wood, leaves, sand.
inline constexpr std::array<uint64_t, 6> kSoundBlockBreak = {
    HashName("effect_block_break_stone"), HashName("effect_block_break_grass"),
    HashName("effect_block_break_dirt"),  HashName("effect_block_break_wood"),
    HashName("effect_block_break_leaves"), HashName("effect_block_break_sand"),
};
// Differs from the kSoundBlockBreak keys: this is the loop heard while a block is being broken.
inline constexpr uint64_t kSoundBlockBreaking = HashName("effect_block_breaking");
inline constexpr uint64_t kSoundItemPickup = HashName("effect_item_pickup_basic");
inline constexpr uint64_t kSoundDeathExplosion = HashName("effect_death_explosion");
inline constexpr uint64_t kSoundDeathFlame = HashName("effect_death_flame");
// By SourceKind: beacon, terminal.
inline constexpr std::array<uint64_t, 2> kSoundAmbientSource = {HashName("ambience_source_block"),
                                                                HashName("ambience_beacon")};
inline constexpr uint64_t kSoundCorruptedSource = HashName("ambience_corrupted_source");
inline constexpr uint64_t kSoundPlayerAmbience = HashName("ambience_player");
inline constexpr uint64_t kSoundNoisePink = HashName("ambience_noise_pink");
inline constexpr uint64_t kSoundNightInsects = HashName("ambience_night_forest_insects");
inline constexpr std::array<uint64_t, 3> kSoundWaterStream = {
    HashName("ambience_water_stream_000"), HashName("ambience_water_stream_001"),
    HashName("ambience_water_stream_002")};
// These names begin with "ambience" although their files lie under Effects/Water; the key follows
// the name, not the path.
inline constexpr std::array<uint64_t, 2> kSoundWaterSplash = {HashName("ambience_water_splash_000"),
                                                              HashName("ambience_water_splash_001")};
inline constexpr std::array<uint64_t, 2> kSoundWaterEnter = {HashName("ambience_water_enter_000"),
                                                             HashName("ambience_water_enter_001")};

// Makes one buffer per sound of the table, in table order, in the linear arena: each decodes its file and registers
// itself under its key in the pack's audio-buffer registry. Main thread, once, after the pack's index is read.
void RegisterSoundBuffers(Resources::CResourcePack& pack);

}  // namespace Audio
