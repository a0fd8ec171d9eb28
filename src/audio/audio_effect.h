#pragma once
// An effect of the mastering voice's chain written in the game's own terms: the platform wraps it and calls Process
// on its audio thread with 32-bit float frames, input and output channel counts alike. The listener sets the chain
// index and the channel count when it adds the effect.

#include <cstdint>

#include "core/object.h"

namespace Audio {

class CAudioEffect : public CComponent {
public:
    using CComponent::CComponent;

    // Audio thread. pOutput and pInput may be the same buffer.
    virtual void Process(float* pOutput, const float* pInput, uint32_t frameCount);
    // The game's current parameter block, what SetEffectParameters hands to the voice.
    virtual const void* GetParameters() { return nullptr; }
    // Three blocks of GetParameterSize bytes in which the platform double-buffers parameters for the audio thread.
    virtual uint8_t* GetParameterBlocks() { return nullptr; }
    // 0: the effect takes no parameters.
    virtual uint32_t GetParameterSize() const { return 0; }

    uint32_t m_chainIndex = 0;
    uint32_t m_outputChannels = 0;
    uint32_t m_bytesPerSample = 4;
    uint8_t m_producer = 1;  // 1: the game produces the parameters, 0: the audio thread does
    // While Process runs in a wrapper with parameters: the block the audio thread may read.
    const uint8_t* m_processParameters = nullptr;
};

// The pass-through effect: output = input, frame for frame.
class CAudioFXError : public CAudioEffect {
public:
    using CAudioEffect::CAudioEffect;
    void Process(float* pOutput, const float* pInput, uint32_t frameCount) override;
};

}  // namespace Audio
