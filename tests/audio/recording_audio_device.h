#pragma once
// A stand-in for the audio platform that records what the sound code asks of it. Its voices keep the buffers
// submitted to them; a test "plays" them with FinishBuffer, or lets a voice drain at once. Its 3-D calculation pans
// by where the emitter lies in the listener's frame, so a table of poses has clear expected levels.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_device.h"
#include "core/game_object.h"

namespace Audio {
class CAudioListener;
}

namespace TestAudio {

class CRecordingVoice : public Audio::IAudioVoice {
public:
    explicit CRecordingVoice(std::shared_ptr<Audio::CAudioDevice> device, Audio::IAudioVoiceCallback* pCallback)
        : m_device(std::move(device)), m_callback(pCallback)
    {
    }

    void Start() override;
    void StopTails() override;
    void Flush() override;
    bool Submit(const Audio::AudioSubmission& submission) override;
    void SetVolume(float volume) override;
    float Volume() const override;
    void SetFrequencyRatio(float ratio) override;
    void SetOutputMatrix(uint32_t sourceChannels, uint32_t destinationChannels, const float* pLevels) override;
    uint32_t BuffersQueued() const override;
    void Destroy() override;

    // Plays the oldest queued buffer to its end and tells the callback.
    void FinishBuffer();
    // Every call so far, one word each ("start", "stop", "flush", "submit"), and clears the record.
    std::vector<std::string> TakeCalls();
    // Waits until at least count buffers were submitted in all; false when the voice was never fed that much.
    bool WaitForSubmissions(size_t count);

    // What the voice holds, read under the lock by the accessors below.
    std::vector<Audio::AudioSubmission> Submissions() const;
    std::vector<std::vector<uint8_t>> SubmittedBytes() const;
    std::vector<float> Matrix() const;
    float FrequencyRatio() const;
    bool Running() const;

    bool m_drainAtOnce = false;  // a submitted buffer is played before Submit returns

private:
    std::shared_ptr<Audio::CAudioDevice> m_device;
    Audio::IAudioVoiceCallback* m_callback;
    mutable std::mutex m_mutex;
    std::condition_variable m_submitted;
    std::vector<std::string> m_calls;
    std::vector<Audio::AudioSubmission> m_submissions;
    std::vector<std::vector<uint8_t>> m_bytes;
    uint32_t m_queued = 0;
    float m_volume = 1.0f;
    float m_ratio = 1.0f;
    bool m_running = false;
    std::vector<float> m_matrix;
};

class CRecordingDevice : public Audio::CAudioDevice {
public:
    uint32_t MasterChannels() const override { return 2; }
    uint32_t ChannelMask() const override { return 3; }
    Audio::IAudioVoice* CreateVoice(const Audio::AudioFormat& format, Audio::IAudioVoiceCallback* pCallback) override;
    // Left level = (1 - s) / 2, right = (1 + s) / 2, s the emitter's direction dotted with the listener's right
    // (top x front); both 0.5 when the emitter sits on the listener.
    void CalculateMatrix(const Audio::AudioListener3D& listener, const Audio::AudioEmitter3D& emitter,
                         uint32_t destinationChannels, float* pMatrix) override;
    Audio::AudioEffectObject* CreateReverb() override;
    Audio::AudioEffectObject* WrapEffect(Audio::CAudioEffect& effect) override;
    void ReleaseEffect(Audio::AudioEffectObject* pEffect) override;
    bool SetEffectChain(std::span<const Audio::AudioEffectDescriptor> chain) override;
    void EnableEffect(uint32_t index) override;
    void DisableEffect(uint32_t index) override;
    void SetEffectParameters(uint32_t index, const void* pParameters, uint32_t size) override;
    void SetReverbParameters(uint32_t index, const Audio::ReverbNativeParameters& parameters) override;

    // The voices made so far, in order (destroyed ones stay listed as null).
    std::vector<CRecordingVoice*> m_voices;
    std::vector<Audio::AudioFormat> m_formats;
    // Effect-chain calls ("reverb", "wrap", "release N", "chain N", "enable N", "disable N", "parameters N").
    std::vector<std::string> m_chainCalls;
    Audio::ReverbNativeParameters m_reverbParameters;
    int m_liveEffects = 0;

private:
    friend class CRecordingVoice;
    void Forget(const CRecordingVoice* pVoice);
    std::vector<std::unique_ptr<int>> m_effects;
};

// Installs a recording device as the process's audio device and makes a listener on it, owned by m_ear, the
// active one; undoes both when it goes. The baked sounds are registered before.
class CRecordingAudio {
public:
    CRecordingAudio();
    ~CRecordingAudio();
    CRecordingAudio(const CRecordingAudio&) = delete;
    CRecordingAudio& operator=(const CRecordingAudio&) = delete;

    // Places the ear and refreshes the listener's pose from it.
    void MoveEar(float x, float y, float z);

    std::shared_ptr<CRecordingDevice> m_device = std::make_shared<CRecordingDevice>();
    int m_opened = 0;  // how often the factory asked for a device
    CGameObject m_ear;
    Audio::CAudioListener* m_listener = nullptr;
};

}  // namespace TestAudio
