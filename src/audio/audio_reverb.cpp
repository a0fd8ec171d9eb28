/*
 * Turns reverb settings given as floats into the block the native effect takes, and obtains the
 * effect object from the device. A preset is filled first, with its two EQ gains worked out from a
 * decay ratio, and ConvertReverbParameters then limits it field by field. These functions keep no
 * state, so one preset can be converted again for another output layout. CAudioReverb::Init only
 * creates the effect and leaves the stored parameters alone.
 */
#include "audio/audio_reverb.h"

#include <algorithm>
#include <cmath>

namespace Audio {

namespace {

template <typename T>
T Truncated(float value, float low, float high)
{
    // The clamp has to come before the cast, since converting a float beyond the target type's
    // range is undefined. The fraction is dropped, so 7.9 becomes 7.
    return static_cast<T>(std::clamp(value, low, high));
}

}  // namespace

ReverbNativeParameters ConvertReverbParameters(const ReverbPreset& preset, bool sevenPointOne)
{
    ReverbNativeParameters native;
    native.m_wetDryMix = std::clamp(preset.m_wetDryMix, 0.0f, 100.0f);
    // This range runs to 300, more than a byte holds, hence the wider type.
    native.m_reflectionsDelay = Truncated<uint32_t>(preset.m_reflectionsDelay, 0.0f, 300.0f);
    native.m_reverbDelay = Truncated<uint8_t>(preset.m_reverbDelay, 0.0f, 85.0f);
    // A rear delay of 12 stays 12 for 7.1 output and becomes 5 for any other.
    native.m_rearDelay = Truncated<uint8_t>(preset.m_rearDelay, 0.0f, sevenPointOne ? 20.0f : 5.0f);
    native.m_sideDelay = Truncated<uint8_t>(preset.m_sideDelay, 0.0f, 5.0f);
    native.m_positionLeft = Truncated<uint8_t>(preset.m_positionLeft, 0.0f, 30.0f);
    native.m_positionRight = Truncated<uint8_t>(preset.m_positionRight, 0.0f, 30.0f);
    native.m_positionMatrixLeft = Truncated<uint8_t>(preset.m_positionMatrixLeft, 0.0f, 30.0f);
    native.m_positionMatrixRight = Truncated<uint8_t>(preset.m_positionMatrixRight, 0.0f, 30.0f);
    native.m_earlyDiffusion = Truncated<uint8_t>(preset.m_earlyDiffusion, 0.0f, 15.0f);
    native.m_lateDiffusion = Truncated<uint8_t>(preset.m_lateDiffusion, 0.0f, 15.0f);
    native.m_lowEqGain = Truncated<uint8_t>(preset.m_lowEqGain, 0.0f, 12.0f);
    native.m_lowEqCutoff = Truncated<uint8_t>(preset.m_lowEqCutoff, 0.0f, 9.0f);
    native.m_highEqGain = Truncated<uint8_t>(preset.m_highEqGain, 0.0f, 8.0f);
    native.m_highEqCutoff = Truncated<uint8_t>(preset.m_highEqCutoff, 0.0f, 14.0f);
    // A preset left at its default 0 is raised to 20 here, just as its room size becomes 1 below.
    native.m_roomFilterFreq = std::clamp(preset.m_roomFilterFreq, 20.0f, 20000.0f);
    native.m_roomFilterMain = std::clamp(preset.m_roomFilterMain, -100.0f, 0.0f);
    native.m_roomFilterHF = std::clamp(preset.m_roomFilterHF, -100.0f, 0.0f);
    native.m_reflectionsGain = std::clamp(preset.m_reflectionsGain, -100.0f, 20.0f);
    native.m_reverbGain = std::clamp(preset.m_reverbGain, -100.0f, 20.0f);
    // The decay time has a floor but no upper limit.
    native.m_decayTime = std::max(preset.m_decayTime, 0.1f);
    native.m_density = std::clamp(preset.m_density, 0.0f, 100.0f);
    native.m_roomSize = std::clamp(preset.m_roomSize, 1.0f, 100.0f);
    native.m_disableLateField = preset.m_disableLateField & 0xFF;
    return native;
}

void EqGainsForDecayHfRatio(float ratio, float& lowEqGain, float& highEqGain)
{
    // A short high-frequency decay is a cut of the high band, a long one a cut of the low band; 8 is no cut.
    const auto gain = [](float x) {
        // The floor keeps the gain from going below 0: an x of -3 gives 5, while -8 or anything
        // lower gives 0.
        x = std::max(x, -8.0f);
        return x < 0.0f ? x + 8.0f : 8.0f;
    };
    if (ratio < 1.0f) {
        lowEqGain = 8.0f;
        // A ratio of 0.1 has a logarithm of -1, so x is -4 and the high gain is 4.
        highEqGain = gain(4.0f * std::log10(ratio));
    } else {
        // A ratio of 10 gives a low gain of 4; a ratio of exactly 1 lands here and leaves both
        // bands at 8.
        lowEqGain = gain(-4.0f * std::log10(ratio));
        highEqGain = 8.0f;
    }
}

ReverbPreset UnderwaterReverbPreset()
{
    ReverbPreset preset;
    preset.m_wetDryMix = 100.0f;
    preset.m_reflectionsDelay = 7.0f;
    preset.m_reverbDelay = 11.0f;
    // 5 is the limit without 7.1, so this preset converts to the same block for either layout.
    preset.m_rearDelay = 5.0f;
    preset.m_sideDelay = 5.0f;
    preset.m_positionLeft = 6.0f;
    preset.m_positionRight = 6.0f;
    preset.m_positionMatrixLeft = 27.0f;
    preset.m_positionMatrixRight = 27.0f;
    preset.m_earlyDiffusion = 15.0f;
    preset.m_lateDiffusion = 15.0f;
    // Yields a low gain of 8 and a high gain of 4.
    EqGainsForDecayHfRatio(0.1f, preset.m_lowEqGain, preset.m_highEqGain);
    preset.m_lowEqCutoff = 4.0f;
    preset.m_highEqCutoff = 6.0f;
    preset.m_roomFilterFreq = 5000.0f;
    preset.m_roomFilterMain = -10.0f;
    preset.m_roomFilterHF = -40.0f;
    preset.m_reflectionsGain = -4.49f;
    preset.m_reverbGain = 17.0f;
    preset.m_decayTime = 1.49f;
    preset.m_density = 100.0f;
    preset.m_roomSize = 100.0f;
    preset.m_disableLateField = 0;
    return preset;
}

bool CAudioReverb::Init(CAudioDevice& device)
{
    // On failure the member is null as well, so the pointer can be tested later.
    m_effect = device.CreateReverb();
    return m_effect != nullptr;
}

}  // namespace Audio
