#pragma once
// The built-in reverb of the mastering voice: its preset form, the conversion into the native block with every
// field clamped to the range the effect accepts, and the listener's record of where the reverb sits in the chain.
// Main thread.

#include <cstdint>

#include "audio/audio_device.h"

namespace Audio {

// The preset form: floats in the order of the native block (delays in milliseconds), then the late-field switch.
struct ReverbPreset {
    float m_wetDryMix = 0.0f;
    float m_reflectionsDelay = 0.0f;
    float m_reverbDelay = 0.0f;
    float m_rearDelay = 0.0f;
    float m_sideDelay = 0.0f;
    float m_positionLeft = 0.0f;
    float m_positionRight = 0.0f;
    float m_positionMatrixLeft = 0.0f;
    float m_positionMatrixRight = 0.0f;
    float m_earlyDiffusion = 0.0f;
    float m_lateDiffusion = 0.0f;
    float m_lowEqGain = 0.0f;
    float m_lowEqCutoff = 0.0f;
    float m_highEqGain = 0.0f;
    float m_highEqCutoff = 0.0f;
    float m_roomFilterFreq = 0.0f;
    float m_roomFilterMain = 0.0f;
    float m_roomFilterHF = 0.0f;
    float m_reflectionsGain = 0.0f;
    float m_reverbGain = 0.0f;
    float m_decayTime = 0.0f;
    float m_density = 0.0f;
    float m_roomSize = 0.0f;
    uint32_t m_disableLateField = 0;  // a bool in a 4-byte slot
};

// Clamps every field to its range and truncates the integer fields. The rear delay may reach 20 only for 7.1
// output.
ReverbNativeParameters ConvertReverbParameters(const ReverbPreset& preset, bool sevenPointOne);

// The low and high EQ gains that an I3DL2 decay-HF ratio stands for.
void EqGainsForDecayHfRatio(float ratio, float& lowEqGain, float& highEqGain);

// The underwater preset, the one the game uses while the player's hearing is afflicted.
ReverbPreset UnderwaterReverbPreset();

// Where the reverb sits in the listener's chain. The effect object's one reference belongs to the listener's
// effect list, which gives it back when it is cleared.
class CAudioReverb {
public:
    // Creates the reverb effect object; false when the platform refuses it.
    bool Init(CAudioDevice& device);

    uint32_t m_effectIndex = 0;  // position in the chain
    uint8_t m_initialState = 0;
    uint32_t m_outputChannels = 2;
    ReverbNativeParameters m_parameters;
    AudioEffectObject* m_effect = nullptr;  // not owned
};

}  // namespace Audio
