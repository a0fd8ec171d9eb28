/*
 * Plays one buffer through a ring of device voices and places the sound around the listener. Init
 * turns the settings into a format, an emitter, a submission and the voices, so a changed voice
 * count, loop or curve needs another Init to reach them in full. Play starts the voice whose turn
 * it is, and Update then handles earshot, fades, volume and 3-D placement frame by frame.
 * DistanceGain feeds the audibility test, the out-of-earshot check and the pan blend alike. A
 * streamed buffer gets a single voice with a callback, and its data is not submitted here.
 */
#include "audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/audio_buffer.h"
#include "audio/audio_listener.h"
#include "audio/audio_stream.h"
#include "audio/platform_factory.h"
#include "core/debug_log.h"
#include "core/frame_context.h"
#include "core/game_object.h"

namespace Audio {

namespace {

// Each point pairs distance over scaler with a level. Points must be evenly spaced from 0 to 1,
// because DistanceGain finds its segment by index and never reads the distances.
constexpr AudioCurvePoint kLinearCurve[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};

// y = 1 - x^2 (3 - 2x) at x = 0, 0.05, ..., 1.
constexpr AudioCurvePoint kSmoothCurve[] = {
    {0.00f, 1.0f},     {0.05f, 0.99275f}, {0.10f, 0.972f},   {0.15f, 0.93925f}, {0.20f, 0.896f},
    {0.25f, 0.84375f}, {0.30f, 0.784f},   {0.35f, 0.71825f}, {0.40f, 0.648f},   {0.45f, 0.57475f},
    {0.50f, 0.5f},     {0.55f, 0.42525f}, {0.60f, 0.352f},   {0.65f, 0.28175f}, {0.70f, 0.216f},
    {0.75f, 0.15625f}, {0.80f, 0.104f},   {0.85f, 0.06075f}, {0.90f, 0.028f},   {0.95f, 0.00725f},
    {1.00f, 0.0f},
};

// Inner and outer angle a full turn: the cone leaves every direction alike.
constexpr AudioCone kOpenCone{2.0f * std::numbers::pi_v<float>, 2.0f * std::numbers::pi_v<float>, 1.0f, 0.0f, 0.0f,
                              1.0f, 0.0f, 1.0f};

AudioVector ToAudio(const Math::Vector4& v)
{
    return AudioVector{v.x, v.y, v.z};
}

float Distance(const AudioVector& a, const AudioVector& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    // Separations of about 0.00001 or less count as 0.
    return squared > 1e-10f ? std::sqrt(squared) : 0.0f;
}

}  // namespace

// The spans point at constants that live as long as the program, so the emitter may keep one. An
// empty span means there is no table, and DistanceGain then uses its inverse-distance rule.
std::span<const AudioCurvePoint> DistanceCurve(uint32_t kind)
{
    switch (kind) {
    case CurveLinear:
        return kLinearCurve;
    case CurveSmooth:
        return kSmoothCurve;
    default:
        return {};
    }
}

// The cast gives null for an owner that is not a game object; the emitter then keeps its position
// instead of following anything.
CAudioSource::CAudioSource(IObject* pOwner) : CComponent(pOwner), m_gameOwner(dynamic_cast<CGameObject*>(pOwner)) {}

CAudioSource::~CAudioSource()
{
    // In a destructor this call binds to this class's own Release. Running it after an earlier
    // Release does nothing more, as the voice list is already empty.
    Release();
}

CAudioDevice* CAudioSource::Device() const
{
    return m_listener != nullptr ? m_listener->Device() : nullptr;
}

float CAudioSource::DistanceToListener(const AudioVector& position) const
{
    return Distance(position, m_listener != nullptr ? m_listener->m_listener3D.m_position : AudioVector{});
}

void CAudioSource::Configure(const SourceSettings& settings)
{
    m_looping = settings.m_looping;
    m_positional = settings.m_positional;
    m_overlap = settings.m_overlap;
    m_volume = settings.m_volume;
    m_pitch = settings.m_pitch;
    m_spatialBlend = settings.m_spatialBlend;
    m_panBlend = settings.m_panBlend;
    m_doppler = settings.m_doppler;
    m_innerRadius = settings.m_innerRadius;
    m_distanceScaler = settings.m_distanceScaler;
    m_curveKind = settings.m_curveKind;
    m_voiceCount = settings.m_voiceCount;
}

void CAudioSource::Init()
{
    // Voices of an earlier Init must be destroyed before m_voices is refilled, or their pointers
    // would be lost.
    Release();
    m_listener = CPlatformFactory::Get().m_audioListener;
    // Play takes the ring index modulo this count, so it must not be 0.
    m_voiceCount = std::max<uint32_t>(m_voiceCount, 1);
    m_voiceIndex = 0;
    m_playedVoice = 0;
    if (m_buffer == nullptr) {
        return;
    }
    const CAudioBuffer& buffer = *m_buffer;

    m_format.m_formatTag = buffer.m_formatTag;
    m_format.m_channels = buffer.m_channels;
    m_format.m_sampleRate = buffer.m_sampleRate;
    m_format.m_bytesPerSecond = buffer.m_bytesPerSecond;
    m_format.m_blockAlign = buffer.m_blockAlign;
    // Rounds up to a multiple of 16: 8 becomes 16, 16 stays, and 24 becomes (24 + 15) / 16 * 16 =
    // 32.
    m_format.m_bitsPerSample = static_cast<uint16_t>((buffer.m_bitsPerSample + 15) / 16 * 16);

    CAudioDevice* pDevice = Device();
    m_sourceChannels = buffer.m_channels;
    m_destinationChannels = pDevice != nullptr ? pDevice->MasterChannels() : 2;
    if (m_positional != 0) {
        // One level per pair of source and destination channel, so stereo into six channels needs
        // 12. A source that is not positional leaves the matrix empty.
        m_matrix.assign(static_cast<size_t>(m_sourceChannels) * m_destinationChannels, 0.0f);
    }

    m_emitter = AudioEmitter3D{};
    m_emitter.m_cone = kOpenCone;
    m_emitter.m_channelCount = m_sourceChannels;
    if (m_sourceChannels > 1) {
        m_emitter.m_channelRadius = 0.0f;
        m_azimuths.assign(m_sourceChannels, 0.0f);
        // The emitter holds a bare pointer into the vector, so m_azimuths must not be resized
        // while the emitter is in use.
        m_emitter.m_azimuths = m_azimuths.data();
    }
    m_emitter.m_innerRadius = m_innerRadius;
    m_emitter.m_innerRadiusAngle = std::numbers::pi_v<float> / 4.0f;
    m_emitter.m_curveDistanceScaler = m_distanceScaler;
    m_emitter.m_volumeCurve = DistanceCurve(m_curveKind);
    m_emitter.m_dopplerScaler = m_doppler;

    IAudioVoiceCallback* pCallback = nullptr;
    if (buffer.m_streamed != 0) {
        // Overrides the configured count, so a streamed source has no second voice to overlap
        // with.
        m_voiceCount = 1;
        pCallback = m_stream != nullptr ? &m_stream->m_context : nullptr;
    } else {
        BuildSubmission();
    }

    // The slots are made before the early return, so a source without a device or audio has null
    // entries and not an empty ring.
    m_voices.assign(m_voiceCount, nullptr);
    if (pDevice == nullptr || !buffer.HasAudio()) {
        return;
    }
    for (IAudioVoice*& pVoice : m_voices) {
        // A voice that fails stays null in its slot and the loop goes on, so the others can still
        // play.
        pVoice = pDevice->CreateVoice(m_format, pCallback);
        if (pVoice == nullptr) {
            DebugLog(kLogWarning, kLogChannelGeneral, "Audio: a voice for %.*s could not be made",
                     static_cast<int>(buffer.m_path.size()), buffer.m_path.data());
        }
    }
}

void CAudioSource::BuildSubmission()
{
    const CAudioBuffer& buffer = *m_buffer;
    m_submit = AudioSubmission{};
    m_submit.m_flags = kSubmitEndOfStream;
    m_submit.m_bytes = buffer.m_dataBytes;
    m_submit.m_data = buffer.m_samples;
    if (m_looping != 0) {
        // The buffer's region lies inside the sound as announced; a sound that decoded shorter keeps the part
        // that exists.
        const uint32_t frames = buffer.Frames();
        const uint32_t begin = std::min(static_cast<uint32_t>(buffer.m_loopStart), frames);
        const uint32_t end = std::min(static_cast<uint32_t>(buffer.m_loopEnd), frames);
        // With 1000 frames, a region of 200 to 1500 becomes begin 200 and length 800. A start of
        // 1200 lies past the end and falls back to 0.
        m_submit.m_loopBegin = begin < frames ? begin : 0;
        // The comparison keeps the unsigned subtraction from wrapping; an end at or before the
        // start gives length 0.
        m_submit.m_loopLength = end > m_submit.m_loopBegin ? end - m_submit.m_loopBegin : 0;
        m_submit.m_loopCount = kLoopInfinite;
    }
}

void CAudioSource::Release()
{
    for (IAudioVoice* pVoice : m_voices) {
        if (pVoice != nullptr) {
            pVoice->Destroy();
        }
    }
    // Sources in the arena are never destroyed: give the heap back here.
    m_voices.clear();
    m_voices.shrink_to_fit();
    m_matrix.clear();
    m_matrix.shrink_to_fit();
    m_azimuths.clear();
    m_azimuths.shrink_to_fit();
    // Its storage has just been given back, so the pointer must not survive.
    m_emitter.m_azimuths = nullptr;
}

float CAudioSource::DistanceGain(float distance) const
{
    const float scaler = m_distanceScaler;
    const std::span<const AudioCurvePoint> curve = DistanceCurve(m_curveKind);
    if (curve.empty()) {
        // With a scaler of 10, distance 10 still gives 1 and distance 40 gives 0.25.
        return distance <= scaler ? 1.0f : scaler / distance;
    }
    float t = distance / scaler;
    // Zero distance over a zero scaler is not a number; it is treated as being at the source.
    if (std::isnan(t)) {
        t = 0.0f;
    }
    if (t <= 0.0f) {
        return curve.front().m_level;
    }
    if (t >= 1.0f) {
        return curve.back().m_level;
    }
    const float scaled = t * static_cast<float>(curve.size() - 1);
    // On the 21-point smooth curve, t = 0.52 scales to 10.4, so i is 10 and f is 0.4, giving 0.5 +
    // (0.42525 - 0.5) * 0.4 = 0.4701. The cap keeps i + 1 inside the table.
    const size_t i = std::min(static_cast<size_t>(std::floor(scaled)), curve.size() - 2);
    const float f = std::clamp(scaled - static_cast<float>(i), 0.0f, 1.0f);
    return curve[i].m_level + (curve[i + 1].m_level - curve[i].m_level) * f;
}

float CAudioSource::FrequencyRatio() const
{
    // Pitch 1 leaves the sound as recorded, and each step of 0.1 is an octave: 1.1 doubles the
    // frequency and 0.9 halves it.
    return std::exp2(10.0f * (m_pitch - 1.0f));
}

bool CAudioSource::IsAudibleAt(const Math::Vector4& position) const
{
    // Works on the position given and not the emitter's, so a caller can ask before moving the
    // object there. A gain equal to the threshold is inaudible, which matches the test in Update.
    return DistanceGain(DistanceToListener(ToAudio(position))) > kAudibleGain;
}

bool CAudioSource::IsPlaying() const
{
    const IAudioVoice* pVoice = CurrentVoice();
    // Looks at queued buffers, not at whether the voice runs, so a loop paused out of earshot
    // still counts as playing.
    return pVoice != nullptr && pVoice->BuffersQueued() > 0;
}

void CAudioSource::Start()
{
    if (IAudioVoice* pVoice = CurrentVoice()) {
        pVoice->Start();
    }
}

void CAudioSource::StopTails()
{
    if (IAudioVoice* pVoice = CurrentVoice()) {
        pVoice->StopTails();
    }
}

void CAudioSource::Halt()
{
    if (IAudioVoice* pVoice = CurrentVoice()) {
        pVoice->StopTails();
        // Stopping alone keeps the queue, which is how a loop is paused; emptying it leaves a
        // later Start nothing old to carry on with.
        pVoice->Flush();
    }
}

void CAudioSource::Stop()
{
    Halt();
    // Makes Update return at once until the next Play.
    m_playing = 0;
    m_fadeLevel = 0.0f;
}

void CAudioSource::Resume()
{
    // Stays on the current voice: the ring does not move on, and m_playing and the fade level are
    // left as they are.
    IAudioVoice* pVoice = CurrentVoice();
    if (pVoice == nullptr) {
        return;
    }
    if (m_buffer != nullptr && m_buffer->m_streamed == 0) {
        pVoice->Submit(m_submit);
    }
    pVoice->SetVolume(m_fadeLevel * m_volume);
    pVoice->Start();
}

void CAudioSource::Play()
{
    const IAudioVoice* pSounding = CurrentVoice();
    // Without overlap, a request made while the sound is still queued is dropped; it does not
    // restart the sound.
    if (m_overlap == 0 && pSounding != nullptr && pSounding->BuffersQueued() > 0) {
        return;
    }
    if (IAudioVoice* pVoice = VoiceAt(m_voiceIndex)) {
        // Pitch and matrix are set before the start, so the first samples are not heard with the
        // voice's previous settings.
        Update3D(*pVoice);
        pVoice->StopTails();
        // With overlap the ring can come back to a voice that is still sounding: with three
        // voices, a fourth play cuts off the first.
        pVoice->Flush();
        if (m_buffer->m_streamed == 0) {
            pVoice->Submit(m_submit);
        }
        pVoice->SetVolume(m_volume * m_fadeLevel);
        pVoice->Start();
    }
    m_fadeLevel = 1.0f;
    m_playing = 1;
    // Recorded before the index moves on, so m_playedVoice names the voice used above and
    // m_voiceIndex the next one.
    m_playedVoice = m_voiceIndex;
    m_voiceIndex = (m_voiceIndex + 1) % m_voiceCount;
}

void CAudioSource::Update()
{
    if (m_playing == 0) {
        return;
    }
    IAudioVoice* pVoice = CurrentVoice();
    if (m_gameOwner != nullptr) {
        m_emitter.m_position = ToAudio(m_gameOwner->m_transform.m_worldPosition);
    }
    // Only a fully 3-D source is cut by distance. Any lower blend adds a constant part to the
    // levels in Update3D, which distance does not reduce.
    if (m_spatialBlend == 1.0f) {
        if (DistanceGain(DistanceToListener(m_emitter.m_position)) <= kAudibleGain) {
            // Out of earshot: a loop only pauses and picks up again when the listener comes back.
            if (pVoice != nullptr) {
                pVoice->StopTails();
            }
            // A one-shot ends here for good: its queue is emptied, and coming back into range does
            // not revive it.
            if (m_looping == 0) {
                if (pVoice != nullptr) {
                    pVoice->Flush();
                }
                m_playing = 0;
                m_fadeLevel = 0.0f;
            }
            // Leaves before the fade code, so a paused loop's fade stands still until it is
            // audible again.
            return;
        }
        // Done on every audible frame, since no flag records that the loop was paused.
        if (m_looping != 0 && pVoice != nullptr) {
            pVoice->Start();
        }
    }

    const float delta = App::CFrameContext::Get().m_frameClock.m_delta;
    if (m_fadingIn != 0) {
        if (m_fadeLevel < 1.0f) {
            // The rate is in level per second: a rate of 2 takes half a second from silence to
            // full.
            m_fadeLevel += m_fadeRate * delta;
        }
        if (m_fadeLevel >= 1.0f) {
            m_fadeLevel = 1.0f;
            m_fadingIn = 0;
        }
    }
    if (m_fadingOut != 0) {
        if (m_fadeLevel <= 0.0f) {
            Halt();
            m_fadingOut = 0;
            m_playing = 0;
        } else {
            // Held at 0 for one frame, so the halt comes in the frame after the level reaches silence.
            m_fadeLevel = std::max(m_fadeLevel - m_fadeRate * delta, 0.0f);
        }
    }

    // Comes after the fades, so their state moves on even when there is no voice to hear it.
    if (pVoice == nullptr) {
        return;
    }
    const float volume = m_fadeLevel * m_volume;
    // Spares the voice a call on frames where the volume has not changed.
    if (pVoice->Volume() != volume) {
        pVoice->SetVolume(volume);
    }
    if (m_positional != 0 && pVoice->BuffersQueued() > 0) {
        Update3D(*pVoice);
    }
}

void CAudioSource::Update3D(IAudioVoice& voice)
{
    // The matrix is also empty before Init and after Release; only the pitch can be set then.
    if (m_positional == 0 || m_matrix.empty()) {
        voice.SetFrequencyRatio(FrequencyRatio());
        return;
    }
    if (m_gameOwner != nullptr) {
        const Transform& transform = m_gameOwner->m_transform;
        m_emitter.m_position = ToAudio(transform.m_worldPosition);
        m_emitter.m_front = ToAudio(transform.m_forward);
        m_emitter.m_top = ToAudio(transform.m_up);
        m_emitter.m_velocity = ToAudio(*m_gameOwner->GetVelocity());
        if (CAudioDevice* pDevice = Device()) {
            // Device() reads through m_listener, so a device that is not null means the listener
            // is not null either.
            pDevice->CalculateMatrix(m_listener->m_listener3D, m_emitter, m_destinationChannels, m_matrix.data());
        }
    }
    // The pan blend mixes the source's own distance gain into every level, softening hard panning; a source that is
    // not fully 3-D is lifted toward full level on every channel.
    const float gain = DistanceGain(DistanceToListener(m_emitter.m_position));
    for (float& level : m_matrix) {
        // Level 0.8, gain 0.4 and both blends at 0.5 give (0.4 + 0.2) * 0.5 + 0.5 = 0.8. With a
        // spatial blend of 0 every level is 1.
        level = std::clamp(((1.0f - m_panBlend) * level + m_panBlend * gain) * m_spatialBlend + (1.0f - m_spatialBlend),
                           0.0f, 1.0f);
    }
    voice.SetFrequencyRatio(FrequencyRatio());
    voice.SetOutputMatrix(m_sourceChannels, m_destinationChannels, m_matrix.data());
}

}  // namespace Audio
