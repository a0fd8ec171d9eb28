#pragma once
// The pools of prepared one-shot sounds, one per kind of event. A play request names a world position; the pool
// takes its next droplet round robin, and when the sound would be heard there moves the droplet to it and plays it.
// An inaudible request does nothing: the round robin does not move and a cooldown is not reset.
//
// Threads: play requests come from the main thread, the network threads and the chunk-message worker; each pool
// serialises everything it does with its own mutex and never calls into another pool while holding it.

#include <array>
#include <cstdint>
#include <mutex>

#include "audio/audio_droplet.h"
#include "core/object.h"

namespace Audio {

// Block breaks (four droplets per break-sound kind, one counter shared by every kind) and item pickups.
class CAudioPoolBlocks : public IObject {
public:
    static constexpr uint32_t kBreakKinds = 6;
    static constexpr uint32_t kPerKind = 4;

    void Init() override;
    void Update() override;
    void Reset() override;  // stops every droplet
    void Release() override;

    // The break sound of the block id's type (the running universe's item list); nothing for an id without one.
    bool PlayBreak(uint32_t blockId, const Math::Vector4& position);
    bool PlayPickup(const Math::Vector4& position);

    std::mutex m_mutex;
    std::array<CAudioBlockBreak, kBreakKinds * kPerKind> m_breaks;
    std::array<CAudioItemPickup, 4> m_pickups;
    uint32_t m_breakCounter = 0;
    uint32_t m_pickupCounter = 0;
};

// Four death droplets of one sound, played round robin.
template <typename Droplet>
class CAudioDeathPool : public IObject {
public:
    explicit CAudioDeathPool(SoundKey sound) : m_sound(sound) {}

    void Init() override;
    void Update() override;
    void Reset() override;
    void Release() override;
    bool PlayDeath(const Math::Vector4& position);

    std::mutex m_mutex;
    std::array<Droplet, 4> m_deaths;
    uint32_t m_counter = 0;

private:
    SoundKey m_sound;
};

// A pawn's death: "effect_death_explosion".
class CAudioPoolPlayer : public CAudioDeathPool<CAudioPlayerDeath> {
public:
    CAudioPoolPlayer();
};

// A creature's death: "effect_death_flame".
class CAudioPoolLost : public CAudioDeathPool<CAudioLostDeath> {
public:
    CAudioPoolLost();
};

// Water: three flows, four splashes and four enters; splashes and enters each wait out a 0.5 s cooldown.
class CAudioPoolLiquid : public IObject {
public:
    static constexpr float kCooldown = 0.5f;

    void Init() override;
    // Advances the cooldowns by the frame time, then updates every droplet.
    void Update() override;
    void Reset() override;
    void Release() override;
    bool PlayFlow(const Math::Vector4& position);
    bool PlaySplash(const Math::Vector4& position);
    bool PlayEnter(const Math::Vector4& position);

    std::mutex m_mutex;
    std::array<CAudioWaterFlow, 3> m_flows;
    std::array<CAudioWaterSplash, 4> m_splashes;
    std::array<CAudioWaterEnter, 4> m_enters;
    uint32_t m_flowCounter = 0;
    uint32_t m_splashCounter = 0;
    uint32_t m_enterCounter = 0;
    float m_splashCooldown = 0.0f;
    float m_enterCooldown = 0.0f;
};

}  // namespace Audio
