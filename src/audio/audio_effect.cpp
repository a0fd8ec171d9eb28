/*
 * Default processing for effects: the base writes nothing, the pass-through copies input to
 * output.
 */
#include "audio/audio_effect.h"

#include <cstring>

namespace Audio {

void CAudioEffect::Process(float*, const float*, uint32_t) {}

void CAudioFXError::Process(float* pOutput, const float* pInput, uint32_t frameCount)
{
    if (pOutput != pInput) {
        // 480 stereo frames are 3840 bytes.
        std::memmove(pOutput, pInput, static_cast<size_t>(frameCount) * m_outputChannels * sizeof(float));
    }
}

}  // namespace Audio
