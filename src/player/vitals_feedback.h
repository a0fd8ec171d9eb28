#pragma once
// What the local player feels of its vitals beyond the numbers: the film grain of the screen, the noise loop and
// the listener's reverb, the damage indicator of the head-up display, and other players' death sounds. The audio
// engine and the head-up display sit above the player, so they install one object that does all of it; without
// one the screen grain still follows the vitals and the rest stays silent.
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
    virtual void SetNoiseLevel(float /*level*/, bool /*active*/) {}
    virtual void SetReverb(bool /*on*/) {}
    // The death of a player other than the local one, heard at its position.
    virtual void PlayDeath(const Math::Vector4& /*position*/) {}
    // The damage indicator: its title shows while the level is above 0.6; the mask places the labels.
    virtual void ShowDamage(bool /*title*/, uint64_t /*mask*/) {}
    // Title hidden, every label re-armed.
    virtual void ResetDamage() {}
};

// Replaces the feedback (null: the grain alone).
void SetVitalsFeedback(IVitalsFeedback* pFeedback);
IVitalsFeedback& GetVitalsFeedback();

}  // namespace Actors
