#pragma once
// The drifting dust around the camera: one looping particle emitter of 64 particles, drawn while a game runs, with
// a soft variant of its material while the committed soft-particles setting is on. Main thread only.

#include <cstdint>

#include "core/game_object.h"
#include "core/object.h"

namespace Graphics {
class CMaterial;
}

namespace Multiverse {

class CEnvDust : public IObject {
public:
    static constexpr uint32_t kParticleCount = 64;

    void Init() override;
    void Start() override;
    void Reset() override { Stop(); }
    void Stop() override;
    // The emitter's matrices follow its transform; the material follows the soft-particles setting.
    void Follow(bool softParticles);

    CGameObject m_emitter;  // where the particles are placed
    Graphics::CMaterial* m_plain = nullptr;
    Graphics::CMaterial* m_soft = nullptr;
    Graphics::CMaterial* m_current = nullptr;
    uint8_t m_active = 0;
    uint8_t m_registered = 0;
};

class CEnvParticles : public IObject {
public:
    void Init() override { m_dust.Init(); }
    void Reset() override { m_dust.Reset(); }
    void Start() override { m_dust.Start(); }
    void Stop() override { m_dust.Stop(); }
    void Release() override { m_dust.Release(); }

    CEnvDust m_dust;
};

}  // namespace Multiverse
