#pragma once
// What a creature asks of the audio engine: its own looping sound that follows it, and one pooled death sound. The
// audio code fills these in; without it creatures are silent (a creature without a loop plays no death sound).

#include <memory>

#include "core/game_object.h"
#include "core/math_types.h"

namespace Actors {

// One creature's looping sound, positioned at the creature that owns it.
class ILostSound {
public:
    virtual ~ILostSound() = default;
    virtual void Play() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetPitch(float pitch) = 0;
    // The source's own step of the frame (its position, its fade).
    virtual void Update() = 0;
    virtual bool IsFadingOut() const = 0;
    // Fades to silence at the rate (per second), then stops.
    virtual void FadeOut(float rate) = 0;
};

class ILostAudio {
public:
    virtual ~ILostAudio() = default;
    // The looping "ambience_corrupted_source" sound for a creature: looping, positional, volume 0, pitch 1,
    // distance parameters 0.35 and 24, distance mode 2, one voice. None when it cannot be had. On a job thread.
    virtual std::unique_ptr<ILostSound> CreateLoop(CGameObject& owner) = 0;
    // One of the pooled death sounds at the position.
    virtual void PlayDeath(const Math::Vector4& position) = 0;
};

}  // namespace Actors
