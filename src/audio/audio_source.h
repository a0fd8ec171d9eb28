#pragma once
// One sound played through one or more voices. A source follows its owner's position when it is positional,
// computes its own distance gain and blends it into the 3-D panning matrix, silences itself where it cannot be heard
// and fades in or out at its own rate. It attaches to the listener that is active when its voices are made, and a
// streamed source is fed by its stream instead of holding the whole sound.
//
// Threads: a pooled source is driven under its pool's mutex, any other source by its owner's thread; the voices
// themselves may be called from any thread. A streamed source's voice is fed by its stream's thread.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/audio_device.h"
#include "core/math_types.h"
#include "core/object.h"

class CGameObject;

namespace Audio {

class CAudioBuffer;
class CAudioListener;
class CAudioStream;

enum DistanceCurveKind : uint32_t {
    CurveInverse = 0,  // gain 1 up to the distance scaler, then scaler / distance
    CurveLinear = 1,   // from 1 at the source to 0 at the distance scaler
    CurveSmooth = 2,   // 1 - x^2 (3 - 2x), in 21 points
};

// The points of a curve kind, evenly spaced from 0 to 1; empty for the inverse-distance kind and unknown kinds.
std::span<const AudioCurvePoint> DistanceCurve(uint32_t kind);

// How an owner sets a source up before its voices are made; the defaults are the source's own.
struct SourceSettings {
    uint8_t m_looping = 0;
    uint8_t m_positional = 0;
    uint8_t m_overlap = 1;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    float m_spatialBlend = 1.0f;
    float m_panBlend = 0.0f;
    float m_doppler = 0.0f;
    float m_innerRadius = 0.0f;
    float m_distanceScaler = 1.0f;
    uint32_t m_curveKind = CurveInverse;
    uint32_t m_voiceCount = 1;
};

class CAudioSource : public CComponent {
public:
    static constexpr float kAudibleGain = 0.00001f;

    explicit CAudioSource(IObject* pOwner);
    ~CAudioSource() override;

    // Takes the settings' fields.
    void Configure(const SourceSettings& settings);
    // Makes the voices once the owner has set the fields, the buffer and the stream. Without an active listener,
    // a working device or a buffer with audio the source has no voices and stays silent.
    void Init() override;
    // Per frame: follow the owner, cull or resume by distance, fade, set the voice's volume and panning.
    void Update() override;
    // Destroys the voices and frees what the source holds.
    void Release() override;

    // Starts the sound on the next voice (restarting it when overlap allows).
    void Play();
    void Start();
    // Stops, letting effect tails play out.
    void StopTails();
    // Stops and flushes; no longer playing, fade level 0.
    void Stop();
    // Would the sound be heard at the position?
    bool IsAudibleAt(const Math::Vector4& position) const;
    bool IsPlaying() const;
    // Submits the whole-file buffer again and starts.
    void Resume();
    // Stops and flushes, leaving the flags as they are.
    void Halt();

    float DistanceGain(float distance) const;
    float FrequencyRatio() const;
    // The voice the last Play started: every operation but Play acts on it.
    IAudioVoice* CurrentVoice() const { return VoiceAt(m_playedVoice); }

    CGameObject* m_gameOwner = nullptr;
    uint8_t m_playing = 0;
    uint8_t m_looping = 0;
    uint8_t m_positional = 0;
    uint8_t m_overlap = 1;
    float m_spatialBlend = 1.0f;
    float m_panBlend = 0.0f;
    float m_pitch = 1.0f;
    float m_doppler = 0.0f;
    float m_innerRadius = 0.0f;
    float m_distanceScaler = 1.0f;
    uint32_t m_curveKind = CurveInverse;
    uint32_t m_voiceCount = 1;
    uint32_t m_voiceIndex = 0;   // the voice the next Play starts
    uint32_t m_playedVoice = 0;  // the voice the last Play started
    CAudioBuffer* m_buffer = nullptr;
    CAudioStream* m_stream = nullptr;
    float m_volume = 1.0f;
    uint8_t m_fadingIn = 0;
    uint8_t m_fadingOut = 0;
    float m_fadeLevel = 1.0f;
    float m_fadeRate = 1.0f;
    uint32_t m_sourceChannels = 0;
    uint32_t m_destinationChannels = 0;
    std::vector<float> m_matrix;  // source x destination levels, positional sources only
    AudioEmitter3D m_emitter;
    std::vector<float> m_azimuths;
    AudioFormat m_format;
    AudioSubmission m_submit;
    std::vector<IAudioVoice*> m_voices;
    CAudioListener* m_listener = nullptr;

private:
    IAudioVoice* VoiceAt(uint32_t index) const { return index < m_voices.size() ? m_voices[index] : nullptr; }
    CAudioDevice* Device() const;
    float DistanceToListener(const AudioVector& position) const;
    void BuildSubmission();
    // The 3-D step on one voice: frequency ratio, and for a positional source the blended output matrix.
    void Update3D(IAudioVoice& voice);
};

}  // namespace Audio
