#pragma once
// What the local player feels of its vitals beyond the numbers: the film grain of the screen, the noise loop and
// the listener's reverb, the damage indicator of the head-up display, and other players' death sounds. The grain
// and the sounds go straight to the screen composite and the audio engine, which sit below the player; the head-up
// display sits above it, so it installs one object that overrides the damage indicator and keeps the rest.
//
// Threads: the main thread (the local pawn's update) and the network thread (a death).

#include <cstdint>

#include "core/math_types.h"

namespace Actors {

class IVitalsFeedback {
public:
    virtual ~IVitalsFeedback() = default;
    // The three film-grain strengths of the screen composite.
    virtual void SetGrain(float first, float second, float third);
    // The noise loop that grows with signal loss.
    virtual void SetNoiseLevel(float level, bool active);
    // The listener's underwater reverb, on while the hearing is afflicted.
    virtual void SetReverb(bool on);
    // The death of a player other than the local one, heard at its position through the player pool.
    virtual void PlayDeath(const Math::Vector4& position);
    // The damage indicator: its title shows while the level is above 0.6; the mask places the labels.
    virtual void ShowDamage(bool /*title*/, uint64_t /*mask*/) {}
    // Title hidden, every label re-armed.
    virtual void ResetDamage() {}
};

// Replaces the feedback (null: the grain and the sounds alone).
void SetVitalsFeedback(IVitalsFeedback* pFeedback);
IVitalsFeedback& GetVitalsFeedback();

}  // namespace Actors
