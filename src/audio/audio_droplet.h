#pragma once
// Short positional sounds that are never created while the game runs: a droplet is a game object with a source
// bound to its sound at start-up, moved to where an event happens and played there. Each droplet class fixes how its
// source is set up; pools (audio_pools.h) reuse them round robin.
//
// Threads: a droplet belongs to its pool and is only touched under that pool's mutex. A droplet's source is released
// by its pool's Release, never by the droplet's destructor: the arena that holds the source may be gone by then.

#include <cstdint>

#include "audio/audio_source.h"
#include "core/game_object.h"
#include "core/math_types.h"

namespace Audio {

using SoundKey = uint64_t;

enum AudioCategory : uint32_t {
    CategoryAmbience = 0,
    CategoryEffects = 1,
    CategoryInterface = 2,
    CategoryUnused = 3,  // a fourth volume that no sound uses
};

// Every droplet source is positional, fully 3-D, without Doppler, on the linear distance curve and with one voice.
constexpr SourceSettings DropletSource(uint8_t overlap, float panBlend, float innerRadius, float distanceScaler,
                                       uint8_t looping = 0, float volume = 1.0f)
{
    return SourceSettings{.m_looping = looping,
                          .m_positional = 1,
                          .m_overlap = overlap,
                          .m_volume = volume,
                          .m_panBlend = panBlend,
                          .m_innerRadius = innerRadius,
                          .m_distanceScaler = distanceScaler,
                          .m_curveKind = CurveLinear};
}

// How a droplet class plays: its gain, its volume category and its source's settings.
struct DropletConfig {
    float m_gain = 1.0f;
    AudioCategory m_category = CategoryEffects;
    SourceSettings m_source;
};

class CAudioDroplet : public CGameObject {
public:
    explicit CAudioDroplet(const DropletConfig& config);

    // UpdateVolume: source volume = the category's volume x gain, then the source's update.
    void Update() override { UpdateVolume(); }
    void UpdateVolume();
    // Releases the source (freed too unless it lives in the arena) and forgets it.
    void Release() override;
    virtual void ConfigureSource(CAudioSource& source);

    // A new source in the arena, set up by ConfigureSource, on the registered buffer of the key (none when the key
    // is not registered), with its voices made.
    static void Bind(CAudioDroplet& droplet, SoundKey key);

    // The pools' play step: when the sound would be heard at the position, move there and play; false otherwise.
    bool PlayAt(const Math::Vector4& position);
    // Moves the droplet, keeping its local position relative to its parent.
    void MoveTo(const Math::Vector4& position);

    float m_gain = 1.0f;
    uint32_t m_category = CategoryEffects;
    CAudioSource* m_source = nullptr;
    uint8_t m_sourceInArena = 0;

private:
    const DropletConfig& m_config;
};

inline constexpr DropletConfig kBlockBreakConfig{1.0f, CategoryEffects, DropletSource(1, 0.25f, 0.35f, 16.0f)};
inline constexpr DropletConfig kItemPickupConfig{1.0f, CategoryEffects, DropletSource(0, 0.25f, 0.35f, 16.0f)};
inline constexpr DropletConfig kPlayerDeathConfig{1.0f, CategoryEffects, DropletSource(0, 0.25f, 0.5f, 32.0f)};
inline constexpr DropletConfig kLostDeathConfig{1.0f, CategoryEffects, DropletSource(0, 0.25f, 0.35f, 32.0f)};
inline constexpr DropletConfig kWaterFlowConfig{0.5f, CategoryAmbience, DropletSource(0, 0.5f, 0.5f, 16.0f)};
inline constexpr DropletConfig kWaterSplashConfig{1.0f, CategoryEffects, DropletSource(0, 0.5f, 0.5f, 16.0f)};
inline constexpr DropletConfig kWaterEnterConfig{1.0f, CategoryEffects, DropletSource(0, 0.5f, 0.5f, 16.0f)};
// Looping, with the source's own volume at the gain.
inline constexpr DropletConfig kAmbientElementConfig{0.25f, CategoryAmbience,
                                                     DropletSource(0, 0.25f, 0.5f, 12.0f, 1, 0.25f)};

// A block's break sound (overlap left at the source's default, so a fifth break restarts the first).
class CAudioBlockBreak : public CAudioDroplet {
public:
    CAudioBlockBreak() : CAudioDroplet(kBlockBreakConfig) {}
};

class CAudioItemPickup : public CAudioDroplet {
public:
    CAudioItemPickup() : CAudioDroplet(kItemPickupConfig) {}
};

class CAudioPlayerDeath : public CAudioDroplet {
public:
    CAudioPlayerDeath() : CAudioDroplet(kPlayerDeathConfig) {}
};

class CAudioLostDeath : public CAudioDroplet {
public:
    CAudioLostDeath() : CAudioDroplet(kLostDeathConfig) {}
};

class CAudioWaterFlow : public CAudioDroplet {
public:
    CAudioWaterFlow() : CAudioDroplet(kWaterFlowConfig) {}
};

class CAudioWaterSplash : public CAudioDroplet {
public:
    CAudioWaterSplash() : CAudioDroplet(kWaterSplashConfig) {}
};

class CAudioWaterEnter : public CAudioDroplet {
public:
    CAudioWaterEnter() : CAudioDroplet(kWaterEnterConfig) {}
};

}  // namespace Audio
