#pragma once
// The one audio engine object of the process. It owns every prepared sound the game triggers: the pools of
// one-shot droplets, the block ambience, the interface select and back sources, the looping pink-noise source and
// the pass-through effect; it points to the active listener and remembers whether the listener's reverb is on.
// Other areas never create sounds while playing: they call a pool's play operation with a position, or the setters
// below. Every volume is the master volume times one of four category volumes, 0 while muted.
//
// Threads: pool plays come from several threads, each pool under its own mutex; the ambience has its own lock;
// everything else here runs on the main thread.

#include <cstdint>

#include "audio/audio_block_ambience.h"
#include "audio/audio_droplet.h"
#include "audio/audio_effect.h"
#include "audio/audio_pools.h"
#include "core/object.h"

namespace Audio {

class CAudioListener;
class CAudioSource;

class CVoskAudio : public IObject {
public:
    static constexpr float kSilence = 0.00001f;
    static constexpr float kMenuBackPitch = 0.99f;

    // Built on first use (any thread); no voice exists before Init.
    static CVoskAudio& Get();

    CVoskAudio();
    ~CVoskAudio() override = default;
    CVoskAudio(const CVoskAudio&) = delete;
    CVoskAudio& operator=(const CVoskAudio&) = delete;

    // Needs the listener to exist and be set: the menu and noise sources, every droplet bound to its sound, then
    // the underwater reverb added to the listener's chain, switched off.
    void Init() override;
    // Stops the noise loop and every pooled and ambient sound (entering the game layer).
    void Reset() override;
    // UpdateMenu, once a frame in the late update.
    void Update() override { UpdateMenu(); }
    void UpdateMenu();
    // Once a game frame after the environment: noise, pools, liquid cooldowns, block ambience.
    void UpdateWorld();
    void Release() override;

    // The noise loop that grows with signal loss: silent below a level of 0.25 while active, half volume otherwise.
    void SetNoiseLevel(float level, bool active);
    // From the settings' pending audio block, so a volume is heard while its slider moves: 0 while muted; master x
    // category volume for categories 0-3; master alone for any other value.
    float CategoryVolume(uint32_t category) const;
    // Switches the listener's reverb on while the player's hearing is afflicted and off when it is not.
    void UpdateHearing(bool afflicted);

    uint8_t m_reverbOn = 0;
    CAudioPoolBlocks m_blocksPool;
    CAudioPoolPlayer m_playerPool;
    CAudioPoolLost m_lostPool;
    CAudioPoolLiquid m_liquidPool;
    CAudioBlockAmbience m_ambience;
    CAudioFXError m_fxError{this};
    CAudioSource* m_menuSelect = nullptr;
    CAudioSource* m_menuBack = nullptr;
    CAudioSource* m_noise = nullptr;
    CAudioListener* m_listener = nullptr;

private:
    // A source in the arena owned by this object: not positional, spatial and pan blend 1, on the buffer of the key.
    CAudioSource* MakeSource(uint64_t sound, bool looping, float volume, float pitch, uint32_t voices);
    void ReleaseSource(CAudioSource*& pSource);
};

}  // namespace Audio
