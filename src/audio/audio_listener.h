#pragma once
// The ear of the game: follows the pose of the object it belongs to and keeps the mastering voice's effect chain
// (the built-in reverb and any of the game's own effects). Sources attach to the active listener when they are
// created.
//
// Every listener uses the process's one audio device, taken at Init and given back at Release. Without a device
// (none present, or it failed to open) the listener stays silent and so does every source on it. Main thread.

#include <memory>
#include <vector>

#include "audio/audio_device.h"
#include "audio/audio_reverb.h"
#include "core/object.h"

class CGameObject;

namespace Audio {

class CAudioEffect;

class CAudioListener : public CComponent {
public:
    explicit CAudioListener(IObject* pOwner);
    ~CAudioListener() override;

    // Takes the audio device and zeroes the 3-D record.
    void Init() override;
    // front = the owner's forward axis, top = its up axis, position and velocity from the owner.
    void Update() override;
    // Clears the effect list, then gives the device back.
    void Release() override;

    // Sets the effect list as the mastering voice's chain when it holds any effect.
    void ApplyEffectChain();
    // Gives back this listener's reference to every effect of the list and empties it; an applied chain keeps
    // working, the voice holding its own references.
    void ClearEffects();
    // Appends the built-in reverb with the given initial state; it sits at the index the list had.
    void AddReverb(bool initialState);
    void SetReverbParameters(const ReverbPreset& preset, bool sevenPointOne);
    void EnableReverb();
    void DisableReverb();
    // Appends a wrapper around the effect and returns its chain index (the effect keeps it too).
    uint32_t AddEffect(CAudioEffect& effect, bool initialState);
    void SetEffectParameters(CAudioEffect& effect);
    void EnableEffect(CAudioEffect& effect);
    void DisableEffect(CAudioEffect& effect);

    CAudioDevice* Device() const { return m_device.get(); }

    CGameObject* m_gameOwner = nullptr;
    AudioListener3D m_listener3D;
    CAudioReverb m_reverb;
    std::vector<AudioEffectDescriptor> m_effects;
    std::shared_ptr<CAudioDevice> m_device;
};

}  // namespace Audio
