/*
 * Makes listeners and sources and shares one audio device across the process. The factory holds
 * the device by a weak pointer, so its users decide how long it lives.
 */
#include "audio/platform_factory.h"

#include "audio/audio_device_faudio.h"
#include "audio/audio_listener.h"
#include "audio/audio_source.h"
#include "core/aligned_heap.h"
#include "core/linear_arena.h"

CPlatformFactory& CPlatformFactory::Get()
{
    static CPlatformFactory factory;
    return factory;
}

Audio::CAudioListener* CPlatformFactory::CreateAudioListener(Audio::CAudioListener** ppSlot, IObject* pOwner)
{
    auto* pListener = CLinearArena::Get().New<Audio::CAudioListener>(pOwner);
    if (ppSlot != nullptr) {
        *ppSlot = pListener;
    }
    m_audioListener = pListener;
    return pListener;
}

Audio::CAudioSource* CPlatformFactory::CreateAudioSource(IObject* pOwner, bool inArena)
{
    if (inArena) {
        return CLinearArena::Get().New<Audio::CAudioSource>(pOwner);
    }
    // The caller owns this one and must free it with DeleteAligned.
    return NewAligned<Audio::CAudioSource>(pOwner);
}

std::shared_ptr<Audio::CAudioDevice> CPlatformFactory::AcquireAudioDevice()
{
    // Held while the device opens, so two threads asking at once get the same one.
    std::scoped_lock lock(m_deviceLock);
    std::shared_ptr<Audio::CAudioDevice> device = m_device.lock();
    if (device == nullptr) {
        device = m_deviceMaker ? m_deviceMaker() : Audio::CAudioDeviceFAudio::Open();
        // A failed open stores null, so the next call tries again.
        m_device = device;
    }
    return device;
}

void CPlatformFactory::SetAudioDeviceMaker(DeviceMaker maker)
{
    std::scoped_lock lock(m_deviceLock);
    m_deviceMaker = std::move(maker);
}
