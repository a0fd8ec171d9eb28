/*
 * Turns a pawn's speed into the volume and pitch of its loop. Create comes first; without a source
 * Update returns at once and Raise has no effect. Update eases both values toward their targets,
 * while Raise lifts them at once and leaves it to later updates to bring them down.
 */
#include "audio/pawn_motion_sound.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_keys.h"
#include "audio/vosk_audio.h"

namespace Audio {

namespace {

constexpr SourceSettings kMotionSource{.m_looping = 1,
                                       .m_positional = 1,
                                       .m_volume = 0.0f,
                                       .m_panBlend = 0.125f,
                                       .m_innerRadius = 0.35f,
                                       .m_distanceScaler = 24.0f,
                                       .m_curveKind = CurveSmooth};

float EffectsVolume()
{
    return CVoskAudio::Get().CategoryVolume(CategoryEffects);
}

}  // namespace

void CPawnMotionSound::Create(CGameObject& pawn)
{
    m_loop.Create(pawn, kMotionSource, kSoundPlayerAmbience);
}

void CPawnMotionSound::Update(const Math::Vector4& velocity, bool alive, float dt)
{
    if (!m_loop.Exists()) {
        return;
    }
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // A speed of 5 gives 0.5, and 10 or more gives 1.
    const float s = speed < kStill ? 0.0f : std::clamp(0.1f * speed, 0.0f, 1.0f);
    if (!m_loop.IsPlaying()) {
        m_loop.Play();
    }
    // With an effects volume of 0.8 and s = 0.5 the target is 0.8 x 0.0375 = 0.03.
    const float target = alive ? EffectsVolume() * (kBaseLevel + kSpeedLevel * s) : 0.0f;
    const float volume = m_loop.Volume();
    // Covers the fraction dt of the remaining gap: from 0 toward 0.03 with dt = 0.1 the volume
    // becomes 0.003.
    m_loop.SetVolume(volume + (target - volume) * dt);
    const float pitch = m_loop.Pitch();
    m_loop.SetPitch(std::clamp(pitch + (1.0f + kSpeedPitch * s - pitch) * dt, 0.0f, 2.0f));
    m_loop.Update();
}

void CPawnMotionSound::Raise()
{
    // Scaled by the effects volume like the loop's own level, so a jump stays silent while the sound is muted.
    m_loop.SetVolume(std::max(m_loop.Volume(), kJumpLevel * EffectsVolume()));
    // The maximum keeps a jump from lowering a pitch that is already higher.
    m_loop.SetPitch(std::clamp(std::max(m_loop.Pitch(), kJumpPitch), 0.0f, 2.0f));
}

}  // namespace Audio
