#pragma once
// The drifting dust around the camera: one looping particle emitter of 64 particles, registered with the particle
// system while a game runs, with a soft variant of its material while the committed soft-particles setting is on.
// Main thread only.

#include <cstdint>

#include "core/object.h"
#include "graphics/particle_system.h"

namespace Graphics {
class CMaterial;
}

namespace Multiverse {

class CEnvDust : public IObject {
public:
    static constexpr uint32_t kParticleCount = 64;

    // Both materials looked up; the emitter made at once, active and looping, with the plain material.
    void Init() override;
    // The emitter's views; both materials take the particle texture.
    void Load() override;
    // The clock from zero; registered with the particle system.
    void Start() override;
    void Reset() override { Stop(); }
    // Unregistered and inactive.
    void Stop() override;
    void Release() override { m_emitter.Release(); }
    // The emitter's matrices follow its transform; the material follows the soft-particles setting.
    void Follow(bool softParticles);

    Graphics::CParticleEmitter m_emitter;
    Graphics::CMaterial* m_plain = nullptr;
    Graphics::CMaterial* m_soft = nullptr;
};

class CEnvParticles : public IObject {
public:
    void Init() override { m_dust.Init(); }
    void Load() override { m_dust.Load(); }
    void Reset() override { m_dust.Reset(); }
    void Start() override { m_dust.Start(); }
    void Stop() override { m_dust.Stop(); }
    void Release() override { m_dust.Release(); }

    CEnvDust m_dust;
};

}  // namespace Multiverse
