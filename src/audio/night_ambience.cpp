/*
 * Runs one streamed source and keeps its end in step with the main thread. Load fills in the
 * source, marks it live and starts the worker. When the worker's run ends, it releases the source
 * and clears the live flag under one lock, after which the forwarding calls do nothing until the
 * next Load.
 */
#include "audio/night_ambience.h"

#include "audio/sound_keys.h"
#include "resources/resource_pack.h"

namespace Audio {

void CNightAmbience::CAmbienceStream::Run()
{
    // Runs without the lock, since it lasts as long as the stream plays and would otherwise block
    // the main thread's calls.
    CAudioStream::Run();
    std::scoped_lock lock(m_owner.m_lock);
    if (m_source != nullptr) {
        m_source->Release();
        // Cleared so that ThreadMain does not release the source again outside the lock.
        m_source = nullptr;
    }
    m_owner.m_live = false;
}

void CNightAmbience::Load()
{
    if (IsLive()) {
        return;
    }
    // A stream that ended by itself still counts as running until it is stopped.
    m_stream.StopThread();
    {
        std::scoped_lock lock(m_lock);
        CAudioSource& source = m_source;
        source.Configure({.m_looping = 1,
                          .m_volume = kInitialVolume,
                          .m_panBlend = 0.125f,
                          .m_innerRadius = 0.35f,
                          .m_distanceScaler = 24.0f});
        source.m_playing = 1;
        source.m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(kSoundNightInsects);
        source.m_stream = &m_stream;
        source.Init();
        // Set on each load, because the previous worker cleared it when it ended.
        m_stream.m_source = &source;
        m_live = true;
    }
    m_stream.StartThread();
}

void CNightAmbience::SetVolume(float volume)
{
    std::scoped_lock lock(m_lock);
    if (m_live) {
        m_source.m_volume = volume;
    }
}

void CNightAmbience::Update()
{
    std::scoped_lock lock(m_lock);
    if (m_live) {
        m_source.Update();
    }
}

void CNightAmbience::Start()
{
    std::scoped_lock lock(m_lock);
    if (m_live) {
        m_source.Start();
    }
}

void CNightAmbience::StopTails()
{
    std::scoped_lock lock(m_lock);
    if (m_live) {
        m_source.StopTails();
    }
}

void CNightAmbience::Release()
{
    // Must be called without m_lock held: the worker takes that lock before it ends, so waiting
    // for it under the lock would deadlock.
    m_stream.StopThread();
}

bool CNightAmbience::IsLive()
{
    std::scoped_lock lock(m_lock);
    return m_live;
}

CNightAmbience& NightAmbience()
{
    static CNightAmbience ambience;
    return ambience;
}

}  // namespace Audio
