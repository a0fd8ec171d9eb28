#pragma once
// What the sound code needs of the audio platform: the engine with its mastering voice, the source voices it makes,
// the 3-D panning calculation and the effect chain of the mastering voice. The FAudio device implements it; tests
// put a recording device in its place.
//
// One device serves the whole process. Whoever holds it keeps it alive (listeners, and every voice it made), so a
// voice never outlives its engine. Voice calls are safe from any thread; the effect chain is changed on the main
// thread.

#include <cstdint>
#include <memory>
#include <span>

namespace Audio {

class CAudioEffect;

// The PCM layout of a voice's input.
struct AudioFormat {
    uint16_t m_formatTag = 1;  // PCM
    uint16_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_bytesPerSecond = 0;
    uint16_t m_blockAlign = 0;
    uint16_t m_bitsPerSample = 16;
};

inline constexpr uint32_t kSubmitEndOfStream = 0x0040;
inline constexpr uint32_t kLoopInfinite = 255;

// One buffer handed to a voice. Loop positions are in sample frames; a loop length of 0 loops to the buffer's end.
struct AudioSubmission {
    uint32_t m_flags = 0;
    uint32_t m_bytes = 0;
    const uint8_t* m_data = nullptr;
    uint32_t m_loopBegin = 0;
    uint32_t m_loopLength = 0;
    uint32_t m_loopCount = 0;
};

// Told on the audio thread when a voice has played one of its buffers.
class IAudioVoiceCallback {
public:
    virtual ~IAudioVoiceCallback() = default;
    virtual void OnBufferEnd() = 0;
};

class IAudioVoice {
public:
    virtual ~IAudioVoice() = default;
    virtual void Start() = 0;
    // Stop, letting the effect tails play out.
    virtual void StopTails() = 0;
    // Drop the buffers waiting in the voice.
    virtual void Flush() = 0;
    virtual bool Submit(const AudioSubmission& submission) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual void SetFrequencyRatio(float ratio) = 0;
    // Levels toward the mastering voice, destination channel by destination channel for each source channel.
    virtual void SetOutputMatrix(uint32_t sourceChannels, uint32_t destinationChannels, const float* pLevels) = 0;
    // The buffer being played and those waiting behind it.
    virtual uint32_t BuffersQueued() const = 0;
    // Destroys the voice and gives back its hold on the device.
    virtual void Destroy() = 0;
};

struct AudioVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct AudioCone {
    float m_innerAngle = 0.0f;
    float m_outerAngle = 0.0f;
    float m_innerVolume = 0.0f;
    float m_outerVolume = 0.0f;
    float m_innerLpf = 0.0f;
    float m_outerLpf = 0.0f;
    float m_innerReverb = 0.0f;
    float m_outerReverb = 0.0f;
};

struct AudioCurvePoint {
    float m_distance = 0.0f;  // 0 to 1 of the curve's distance scaler
    float m_level = 0.0f;
};

struct AudioListener3D {
    AudioVector m_front;
    AudioVector m_top;
    AudioVector m_position;
    AudioVector m_velocity;
};

struct AudioEmitter3D {
    AudioCone m_cone;
    AudioVector m_front;
    AudioVector m_top;
    AudioVector m_position;
    AudioVector m_velocity;
    float m_innerRadius = 0.0f;
    float m_innerRadiusAngle = 0.0f;
    uint32_t m_channelCount = 1;
    float m_channelRadius = 0.0f;
    const float* m_azimuths = nullptr;  // one per channel when there are several
    std::span<const AudioCurvePoint> m_volumeCurve;  // empty: the platform's own inverse-distance curve
    float m_curveDistanceScaler = 1.0f;
    float m_dopplerScaler = 0.0f;
};

// An effect object of the mastering voice's chain, as the platform knows it. Opaque outside the platform.
struct AudioEffectObject;

struct AudioEffectDescriptor {
    AudioEffectObject* m_effect = nullptr;
    bool m_initialState = false;
    uint32_t m_outputChannels = 0;
};

// The native parameter block of the built-in reverb: every field already within its range.
struct ReverbNativeParameters {
    float m_wetDryMix = 0.0f;
    uint32_t m_reflectionsDelay = 0;
    uint8_t m_reverbDelay = 0;
    uint8_t m_rearDelay = 0;
    uint8_t m_sideDelay = 0;
    uint8_t m_positionLeft = 0;
    uint8_t m_positionRight = 0;
    uint8_t m_positionMatrixLeft = 0;
    uint8_t m_positionMatrixRight = 0;
    uint8_t m_earlyDiffusion = 0;
    uint8_t m_lateDiffusion = 0;
    uint8_t m_lowEqGain = 0;
    uint8_t m_lowEqCutoff = 0;
    uint8_t m_highEqGain = 0;
    uint8_t m_highEqCutoff = 0;
    float m_roomFilterFreq = 0.0f;
    float m_roomFilterMain = 0.0f;
    float m_roomFilterHF = 0.0f;
    float m_reflectionsGain = 0.0f;
    float m_reverbGain = 0.0f;
    float m_decayTime = 0.0f;
    float m_density = 0.0f;
    float m_roomSize = 0.0f;
    uint32_t m_disableLateField = 0;
};

class CAudioDevice : public std::enable_shared_from_this<CAudioDevice> {
public:
    virtual ~CAudioDevice() = default;

    // The mastering voice's input channels and its speaker mask.
    virtual uint32_t MasterChannels() const = 0;
    virtual uint32_t ChannelMask() const = 0;

    // A source voice with a maximum frequency ratio of 2, sending to the mastering voice; null when refused.
    virtual IAudioVoice* CreateVoice(const AudioFormat& format, IAudioVoiceCallback* pCallback) = 0;

    // The output matrix only: sourceChannels x destinationChannels levels into pMatrix.
    virtual void CalculateMatrix(const AudioListener3D& listener, const AudioEmitter3D& emitter,
                                 uint32_t destinationChannels, float* pMatrix) = 0;

    // Effect objects: the built-in reverb and a wrapper around one of the game's effects, each with one reference
    // held by the caller; null when the platform refuses.
    virtual AudioEffectObject* CreateReverb() = 0;
    virtual AudioEffectObject* WrapEffect(CAudioEffect& effect) = 0;
    virtual void ReleaseEffect(AudioEffectObject* pEffect) = 0;

    // The mastering voice's chain; the voice keeps its own references to the effects.
    virtual bool SetEffectChain(std::span<const AudioEffectDescriptor> chain) = 0;
    virtual void EnableEffect(uint32_t index) = 0;
    virtual void DisableEffect(uint32_t index) = 0;
    virtual void SetEffectParameters(uint32_t index, const void* pParameters, uint32_t size) = 0;
    virtual void SetReverbParameters(uint32_t index, const ReverbNativeParameters& parameters) = 0;
};

}  // namespace Audio
