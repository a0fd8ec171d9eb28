/*
 * Turns sound names into 64-bit keys at compile time, so callers look up a buffer by number
 * instead of by text. A lookup such as FindAudioBuffer(kSoundNoisePink) depends on the string here
 * being spelled exactly as in the sound table, because the hash is the only link between the two.
 */
#pragma once
// The keys of the sounds the audio engine binds by name (the manifest registers every sound under its key).

#include <array>
#include <cstdint>

#include "core/hash_name.h"

namespace Audio {

inline constexpr uint64_t kSoundMenuSelect = HashName("menu_select");
// Has its own key although the table gives it the same file as menu_select.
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
// The key CPlayerAudioBlockBreak::Init looks up for its loop.
inline constexpr uint64_t kSoundBlockBreaking = HashName("effect_block_breaking");
inline constexpr uint64_t kSoundItemPickup = HashName("effect_item_pickup_basic");
inline constexpr uint64_t kSoundDeathExplosion = HashName("effect_death_explosion");
inline constexpr uint64_t kSoundDeathFlame = HashName("effect_death_flame");
// By SourceKind: beacon, terminal.
inline constexpr std::array<uint64_t, 2> kSoundAmbientSource = {HashName("ambience_source_block"),
                                                                HashName("ambience_beacon")};
inline constexpr uint64_t kSoundCorruptedSource = HashName("ambience_corrupted_source");
inline constexpr uint64_t kSoundPlayerAmbience = HashName("ambience_player");
// The key of the noise loop whose volume CVoskAudio::SetNoiseLevel drives.
inline constexpr uint64_t kSoundNoisePink = HashName("ambience_noise_pink");
// The one sound that the table marks as streamed.
inline constexpr uint64_t kSoundNightInsects = HashName("ambience_night_forest_insects");
// Three numbered recordings, each with its own table row and therefore its own key.
inline constexpr std::array<uint64_t, 3> kSoundWaterStream = {
    HashName("ambience_water_stream_000"), HashName("ambience_water_stream_001"),
    HashName("ambience_water_stream_002")};
inline constexpr std::array<uint64_t, 2> kSoundWaterSplash = {HashName("ambience_water_splash_000"),
                                                              HashName("ambience_water_splash_001")};
inline constexpr std::array<uint64_t, 2> kSoundWaterEnter = {HashName("ambience_water_enter_000"),
                                                             HashName("ambience_water_enter_001")};

}  // namespace Audio
