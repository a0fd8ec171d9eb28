/*
 * Binds short sounds to arena sources and plays them at a position. Bind prepares the source once;
 * PlayAt then tests audibility, moves the droplet and starts it. UpdateVolume passes category
 * volume and gain on to the source.
 */
#include "audio/audio_droplet.h"

#include "audio/audio_source.h"
#include "audio/platform_factory.h"
#include "audio/vosk_audio.h"
#include "core/aligned_heap.h"
#include "resources/resource_pack.h"

namespace Audio {

CAudioDroplet::CAudioDroplet(const DropletConfig& config)
    : m_gain(config.m_gain), m_category(config.m_category), m_config(config)
{
}

void CAudioDroplet::UpdateVolume()
{
    if (m_source == nullptr) {
        return;
    }
    m_source->m_volume = CVoskAudio::Get().CategoryVolume(m_category) * m_gain;
    m_source->Update();
}

void CAudioDroplet::Release()
{
    if (m_source == nullptr) {
        return;
    }
    m_source->Release();
    // Arena memory is not freed singly, so only a source outside it is deleted.
    if (m_sourceInArena == 0) {
        DeleteAligned(m_source);
    }
    m_source = nullptr;
}

void CAudioDroplet::ConfigureSource(CAudioSource& source)
{
    source.Configure(m_config.m_source);
}

void CAudioDroplet::Bind(CAudioDroplet& droplet, SoundKey key)
{
    // Comes before the flag is set, because Release reads the flag to decide how the old source is
    // freed.
    droplet.Release();
    droplet.m_sourceInArena = 1;
    droplet.m_source = CPlatformFactory::Get().CreateAudioSource(&droplet, true);
    droplet.ConfigureSource(*droplet.m_source);
    // The buffer is set before Init, which makes the voices.
    droplet.m_source->m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(key);
    droplet.m_source->Init();
}

void CAudioDroplet::MoveTo(const Math::Vector4& position)
{
    Transform& transform = m_transform;
    transform.m_worldPosition = {position.x, position.y, position.z, 1.0f};
    if (transform.m_parent != nullptr) {
        const Math::Vector4& parent = transform.m_parent->m_worldPosition;
        // Parent at x = 4, droplet at x = 10: local x is 6.
        transform.m_localPosition = {position.x - parent.x, position.y - parent.y, position.z - parent.z, 1.0f};
    } else {
        transform.m_localPosition = transform.m_worldPosition;
    }
}

bool CAudioDroplet::PlayAt(const Math::Vector4& position)
{
    // An unbound or inaudible droplet stays where it was.
    if (m_source == nullptr || !m_source->IsAudibleAt(position)) {
        return false;
    }
    MoveTo(position);
    m_source->Play();
    return true;
}

}  // namespace Audio
