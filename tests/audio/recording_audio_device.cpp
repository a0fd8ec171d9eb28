/*
 * Stands in for the audio device and its voices: calls are written down, submitted bytes are
 * copied and nothing is heard. A voice's state sits behind a mutex, because a stream's worker
 * thread submits while the test thread reads, and a condition variable tells the test when buffers
 * arrive. Tests play the part of the hardware by finishing buffers, which calls the voice's
 * callback and so wakes whoever feeds it. The device keeps its voices in order of creation, and
 * CRecordingAudio installs it in the platform factory for the length of a test.
 */
#include "audio/recording_audio_device.h"

#include <chrono>
#include <cmath>

#include "audio/audio_listener.h"
#include "audio/baked_sounds.h"
#include "audio/platform_factory.h"

namespace TestAudio {

void CRecordingVoice::Start()
{
    std::scoped_lock lock(m_mutex);
    m_calls.push_back("start");
    m_running = true;
}

void CRecordingVoice::StopTails()
{
    std::scoped_lock lock(m_mutex);
    m_calls.push_back("stop");
    m_running = false;
}

// Empties the queue without calling the callback. The submissions and their bytes stay on record.
void CRecordingVoice::Flush()
{
    std::scoped_lock lock(m_mutex);
    m_calls.push_back("flush");
    m_queued = 0;
}

bool CRecordingVoice::Submit(const Audio::AudioSubmission& submission)
{
    {
        std::scoped_lock lock(m_mutex);
        m_calls.push_back("submit");
        m_submissions.push_back(submission);
        // The bytes are copied now because the submission holds only a pointer, and the caller may
        // reuse that memory before a test compares it.
        m_bytes.emplace_back(submission.m_data, submission.m_data + submission.m_bytes);
        // A voice that drains at once treats the buffer as already played: it never counts as
        // queued, and its end is reported before Submit returns.
        if (!m_drainAtOnce) {
            ++m_queued;
        }
    }
    // From here on the lock is released, so a woken waiter can proceed and the callback may call
    // back into this voice, even to submit again.
    m_submitted.notify_all();
    if (m_drainAtOnce && m_callback != nullptr) {
        m_callback->OnBufferEnd();
    }
    return true;
}

void CRecordingVoice::SetVolume(float volume)
{
    std::scoped_lock lock(m_mutex);
    m_volume = volume;
}

float CRecordingVoice::Volume() const
{
    std::scoped_lock lock(m_mutex);
    return m_volume;
}

void CRecordingVoice::SetFrequencyRatio(float ratio)
{
    std::scoped_lock lock(m_mutex);
    m_ratio = ratio;
}

void CRecordingVoice::SetOutputMatrix(uint32_t sourceChannels, uint32_t destinationChannels, const float* pLevels)
{
    std::scoped_lock lock(m_mutex);
    // One level for each pair of source and destination channel: mono to stereo copies 1 * 2 = 2
    // floats. The cast widens the product before it can overflow 32 bits.
    m_matrix.assign(pLevels, pLevels + static_cast<size_t>(sourceChannels) * destinationChannels);
}

uint32_t CRecordingVoice::BuffersQueued() const
{
    std::scoped_lock lock(m_mutex);
    return m_queued;
}

void CRecordingVoice::Destroy()
{
    // The device has to drop its pointer first, while the voice and its link to the device still
    // exist.
    static_cast<CRecordingDevice&>(*m_device).Forget(this);
    delete this;
}

void CRecordingVoice::FinishBuffer()
{
    {
        std::scoped_lock lock(m_mutex);
        // With nothing queued there is no buffer to end, so the callback stays silent and the
        // count can't wrap below zero.
        if (m_queued == 0) {
            return;
        }
        --m_queued;
    }
    if (m_callback != nullptr) {
        m_callback->OnBufferEnd();
    }
}

std::vector<std::string> CRecordingVoice::TakeCalls()
{
    std::scoped_lock lock(m_mutex);
    // Hands over the log and leaves it empty, so the next call returns only what happened in
    // between.
    return std::exchange(m_calls, {});
}

// Counts every submission since the voice was made, including finished and flushed ones, and
// returns at once if enough have arrived. False means the time ran out.
bool CRecordingVoice::WaitForSubmissions(size_t count)
{
    std::unique_lock lock(m_mutex);
    // Generous: the stream thread only has to decode a few buffers.
    return m_submitted.wait_for(lock, std::chrono::seconds(30), [&] { return m_submissions.size() >= count; });
}

std::vector<Audio::AudioSubmission> CRecordingVoice::Submissions() const
{
    std::scoped_lock lock(m_mutex);
    return m_submissions;
}

std::vector<std::vector<uint8_t>> CRecordingVoice::SubmittedBytes() const
{
    std::scoped_lock lock(m_mutex);
    return m_bytes;
}

std::vector<float> CRecordingVoice::Matrix() const
{
    std::scoped_lock lock(m_mutex);
    return m_matrix;
}

float CRecordingVoice::FrequencyRatio() const
{
    std::scoped_lock lock(m_mutex);
    return m_ratio;
}

bool CRecordingVoice::Running() const
{
    std::scoped_lock lock(m_mutex);
    return m_running;
}

Audio::IAudioVoice* CRecordingDevice::CreateVoice(const Audio::AudioFormat& format,
                                                  Audio::IAudioVoiceCallback* pCallback)
{
    // The voice gets shared ownership of the device, so the device itself must be held by a
    // shared_ptr.
    auto* pVoice = new CRecordingVoice(shared_from_this(), pCallback);
    m_voices.push_back(pVoice);
    m_formats.push_back(format);
    return pVoice;
}

void CRecordingDevice::Forget(const CRecordingVoice* pVoice)
{
    for (CRecordingVoice*& pKnown : m_voices) {
        if (pKnown == pVoice) {
            // The slot is emptied rather than erased, so the other voices keep their indices and a
            // test can see that this one is gone.
            pKnown = nullptr;
        }
    }
}

// Pans by direction alone; distance plays no part. Top cross front gives the listener's right, and
// side is the cosine between it and the way to the emitter. Facing +z with +y up, right is +x: an
// emitter at (3, 0, 4) has length 5 and side 0.6, hence levels 0.2 and 0.8. An emitter at the
// listener's own position gets 0.5 on both.
void CRecordingDevice::CalculateMatrix(const Audio::AudioListener3D& listener, const Audio::AudioEmitter3D& emitter,
                                       uint32_t destinationChannels, float* pMatrix)
{
    const Audio::AudioVector& f = listener.m_front;
    const Audio::AudioVector& t = listener.m_top;
    const float right[3] = {t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
    const float d[3] = {emitter.m_position.x - listener.m_position.x, emitter.m_position.y - listener.m_position.y,
                        emitter.m_position.z - listener.m_position.z};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float side = length > 0.0f ? (d[0] * right[0] + d[1] * right[1] + d[2] * right[2]) / length : 0.0f;
    for (uint32_t channel = 0; channel < emitter.m_channelCount; ++channel) {
        // Fills the first two entries of each source channel's row, so the caller must ask for at
        // least two destination channels.
        pMatrix[channel * destinationChannels] = (1.0f - side) / 2.0f;
        pMatrix[channel * destinationChannels + 1] = (1.0f + side) / 2.0f;
    }
}

Audio::AudioEffectObject* CRecordingDevice::CreateReverb()
{
    m_chainCalls.push_back("reverb");
    ++m_liveEffects;
    m_effects.push_back(std::make_unique<int>(0));
    // The handle is the address of an int, 0 for a reverb and 1 for a wrapped effect. It stays
    // valid as the vector grows, because each int has its own allocation.
    return reinterpret_cast<Audio::AudioEffectObject*>(m_effects.back().get());
}

Audio::AudioEffectObject* CRecordingDevice::WrapEffect(Audio::CAudioEffect&)
{
    m_chainCalls.push_back("wrap");
    ++m_liveEffects;
    m_effects.push_back(std::make_unique<int>(1));
    return reinterpret_cast<Audio::AudioEffectObject*>(m_effects.back().get());
}

void CRecordingDevice::ReleaseEffect(Audio::AudioEffectObject* pEffect)
{
    // Reads the tag back to log which kind was released. Only the live count drops; the int stays
    // allocated with the device.
    m_chainCalls.push_back("release " + std::to_string(*reinterpret_cast<int*>(pEffect)));
    --m_liveEffects;
}

bool CRecordingDevice::SetEffectChain(std::span<const Audio::AudioEffectDescriptor> chain)
{
    m_chainCalls.push_back("chain " + std::to_string(chain.size()));
    return true;
}

void CRecordingDevice::EnableEffect(uint32_t index)
{
    m_chainCalls.push_back("enable " + std::to_string(index));
}

void CRecordingDevice::DisableEffect(uint32_t index)
{
    m_chainCalls.push_back("disable " + std::to_string(index));
}

void CRecordingDevice::SetEffectParameters(uint32_t index, const void*, uint32_t)
{
    m_chainCalls.push_back("parameters " + std::to_string(index));
}

void CRecordingDevice::SetReverbParameters(uint32_t index, const Audio::ReverbNativeParameters& parameters)
{
    m_chainCalls.push_back("reverb parameters " + std::to_string(index));
    m_reverbParameters = parameters;
}

CRecordingAudio::CRecordingAudio()
{
    EnsureBakedSounds();
    // Each opening hands out the same device and is counted, so a test can tell how often the
    // engine asked for one.
    CPlatformFactory::Get().SetAudioDeviceMaker([this] {
        ++m_opened;
        return m_device;
    });
    m_listener = CPlatformFactory::Get().CreateAudioListener(nullptr, &m_ear);
    m_listener->Init();
    m_listener->Update();
}

CRecordingAudio::~CRecordingAudio()
{
    m_listener->Release();
    // The factory outlives this object, so its listener pointer is cleared and the maker, which
    // captured this, is taken out.
    CPlatformFactory::Get().m_audioListener = nullptr;
    CPlatformFactory::Get().SetAudioDeviceMaker({});
}

void CRecordingAudio::MoveEar(float x, float y, float z)
{
    m_ear.m_transform.m_worldPosition = {x, y, z, 1.0f};
    m_listener->Update();
}

}  // namespace TestAudio
