/*
 * Holds the audio device, the listener's pose and the list of effects for the mastering voice.
 * Init acquires the device, AddReverb and AddEffect collect effects, and ApplyEffectChain hands
 * the list over in one go. An effect's index is its place in that list, so adding order is
 * processing order. Without a device the calls do nothing audible, and the game runs on.
 */
#include "audio/audio_listener.h"

#include "audio/audio_effect.h"
#include "audio/platform_factory.h"
#include "core/debug_log.h"
#include "core/game_object.h"

namespace Audio {

namespace {

AudioVector ToAudio(const Math::Vector4& v)
{
    return AudioVector{v.x, v.y, v.z};
}

}  // namespace

CAudioListener::CAudioListener(IObject* pOwner) : CComponent(pOwner), m_gameOwner(dynamic_cast<CGameObject*>(pOwner))
{
}

CAudioListener::~CAudioListener() = default;

void CAudioListener::Init()
{
    // A second Init keeps the device it already has but resets the pose.
    if (m_device == nullptr) {
        m_device = CPlatformFactory::Get().AcquireAudioDevice();
    }
    if (m_device == nullptr) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: no audio device, the game runs without sound");
    }
    m_listener3D = AudioListener3D{};
}

void CAudioListener::Update()
{
    // The owner is not a game object, so there is no transform to follow and the pose stays as it
    // was.
    if (m_gameOwner == nullptr) {
        return;
    }
    const Transform& transform = m_gameOwner->m_transform;
    m_listener3D.m_front = ToAudio(transform.m_forward);
    m_listener3D.m_top = ToAudio(transform.m_up);
    m_listener3D.m_position = ToAudio(transform.m_worldPosition);
    m_listener3D.m_velocity = ToAudio(*m_gameOwner->GetVelocity());
}

void CAudioListener::Release()
{
    // Needs the device to give back the effect references, so it runs before the reset.
    ClearEffects();
    m_device.reset();
}

// Call after the last Add: effects added later stay out of the voice until the chain is applied
// again.
void CAudioListener::ApplyEffectChain()
{
    if (m_device != nullptr && !m_effects.empty()) {
        m_device->SetEffectChain(m_effects);
    }
}

void CAudioListener::ClearEffects()
{
    for (const AudioEffectDescriptor& descriptor : m_effects) {
        if (m_device != nullptr) {
            m_device->ReleaseEffect(descriptor.m_effect);
        }
    }
    m_effects.clear();
    m_effects.shrink_to_fit();
    // This is a second copy of a pointer just released in the loop.
    m_reverb.m_effect = nullptr;
}

void CAudioListener::AddReverb(bool initialState)
{
    if (m_device == nullptr) {
        return;
    }
    m_reverb.m_outputChannels = m_device->MasterChannels();
    m_reverb.m_initialState = initialState ? 1 : 0;
    // The size before the push is the index to come: a reverb added first gets 0, the next effect
    // 1.
    m_reverb.m_effectIndex = static_cast<uint32_t>(m_effects.size());
    if (!m_reverb.Init(*m_device)) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the reverb could not be created");
        return;
    }
    m_effects.push_back({m_reverb.m_effect, initialState, m_reverb.m_outputChannels});
}

void CAudioListener::SetReverbParameters(const ReverbPreset& preset, bool sevenPointOne)
{
    // Stored even without a device. The FAudio device ignores the index until the chain is
    // applied, so parameters belong after ApplyEffectChain.
    m_reverb.m_parameters = ConvertReverbParameters(preset, sevenPointOne);
    if (m_device != nullptr) {
        m_device->SetReverbParameters(m_reverb.m_effectIndex, m_reverb.m_parameters);
    }
}

void CAudioListener::EnableReverb()
{
    if (m_device != nullptr) {
        m_device->EnableEffect(m_reverb.m_effectIndex);
    }
}

void CAudioListener::DisableReverb()
{
    if (m_device != nullptr) {
        m_device->DisableEffect(m_reverb.m_effectIndex);
    }
}

uint32_t CAudioListener::AddEffect(CAudioEffect& effect, bool initialState)
{
    effect.m_chainIndex = static_cast<uint32_t>(m_effects.size());
    if (m_device == nullptr) {
        return effect.m_chainIndex;
    }
    // Set before wrapping, since the effect's Process may size its copy by the channel count.
    effect.m_outputChannels = m_device->MasterChannels();
    effect.m_bytesPerSample = 4;
    AudioEffectObject* pWrapper = m_device->WrapEffect(effect);
    if (pWrapper == nullptr) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: an effect could not be wrapped");
        return effect.m_chainIndex;
    }
    m_effects.push_back({pWrapper, initialState, effect.m_outputChannels});
    return effect.m_chainIndex;
}

void CAudioListener::SetEffectParameters(CAudioEffect& effect)
{
    // An effect without parameters has no block to send.
    if (m_device != nullptr && effect.GetParameterSize() != 0) {
        m_device->SetEffectParameters(effect.m_chainIndex, effect.GetParameters(), effect.GetParameterSize());
    }
}

void CAudioListener::EnableEffect(CAudioEffect& effect)
{
    if (m_device != nullptr) {
        m_device->EnableEffect(effect.m_chainIndex);
    }
}

void CAudioListener::DisableEffect(CAudioEffect& effect)
{
    if (m_device != nullptr) {
        m_device->DisableEffect(effect.m_chainIndex);
    }
}

}  // namespace Audio
