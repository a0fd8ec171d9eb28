/*
 * Owns one heap-allocated source and forwards calls to it. Create configures the source and makes
 * its voices; after that the owner calls Play once and Update each frame. Without a source the
 * setters do nothing and the getters return neutral values: volume 0, pitch 1, not playing.
 */
#include "audio/looping_sound.h"

#include "audio/platform_factory.h"
#include "core/aligned_heap.h"
#include "core/game_object.h"
#include "resources/resource_pack.h"

namespace Audio {

bool CLoopingSound::Create(CGameObject& owner, const SourceSettings& settings, uint64_t sound)
{
    // Comes before the lookup, so an unregistered sound leaves the object empty and not with its
    // former source.
    Release();
    CAudioBuffer* pBuffer = Resources::CResourcePack::Get().FindAudioBuffer(sound);
    if (pBuffer == nullptr) {
        return false;
    }
    // Not from the arena, because Release frees the source with DeleteAligned.
    CAudioSource& source = *CPlatformFactory::Get().CreateAudioSource(&owner, false);
    m_source = &source;
    source.Configure(settings);
    source.m_looping = 1;
    source.m_positional = 1;
    source.m_buffer = pBuffer;
    // Init makes the voices from the fields set above, so it has to come last.
    source.Init();
    return true;
}

void CLoopingSound::Release()
{
    DeleteAligned(m_source);  // the source's destructor releases its voices
    m_source = nullptr;
}

void CLoopingSound::Play()
{
    if (m_source != nullptr) {
        m_source->Play();
    }
}

bool CLoopingSound::IsPlaying() const
{
    return m_source != nullptr && m_source->IsPlaying();
}

void CLoopingSound::SetVolume(float volume)
{
    if (m_source != nullptr) {
        m_source->m_volume = volume;
    }
}

float CLoopingSound::Volume() const
{
    return m_source != nullptr ? m_source->m_volume : 0.0f;
}

void CLoopingSound::SetPitch(float pitch)
{
    if (m_source != nullptr) {
        m_source->m_pitch = pitch;
    }
}

float CLoopingSound::Pitch() const
{
    return m_source != nullptr ? m_source->m_pitch : 1.0f;
}

void CLoopingSound::Update()
{
    if (m_source != nullptr) {
        m_source->Update();
    }
}

bool CLoopingSound::IsFadingOut() const
{
    return m_source != nullptr && m_source->m_fadingOut != 0;
}

void CLoopingSound::FadeOut(float rate)
{
    if (m_source == nullptr) {
        return;
    }
    // Both flags are set so that the two fades cannot run together. The level itself moves in the
    // source's Update, which the owner must keep calling.
    m_source->m_fadingIn = 0;
    m_source->m_fadingOut = 1;
    m_source->m_fadeRate = rate;
}

}  // namespace Audio
