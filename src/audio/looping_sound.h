#pragma once
// A looping positional sound that follows the game object owning it: a creature's hum, a pawn's motion. Its source
// lives on the aligned heap and is made when the owner is set up, on whichever thread builds it; it is freed with
// this object. Without a listener, a device or the sound's buffer it has no voice and stays silent.
//
// Threads: made on any thread, then driven by its owner's thread (or under its owner's lock).

#include <cstdint>

#include "audio/audio_source.h"
#include "core/math_types.h"

class CGameObject;

namespace Audio {

// A creature's hum ("ambience_corrupted_source"): silent until its owner sets a volume, gone at 24 units.
inline constexpr SourceSettings kCreatureHum{.m_looping = 1,
                                             .m_positional = 1,
                                             .m_volume = 0.0f,
                                             .m_pitch = 1.0f,
                                             .m_innerRadius = 0.35f,
                                             .m_distanceScaler = 24.0f,
                                             .m_curveKind = CurveSmooth};

class CLoopingSound {
public:
    CLoopingSound() = default;
    ~CLoopingSound() { Release(); }
    CLoopingSound(const CLoopingSound&) = delete;
    CLoopingSound& operator=(const CLoopingSound&) = delete;

    // A new source on the owner with the settings (looping and positional whatever they say) and the registered
    // buffer of the sound, with its voices made. A source made before is released first. False, and no source, when
    // the sound is not registered.
    bool Create(CGameObject& owner, const SourceSettings& settings, uint64_t sound);
    // Releases and frees the source.
    void Release();

    bool Exists() const { return m_source != nullptr; }
    void Play();
    bool IsPlaying() const;
    void SetVolume(float volume);
    float Volume() const;
    void SetPitch(float pitch);
    float Pitch() const;
    // The source's own step of the frame: its position, its culling, its fade.
    void Update();
    bool IsFadingOut() const;
    // Fades to silence at the rate (per second), then stops.
    void FadeOut(float rate);

    CAudioSource* m_source = nullptr;
};

}  // namespace Audio
