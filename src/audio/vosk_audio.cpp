/*
 * Prepares the interface, noise, pooled and ambient sounds and drives them from frame to frame.
 * Init makes the sources, gives the widget toolkit its play callback and adds the reverb to the
 * listener; without a listener the reverb step is skipped. UpdateMenu and UpdateWorld then carry
 * the per-frame work, while CategoryVolume turns the settings into the factor the sources use.
 * Release cuts the callback before it lets go of the sources.
 */
#include "audio/vosk_audio.h"

#include <algorithm>

#include "audio/audio_listener.h"
#include "audio/audio_source.h"
#include "audio/platform_factory.h"
#include "audio/sound_keys.h"
#include "game/game_info.h"
#include "resources/resource_pack.h"
#include "ui/ui_sound.h"

namespace Audio {

// A function-local static is constructed once even if several threads arrive together; the later
// ones wait for it.
CVoskAudio& CVoskAudio::Get()
{
    static CVoskAudio audio;
    return audio;
}

CVoskAudio::CVoskAudio() = default;

// The configuration, including the voice count, and the buffer are in place before the source's
// Init runs.
CAudioSource* CVoskAudio::MakeSource(uint64_t sound, bool looping, float volume, float pitch, uint32_t voices)
{
    CAudioSource& source = *CPlatformFactory::Get().CreateAudioSource(this, true);
    source.Configure({.m_looping = static_cast<uint8_t>(looping ? 1 : 0),
                      .m_volume = volume,
                      .m_pitch = pitch,
                      .m_panBlend = 1.0f,
                      .m_innerRadius = 1.0f,
                      .m_voiceCount = voices});
    source.m_buffer = Resources::CResourcePack::Get().FindAudioBuffer(sound);
    source.Init();
    return &source;
}

void CVoskAudio::Init()
{
    m_menuSelect = MakeSource(kSoundMenuSelect, false, 1.0f, 1.0f, 2);
    // Select and back use the same recording, so the slightly lower pitch is what tells them
    // apart.
    m_menuBack = MakeSource(kSoundMenuBack, false, 1.0f, kMenuBackPitch, 2);
    // Starts at volume 0; the loop is not heard until SetNoiseLevel raises it.
    m_noise = MakeSource(kSoundNoisePink, true, 0.0f, 1.0f, 1);
    m_blocksPool.Init();
    m_playerPool.Init();
    m_lostPool.Init();
    m_liquidPool.Init();
    m_ambience.Init();
    // The widgets play the interface sources through the toolkit, which sits below this area.
    UI::SetSoundPlayer([](CAudioSource* pSource) { pSource->Play(); });

    // Matches the reverb being added switched off; UpdateHearing compares against this flag.
    m_reverbOn = 0;
    if (m_listener != nullptr) {
        m_listener->AddReverb(false);
        m_listener->ApplyEffectChain();
        m_listener->SetReverbParameters(UnderwaterReverbPreset(), false);
        // The mastering voice keeps its own reference to the reverb.
        m_listener->ClearEffects();
    }
}

void CVoskAudio::Reset()
{
    if (m_noise != nullptr) {
        m_noise->Stop();
    }
    m_blocksPool.Reset();
    m_playerPool.Reset();
    m_lostPool.Reset();
    m_liquidPool.Reset();
    m_ambience.Reset();
}

void CVoskAudio::UpdateMenu()
{
    const float volume = CategoryVolume(CategoryInterface);
    for (CAudioSource* pSource : {m_menuSelect, m_menuBack}) {
        if (pSource != nullptr) {
            pSource->m_volume = volume;
        }
    }
}

void CVoskAudio::UpdateWorld()
{
    if (m_noise != nullptr) {
        m_noise->Update();
    }
    m_blocksPool.Update();
    m_playerPool.Update();
    m_lostPool.Update();
    m_liquidPool.Update();
    m_ambience.Update();
}

void CVoskAudio::ReleaseSource(CAudioSource*& pSource)
{
    if (pSource != nullptr) {
        pSource->Release();  // the source lives in the arena: released, never freed
        pSource = nullptr;
    }
}

void CVoskAudio::Release()
{
    // Cleared first, so no widget can play a source released below.
    UI::SetSoundPlayer({});
    m_blocksPool.Release();
    m_playerPool.Release();
    m_lostPool.Release();
    m_liquidPool.Release();
    m_ambience.Release();
    ReleaseSource(m_menuSelect);
    ReleaseSource(m_menuBack);
    ReleaseSource(m_noise);
}

// While active, level 1 gives (1 - 0.25) / 3 * 0.5 = 0.125 and a level of 0.25 or less gives 0;
// when inactive the factor is 0.5 whatever the level. The effects volume then scales it.
void CVoskAudio::SetNoiseLevel(float level, bool active)
{
    const float factor = (active ? std::max(0.0f, level - 0.25f) * (1.0f / 3.0f) : 1.0f) * 0.5f;
    const float volume = CategoryVolume(CategoryEffects) * factor;
    if (m_noise == nullptr) {
        return;
    }
    m_noise->m_volume = volume;
    const bool playing = m_noise->IsPlaying();
    // The loop is stopped at silence rather than left running at no volume, and started again once
    // the volume rises above the threshold. Otherwise only the volume changes.
    if (playing && volume <= kSilence) {
        m_noise->Stop();
    } else if (!playing && volume > kSilence) {
        m_noise->Play();
    }
}

float CVoskAudio::CategoryVolume(uint32_t category) const
{
    const App::AudioSettings& audio = App::CGameInfo::Get().m_settings.m_audio.m_pending;
    if (audio.m_mute != 0) {
        return 0.0f;
    }
    // With master 0.5 and category 0.5 the result is 0.25. The bound keeps an unknown category
    // from reading past the four entries.
    return category < 4 ? audio.m_master * audio.m_category[category] : audio.m_master;
}

// Acts only when the state changes, so calling it every frame does not switch the reverb again.
void CVoskAudio::UpdateHearing(bool afflicted)
{
    if (m_listener == nullptr) {
        return;
    }
    if (afflicted && m_reverbOn == 0) {
        m_listener->EnableReverb();
        m_reverbOn = 1;
    } else if (!afflicted && m_reverbOn != 0) {
        m_listener->DisableReverb();
        m_reverbOn = 0;
    }
}

}  // namespace Audio
