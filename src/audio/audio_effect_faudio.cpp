/*
 * Wraps a game effect in a FAPO that FAudio can run. WrapEffectFAudio fills in the registration,
 * lets FAPOBase set up its function table, then replaces the processing and destructor entries.
 * From then on Process forwards buffers to the effect, and Destroy frees the wrapper. The effect
 * is held by plain pointer and has to outlive the wrapper.
 */
#include "audio/audio_effect_faudio.h"

#include <FAPOBase.h>

#include <random>
#include <type_traits>

#include "audio/audio_effect.h"

namespace Audio {

namespace {

// FAudio sees the wrapper as its FAPO: the base comes first.
struct EffectWrapper {
    FAPOBase m_base;
    // FAPOBase keeps a pointer to this, so it lives inside the wrapper.
    FAPORegistrationProperties m_properties;
    CAudioEffect* m_effect;
    bool m_withParameters;
};
// The casts between wrapper and base rely on this layout.
static_assert(std::is_standard_layout_v<EffectWrapper>);

constexpr char kFriendlyName[] = "Audio Effect";

FAudioGUID FreshClassId()
{
    std::random_device random;
    FAudioGUID id{};
    id.Data1 = random();
    id.Data2 = static_cast<uint16_t>(random());
    id.Data3 = static_cast<uint16_t>(random());
    for (uint8_t& byte : id.Data4) {
        byte = static_cast<uint8_t>(random());
    }
    return id;
}

void FAPOCALL Process(void* pFapo, uint32_t, const FAPOProcessBufferParameters* pInput, uint32_t,
                      FAPOProcessBufferParameters* pOutput, int32_t)
{
    auto& wrapper = *static_cast<EffectWrapper*>(pFapo);
    CAudioEffect& effect = *wrapper.m_effect;
    if (wrapper.m_withParameters) {
        // The block is valid only until FAPOBase_EndProcess, hence the reset to null below.
        effect.m_processParameters = FAPOBase_BeginProcess(&wrapper.m_base);
    }
    // Silent input skips the effect, and the copied flag marks the output silent too.
    if (pInput->BufferFlags == FAPO_BUFFER_VALID) {
        effect.Process(static_cast<float*>(pOutput->pBuffer), static_cast<const float*>(pInput->pBuffer),
                       pInput->ValidFrameCount);
    }
    pOutput->ValidFrameCount = pInput->ValidFrameCount;
    pOutput->BufferFlags = pInput->BufferFlags;
    if (wrapper.m_withParameters) {
        FAPOBase_EndProcess(&wrapper.m_base);
        effect.m_processParameters = nullptr;
    }
}

void FAPOCALL Destroy(void* pFapo)
{
    delete static_cast<EffectWrapper*>(pFapo);
}

}  // namespace

FAPO* WrapEffectFAudio(CAudioEffect& effect)
{
    auto* pWrapper = new EffectWrapper{};
    pWrapper->m_effect = &effect;
    pWrapper->m_withParameters = effect.GetParameterSize() != 0;

    FAPORegistrationProperties& properties = pWrapper->m_properties;
    properties.clsid = FreshClassId();
    // Copies characters one by one into the wider array; the zeroed struct supplies the
    // terminator.
    for (size_t i = 0; i + 1 < sizeof(kFriendlyName); ++i) {
        properties.FriendlyName[i] = kFriendlyName[i];
    }
    properties.MajorVersion = 1;
    properties.MinorVersion = 0;
    properties.Flags = FAPO_FLAG_CHANNELS_MUST_MATCH | FAPO_FLAG_FRAMERATE_MUST_MATCH |
                       FAPO_FLAG_BITSPERSAMPLE_MUST_MATCH | FAPO_FLAG_BUFFERCOUNT_MUST_MATCH |
                       FAPO_FLAG_INPLACE_SUPPORTED;
    properties.MinInputBufferCount = 1;
    properties.MaxInputBufferCount = 1;
    properties.MinOutputBufferCount = 1;
    properties.MaxOutputBufferCount = 1;

    CreateFAPOBase(&pWrapper->m_base, &properties, pWrapper->m_withParameters ? effect.GetParameterBlocks() : nullptr,
                   effect.GetParameterSize(), effect.m_producer);
    // Has to follow CreateFAPOBase, which fills these entries with its defaults.
    pWrapper->m_base.base.Process = Process;
    pWrapper->m_base.Destructor = Destroy;
    return &pWrapper->m_base.base;
}

}  // namespace Audio
