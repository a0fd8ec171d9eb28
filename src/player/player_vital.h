#pragma once
// The four vitals a signal loss afflicts: vision (a grainy picture), hearing (a reverb), the motor (weaker walking
// and jumping) and the link (a weaker signal). Above level 0.6 the host rolls each one's onset once a second; below
// it an afflicted vital heals after a random 5 to 30 seconds' worth of recovery, faster the lower the level.
//
// Threads: the pawn's update (main thread) and the vitals messages (network thread). Each vital has its own lock,
// always taken after the vitals' lock; the onset and recovery rolls test under the shared lock, then take it
// exclusively.

#include <cstdint>
#include <functional>
#include <shared_mutex>

#include "core/math_types.h"
#include "player/pawn_parts.h"

namespace Actors {

using RandomDraw = std::function<uint64_t()>;

class CPlayerVital {
public:
    static constexpr float kOnsetThreshold = 0.6f;
    static constexpr float kOnsetRate = 0.025f;
    static constexpr float kOnsetPeriod = 1.0f;

    explicit CPlayerVital(uint64_t bit) : m_bit(bit) {}
    virtual ~CPlayerVital() = default;
    CPlayerVital(const CPlayerVital&) = delete;
    CPlayerVital& operator=(const CPlayerVital&) = delete;

    // Not afflicted; roll time and recovery cleared.
    virtual void Reset();
    virtual void SetAfflicted() { m_afflicted |= m_bit; }
    virtual void ClearAfflicted() { m_afflicted &= ~m_bit; }

    void SetThreshold(float threshold);
    // The flags after this frame's onset roll.
    uint64_t RollOnset(float level, float dt, const RandomDraw& random);
    // The bit when the vital healed this frame, else 0.
    uint64_t RollRecovery(float level, float dt, const RandomDraw& random);
    // The flags become mask AND the bit.
    void SetFromMask(uint64_t mask);
    bool IsAfflicted() const;
    uint64_t Bit() const { return m_bit; }

protected:
    mutable std::shared_mutex m_lock;
    uint64_t m_bit;
    uint64_t m_afflicted = 0;
    float m_threshold = kOnsetThreshold;
    float m_rate = kOnsetRate;
    float m_period = kOnsetPeriod;
    float m_rollTime = 0.0f;
    uint8_t m_recoveryStarted = 0;
    float m_recovery = 0.0f;
};

class CPlayerVision : public CPlayerVital {
public:
    CPlayerVision() : CPlayerVital(1) {}
    // The three film-grain strengths for the level and the signal strength.
    void Grain(float level, float signal, float out[3]) const;
};

class CPlayerAuditory : public CPlayerVital {
public:
    CPlayerAuditory() : CPlayerVital(2) {}
    // Whether the listener's reverb must switch (on while afflicted, off otherwise); the switch is remembered.
    bool TakeReverbChange(bool& on);

private:
    uint8_t m_reverbOn = 0;
};

class CPlayerMotor : public CPlayerVital {
public:
    static constexpr float kRerollPeriod = 5.0f;

    CPlayerMotor() : CPlayerVital(4) {}
    void Reset() override;
    // Afflicted: every 5 s two random bits halve the walk and take the jump away; healthy: the full speeds.
    void Update(float dt, const RandomDraw& random);
    MotorSpeeds Speeds() const;

private:
    float m_rerollTime = 0.0f;
    MotorSpeeds m_speeds;
};

class CPlayerLink : public CPlayerVital {
public:
    static constexpr float kAfflictedFactor = 0.25f;

    CPlayerLink() : CPlayerVital(8) {}
    void Reset() override;
    // The factor the world client scales the pawn's signal by: a quarter while afflicted.
    void Update();
    float Factor() const;
    // The movement's commanded input, kept for this frame and handed back.
    LinkInput Pass(const LinkInput& input);
    void ClearInput();

private:
    float m_factor = 1.0f;
    LinkInput m_input;
};

}  // namespace Actors
