/*
 * Plays sound through FAudio: Open builds an engine and a mastering voice, CreateVoice hands out
 * source voices that mix into it, and CalculateMatrix works out levels that fit a voice's
 * SetOutputMatrix. A voice shares ownership of the device, so the engine is torn down only after
 * the last voice is gone. The effect calls address the mastering voice's chain by index, and an
 * index counts only once SetEffectChain has been accepted. Effects cross the interface as opaque
 * pointers that are FAPO objects underneath, with a reference that the caller gives back through
 * ReleaseEffect.
 */
#include "audio/audio_device_faudio.h"

#include <F3DAudio.h>
#include <FAPO.h>
#include <FAudio.h>
#include <FAudioFX.h>

#include <algorithm>
#include <vector>

#include "audio/audio_effect_faudio.h"
#include "core/debug_log.h"

namespace Audio {

namespace {

// Only logs. The engine and its voices stay allocated until the device's destructor, so pointers
// to them hold after a failure.
void FAUDIOCALL OnCriticalError(FAudioEngineCallback*, uint32_t error)
{
    DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the audio device failed (0x%08X), the game goes on silently",
             error);
}

void FAUDIOCALL OnPass(FAudioEngineCallback*) {}

// The slots are critical error, pass end and pass start, in that order. FAudio keeps the pointer,
// so the table has to outlast the registration; static storage gives it that.
FAudioEngineCallback g_engineCallback = {OnCriticalError, OnPass, OnPass};

// Forwards the end of a buffer to the game's callback; the other notifications are not used.
struct VoiceCallback {
    FAudioVoiceCallback m_base;  // first: FAudio sees this as its callback
    IAudioVoiceCallback* m_target;
};

void FAUDIOCALL OnBufferEnd(FAudioVoiceCallback* pCallback, void*)
{
    // Undoes the hand-over of &m_base in CreateVoice: the first member shares the struct's
    // address, so the cast finds m_target again. A slow target holds up the mix.
    reinterpret_cast<VoiceCallback*>(pCallback)->m_target->OnBufferEnd();
}
void FAUDIOCALL OnBufferStart(FAudioVoiceCallback*, void*) {}
void FAUDIOCALL OnLoopEnd(FAudioVoiceCallback*, void*) {}
void FAUDIOCALL OnStreamEnd(FAudioVoiceCallback*) {}
void FAUDIOCALL OnVoiceError(FAudioVoiceCallback*, void*, uint32_t) {}
void FAUDIOCALL OnPassEnd(FAudioVoiceCallback*) {}
void FAUDIOCALL OnPassStart(FAudioVoiceCallback*, uint32_t) {}

// Owns one source voice and frees itself in Destroy. A plain delete would leave the FAudio voice
// behind, since the destructor does not touch it.
class CAudioVoiceFAudio final : public IAudioVoice {
public:
    CAudioVoiceFAudio(std::shared_ptr<CAudioDevice> device, FAudioSourceVoice* pVoice,
                      std::unique_ptr<VoiceCallback> callback)
        : m_device(std::move(device)), m_voice(pVoice), m_callback(std::move(callback))
    {
    }

    void Start() override { FAudioSourceVoice_Start(m_voice, 0, FAUDIO_COMMIT_NOW); }
    // Stopping leaves the queue and the play position alone, so Start resumes from there; Flush is
    // what empties the queue.
    void StopTails() override { FAudioSourceVoice_Stop(m_voice, FAUDIO_PLAY_TAILS, FAUDIO_COMMIT_NOW); }
    // On a running voice FAudio keeps the buffer being played; stop the voice first to drop that
    // one too.
    void Flush() override { FAudioSourceVoice_FlushSourceBuffers(m_voice); }
    bool Submit(const AudioSubmission& submission) override
    {
        // PlayBegin and PlayLength stay zero, which plays the whole buffer. FAudio copies this
        // struct but not the samples, so m_data must stay valid until the buffer has ended or been
        // flushed.
        FAudioBuffer buffer{};
        buffer.Flags = submission.m_flags;
        buffer.AudioBytes = submission.m_bytes;
        buffer.pAudioData = submission.m_data;
        buffer.LoopBegin = submission.m_loopBegin;
        buffer.LoopLength = submission.m_loopLength;
        buffer.LoopCount = submission.m_loopCount;
        return FAudioSourceVoice_SubmitSourceBuffer(m_voice, &buffer, nullptr) == 0;
    }
    void SetVolume(float volume) override { FAudioVoice_SetVolume(m_voice, volume, FAUDIO_COMMIT_NOW); }
    float Volume() const override
    {
        float volume = 0.0f;
        FAudioVoice_GetVolume(m_voice, &volume);
        return volume;
    }
    void SetFrequencyRatio(float ratio) override
    {
        // CreateVoice sets a ratio limit of 2.0, and FAudio holds higher requests there: 3.0 plays
        // at 2.0, one octave up.
        FAudioSourceVoice_SetFrequencyRatio(m_voice, ratio, FAUDIO_COMMIT_NOW);
    }
    void SetOutputMatrix(uint32_t sourceChannels, uint32_t destinationChannels, const float* pLevels) override
    {
        // The null destination stands for the voice's single output, here the mastering voice.
        // Levels are grouped by destination: mono to stereo takes 2, stereo to stereo takes 4, as
        // left to left, right to left, left to right, right to right.
        FAudioVoice_SetOutputMatrix(m_voice, nullptr, sourceChannels, destinationChannels, pLevels, FAUDIO_COMMIT_NOW);
    }
    uint32_t BuffersQueued() const override
    {
        FAudioVoiceState state{};
        // The count includes the buffer now playing. The flag leaves out the played-samples
        // figure, which is not needed here.
        FAudioSourceVoice_GetState(m_voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
        return state.BuffersQueued;
    }
    void Destroy() override
    {
        // Has to come before the delete: it waits until the mixing thread is done with the voice,
        // and only then may m_callback be freed. Destroy must therefore not be called from
        // OnBufferEnd, which runs on that thread.
        FAudioVoice_DestroyVoice(m_voice);
        delete this;  // the device goes with the last holder
    }

private:
    // Keeps the engine alive while this voice exists. As the first member it is released last.
    std::shared_ptr<CAudioDevice> m_device;
    FAudioSourceVoice* m_voice;
    // Null when no callback was asked for. FAudio holds the address of the block, which stays the
    // same when the unique_ptr is moved in here.
    std::unique_ptr<VoiceCallback> m_callback;
};

F3DAUDIO_VECTOR ToF3D(const AudioVector& v)
{
    return F3DAUDIO_VECTOR{v.x, v.y, v.z};
}

// AudioEffectObject is only a label for a FAPO pointer: the cast keeps the address, and null stays
// null. FromFapo is the way back.
FAPO* ToFapo(AudioEffectObject* pEffect)
{
    return reinterpret_cast<FAPO*>(pEffect);
}

AudioEffectObject* FromFapo(FAPO* pEffect)
{
    return reinterpret_cast<AudioEffectObject*>(pEffect);
}

}  // namespace

struct CAudioDeviceFAudio::Engine {
    FAudio* m_audio = nullptr;
    FAudioMasteringVoice* m_master = nullptr;
    uint32_t m_masterChannels = 0;
    uint32_t m_channelMask = 0;
    // An array type, hence no address-of in the calls. F3DAudioInitialize has to fill it before
    // CalculateMatrix reads it.
    F3DAUDIO_HANDLE m_f3d{};
    uint32_t m_chainLength = 0;  // effects in the applied chain: indexes beyond it are ignored
};

std::shared_ptr<CAudioDevice> CAudioDeviceFAudio::Open()
{
    // Engine's destructor releases nothing in FAudio, so a failure after FAudioCreate has to undo
    // the earlier steps by hand.
    auto engine = std::make_unique<Engine>();
    uint32_t result = FAudioCreate(&engine->m_audio, 0, FAUDIO_DEFAULT_PROCESSOR);
    if (result != 0) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the audio engine could not start (0x%08X)", result);
        return nullptr;
    }
    FAudio_RegisterForCallbacks(engine->m_audio, &g_engineCallback);
    // The channel count is fixed, while the default sample rate leaves the choice to the output
    // device.
    result = FAudio_CreateMasteringVoice(engine->m_audio, &engine->m_master, kMasterChannels,
                                         FAUDIO_DEFAULT_SAMPLERATE, 0, 0, nullptr);
    if (result != 0) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: no audio output device (0x%08X)", result);
        FAudio_UnregisterForCallbacks(engine->m_audio, &g_engineCallback);
        FAudio_Release(engine->m_audio);
        return nullptr;
    }
    FAudioVoiceDetails details{};
    FAudioVoice_GetVoiceDetails(engine->m_master, &details);
    engine->m_masterChannels = details.InputChannels;
    FAudioMasteringVoice_GetChannelMask(engine->m_master, &engine->m_channelMask);
    // The mask tells F3DAudio which speakers exist, so it has to be read from the finished
    // mastering voice first.
    F3DAudioInitialize(engine->m_channelMask, kSpeedOfSound, engine->m_f3d);
    // The device has to live in a shared_ptr: CreateVoice calls shared_from_this, which throws
    // without one.
    return std::make_shared<CAudioDeviceFAudio>(std::move(engine));
}

CAudioDeviceFAudio::CAudioDeviceFAudio(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)) {}

CAudioDeviceFAudio::~CAudioDeviceFAudio()
{
    // Voices hold the device, so no source voice is left to feed the mastering voice here. The
    // engine goes last because the voice and the callback registration belong to it.
    FAudioVoice_DestroyVoice(m_engine->m_master);
    FAudio_UnregisterForCallbacks(m_engine->m_audio, &g_engineCallback);
    FAudio_Release(m_engine->m_audio);
}

uint32_t CAudioDeviceFAudio::MasterChannels() const
{
    return m_engine->m_masterChannels;
}

uint32_t CAudioDeviceFAudio::ChannelMask() const
{
    return m_engine->m_channelMask;
}

// The caller owns the result and ends it with Destroy; null means FAudio refused the voice.
// pCallback is kept as a plain pointer and must outlive the voice.
IAudioVoice* CAudioDeviceFAudio::CreateVoice(const AudioFormat& format, IAudioVoiceCallback* pCallback)
{
    FAudioWaveFormatEx waveFormat{};
    waveFormat.wFormatTag = format.m_formatTag;
    waveFormat.nChannels = format.m_channels;
    waveFormat.nSamplesPerSec = format.m_sampleRate;
    waveFormat.nAvgBytesPerSec = format.m_bytesPerSecond;
    waveFormat.nBlockAlign = format.m_blockAlign;
    waveFormat.wBitsPerSample = format.m_bitsPerSample;
    std::unique_ptr<VoiceCallback> callback;
    if (pCallback != nullptr) {
        callback = std::make_unique<VoiceCallback>(VoiceCallback{
            {OnBufferEnd, OnBufferStart, OnLoopEnd, OnStreamEnd, OnVoiceError, OnPassEnd, OnPassStart}, pCallback});
    }
    FAudioSourceVoice* pVoice = nullptr;
    // No send list routes the voice to the mastering voice, and 2.0 is the highest frequency ratio
    // it will accept. On failure the unique_ptr frees the callback block.
    if (FAudio_CreateSourceVoice(m_engine->m_audio, &pVoice, &waveFormat, 0, 2.0f,
                                 callback != nullptr ? &callback->m_base : nullptr, nullptr, nullptr) != 0) {
        return nullptr;
    }
    return new CAudioVoiceFAudio(shared_from_this(), pVoice, std::move(callback));
}

// Writes emitter.m_channelCount x destinationChannels levels straight into pMatrix, so the
// caller's array needs that much room: 4 floats for stereo to stereo. No voice is changed.
void CAudioDeviceFAudio::CalculateMatrix(const AudioListener3D& listener, const AudioEmitter3D& emitter,
                                         uint32_t destinationChannels, float* pMatrix)
{
    F3DAUDIO_LISTENER f3dListener{};
    f3dListener.OrientFront = ToF3D(listener.m_front);
    f3dListener.OrientTop = ToF3D(listener.m_top);
    f3dListener.Position = ToF3D(listener.m_position);
    f3dListener.Velocity = ToF3D(listener.m_velocity);

    // Filled by position, so the order has to follow F3DAUDIO_CONE: inner before outer for angle,
    // volume, low-pass and reverb.
    F3DAUDIO_CONE cone{emitter.m_cone.m_innerAngle,  emitter.m_cone.m_outerAngle, emitter.m_cone.m_innerVolume,
                       emitter.m_cone.m_outerVolume, emitter.m_cone.m_innerLpf,   emitter.m_cone.m_outerLpf,
                       emitter.m_cone.m_innerReverb, emitter.m_cone.m_outerReverb};
    F3DAUDIO_DISTANCE_CURVE_POINT points[32];
    // At most 32 points go across: a curve of 40 keeps its first 32.
    const size_t pointCount = std::min<size_t>(emitter.m_volumeCurve.size(), std::size(points));
    for (size_t i = 0; i < pointCount; ++i) {
        points[i] = {emitter.m_volumeCurve[i].m_distance, emitter.m_volumeCurve[i].m_level};
    }
    F3DAUDIO_DISTANCE_CURVE curve{points, static_cast<uint32_t>(pointCount)};
    std::vector<float> azimuths;
    // A single channel sits at the emitter's position and needs no angle. With more, m_azimuths
    // must hold one value per channel.
    if (emitter.m_channelCount > 1) {
        azimuths.assign(emitter.m_azimuths, emitter.m_azimuths + emitter.m_channelCount);
    }

    F3DAUDIO_EMITTER f3dEmitter{};
    f3dEmitter.pCone = &cone;
    f3dEmitter.OrientFront = ToF3D(emitter.m_front);
    f3dEmitter.OrientTop = ToF3D(emitter.m_top);
    f3dEmitter.Position = ToF3D(emitter.m_position);
    f3dEmitter.Velocity = ToF3D(emitter.m_velocity);
    f3dEmitter.InnerRadius = emitter.m_innerRadius;
    f3dEmitter.InnerRadiusAngle = emitter.m_innerRadiusAngle;
    f3dEmitter.ChannelCount = emitter.m_channelCount;
    f3dEmitter.ChannelRadius = emitter.m_channelRadius;
    f3dEmitter.pChannelAzimuths = azimuths.empty() ? nullptr : azimuths.data();
    // Without points the pointer must be null, which selects F3DAudio's default falloff.
    f3dEmitter.pVolumeCurve = pointCount != 0 ? &curve : nullptr;
    // Curve distances are relative to this scaler: with 16, a point at 0.5 applies 8 units away.
    f3dEmitter.CurveDistanceScaler = emitter.m_curveDistanceScaler;
    f3dEmitter.DopplerScaler = emitter.m_dopplerScaler;

    F3DAUDIO_DSP_SETTINGS dsp{};
    dsp.pMatrixCoefficients = pMatrix;
    dsp.SrcChannelCount = emitter.m_channelCount;
    dsp.DstChannelCount = destinationChannels;
    // Only the matrix is requested, so no Doppler factor or filter value is computed. The cone,
    // curve and azimuths are locals, read before this call returns.
    F3DAudioCalculate(m_engine->m_f3d, &f3dListener, &f3dEmitter, F3DAUDIO_CALCULATE_MATRIX, &dsp);
}

AudioEffectObject* CAudioDeviceFAudio::CreateReverb()
{
    FAPO* pReverb = nullptr;
    // This reverb takes the FAudioFXReverbParameters9 block that SetReverbParameters sends, so the
    // two have to change together.
    if (FAudioCreateReverb9(&pReverb, 0) != 0) {
        return nullptr;
    }
    return FromFapo(pReverb);
}

AudioEffectObject* CAudioDeviceFAudio::WrapEffect(CAudioEffect& effect)
{
    return FromFapo(WrapEffectFAudio(effect));
}

void CAudioDeviceFAudio::ReleaseEffect(AudioEffectObject* pEffect)
{
    // Null is ignored. The mastering voice holds its own reference to effects in its chain, so the
    // object is freed only when both have let go.
    if (FAPO* pFapo = ToFapo(pEffect)) {
        pFapo->Release(pFapo);
    }
}

// Replaces the whole chain. An effect's position in the span becomes its index in the calls below.
bool CAudioDeviceFAudio::SetEffectChain(std::span<const AudioEffectDescriptor> chain)
{
    std::vector<FAudioEffectDescriptor> descriptors;
    for (const AudioEffectDescriptor& descriptor : chain) {
        descriptors.push_back({ToFapo(descriptor.m_effect), descriptor.m_initialState ? 1 : 0,
                               descriptor.m_outputChannels});
    }
    FAudioEffectChain effectChain{static_cast<uint32_t>(descriptors.size()), descriptors.data()};
    if (FAudioVoice_SetEffectChain(m_engine->m_master, &effectChain) != 0) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Audio: the effect chain was refused");
        return false;
    }
    // Updated only on success, so after a refusal the length still describes the last accepted
    // chain.
    m_engine->m_chainLength = effectChain.EffectCount;
    return true;
}

void CAudioDeviceFAudio::EnableEffect(uint32_t index)
{
    // With two effects applied, 0 and 1 pass and 2 is ignored. Before the first chain the length
    // is 0, so every index is.
    if (index < m_engine->m_chainLength) {
        FAudioVoice_EnableEffect(m_engine->m_master, index, FAUDIO_COMMIT_NOW);
    }
}

void CAudioDeviceFAudio::DisableEffect(uint32_t index)
{
    if (index < m_engine->m_chainLength) {
        FAudioVoice_DisableEffect(m_engine->m_master, index, FAUDIO_COMMIT_NOW);
    }
}

// FAudio copies the block during the call, so pParameters need not live longer. The size has to be
// the one the effect was created with.
void CAudioDeviceFAudio::SetEffectParameters(uint32_t index, const void* pParameters, uint32_t size)
{
    if (index < m_engine->m_chainLength) {
        FAudioVoice_SetEffectParameters(m_engine->m_master, index, pParameters, size, FAUDIO_COMMIT_NOW);
    }
}

void CAudioDeviceFAudio::SetReverbParameters(uint32_t index, const ReverbNativeParameters& parameters)
{
    // FAudio's reverb block has no late-field switch; every other field goes across as it is.
    FAudioFXReverbParameters9 native{};
    native.WetDryMix = parameters.m_wetDryMix;
    native.ReflectionsDelay = parameters.m_reflectionsDelay;
    native.ReverbDelay = parameters.m_reverbDelay;
    native.RearDelay = parameters.m_rearDelay;
    native.SideDelay = parameters.m_sideDelay;
    native.PositionLeft = parameters.m_positionLeft;
    native.PositionRight = parameters.m_positionRight;
    native.PositionMatrixLeft = parameters.m_positionMatrixLeft;
    native.PositionMatrixRight = parameters.m_positionMatrixRight;
    native.EarlyDiffusion = parameters.m_earlyDiffusion;
    native.LateDiffusion = parameters.m_lateDiffusion;
    native.LowEQGain = parameters.m_lowEqGain;
    native.LowEQCutoff = parameters.m_lowEqCutoff;
    native.HighEQGain = parameters.m_highEqGain;
    native.HighEQCutoff = parameters.m_highEqCutoff;
    native.RoomFilterFreq = parameters.m_roomFilterFreq;
    native.RoomFilterMain = parameters.m_roomFilterMain;
    native.RoomFilterHF = parameters.m_roomFilterHF;
    native.ReflectionsGain = parameters.m_reflectionsGain;
    native.ReverbGain = parameters.m_reverbGain;
    native.DecayTime = parameters.m_decayTime;
    native.Density = parameters.m_density;
    native.RoomSize = parameters.m_roomSize;
    // Goes through the same index check as other effects; native may be a local because the block
    // is copied.
    SetEffectParameters(index, &native, sizeof(native));
}

}  // namespace Audio
