/*
 * Runs a pawn's block-breaking loop from one positional source that this object owns. Init creates
 * and configures the source, PlayAt moves the object and starts the loop, Update refreshes the
 * volume, and Reset begins the fade-out. Before Init and after Release there is no source, and
 * playing, updating and resetting do nothing.
 */
#include "audio/player_audio_block_break.h"

#include "audio/audio_source.h"
#include "audio/platform_factory.h"
#include "audio/sound_keys.h"
#include "audio/vosk_audio.h"
#include "core/aligned_heap.h"
#include "resources/resource_pack.h"

namespace Audio {

void CPlayerAudioBlockBreak::Init()
{
    // A second Init frees the earlier source first, since the pointer is about to be overwritten.
    Release();
    CAudioSource& source = *CPlatformFactory::Get().CreateAudioSource(this, false);
    m_source = &source;
    source.Configure({.m_looping = 1,
                      .m_positional = 1,
                      .m_overlap = 0,
                      .m_volume = 0.125f,
                      .m_panBlend = 0.25f,
                      .m_innerRadius = 0.35f,
                      .m_distanceScaler = 12.0f,
                      .m_curveKind = CurveLinear});
    source.m_playing = 1;
    source.m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(kSoundBlockBreaking);
    source.Init();
}

void CPlayerAudioBlockBreak::Reset()
{
    if (m_source == nullptr || m_source->m_fadingOut != 0) {
        return;
    }
    // Clears a running fade-in so that the two fades are not both set.
    m_source->m_fadingIn = 0;
    m_source->m_fadingOut = 1;
    m_source->m_fadeRate = kFadeOutRate;
}

void CPlayerAudioBlockBreak::Update()
{
    if (m_source == nullptr) {
        return;
    }
    // Replaces the 0.125 configured in Init, so a changed or muted setting takes effect at the
    // next update.
    m_source->m_volume = CVoskAudio::Get().CategoryVolume(CategoryEffects);
    m_source->Update();
}

void CPlayerAudioBlockBreak::Release()
{
    DeleteAligned(m_source);  // the source's destructor releases its voices
    m_source = nullptr;
}

bool CPlayerAudioBlockBreak::IsSounding() const
{
    return m_source != nullptr && m_source->IsPlaying();
}

void CPlayerAudioBlockBreak::PlayAt(const Math::Vector4& position)
{
    if (m_source == nullptr) {
        return;
    }
    m_transform.m_worldPosition = {position.x, position.y, position.z, 1.0f};
    m_transform.m_localPosition = m_transform.m_worldPosition;
    // Rebuilt before Play, so the matrix already holds the new position when the loop starts.
    UpdateWorldMatrix();
    m_source->Play();
}

}  // namespace Audio
