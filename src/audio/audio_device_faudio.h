#pragma once
// The audio device on FAudio: one engine with a stereo mastering voice, F3DAudio initialised with the mastering
// voice's speaker mask and a speed of sound of 343.5, source voices, and the mastering voice's effect chain with
// the built-in reverb and wrappers around the game's own effects.
//
// FAudio runs voice callbacks and effects on its own mixing thread; every call here may come from any thread except
// the effect-chain calls, which the main thread makes.

#include <memory>

#include "audio/audio_device.h"

namespace Audio {

class CAudioDeviceFAudio : public CAudioDevice {
public:
    static constexpr float kSpeedOfSound = 343.5f;
    static constexpr uint32_t kMasterChannels = 2;

    // The engine on the default output; null, with a log line, when there is no working output.
    static std::shared_ptr<CAudioDevice> Open();

    ~CAudioDeviceFAudio() override;

    uint32_t MasterChannels() const override;
    uint32_t ChannelMask() const override;
    IAudioVoice* CreateVoice(const AudioFormat& format, IAudioVoiceCallback* pCallback) override;
    void CalculateMatrix(const AudioListener3D& listener, const AudioEmitter3D& emitter, uint32_t destinationChannels,
                         float* pMatrix) override;
    AudioEffectObject* CreateReverb() override;
    AudioEffectObject* WrapEffect(CAudioEffect& effect) override;
    void ReleaseEffect(AudioEffectObject* pEffect) override;
    bool SetEffectChain(std::span<const AudioEffectDescriptor> chain) override;
    void EnableEffect(uint32_t index) override;
    void DisableEffect(uint32_t index) override;
    void SetEffectParameters(uint32_t index, const void* pParameters, uint32_t size) override;
    void SetReverbParameters(uint32_t index, const ReverbNativeParameters& parameters) override;

    struct Engine;

    explicit CAudioDeviceFAudio(std::unique_ptr<Engine> engine);

private:
    std::unique_ptr<Engine> m_engine;
};

}  // namespace Audio
