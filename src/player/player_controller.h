#pragma once
// The local player's hands: once a game frame it reads the input actions into the pawn's movement and look, runs the
// movement step, shakes the camera near creatures, and aims a ray from the eye to strike, place, use and drop.
// The game layer places the camera at the pawn's eye afterwards and hands the controller the camera's transform.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/object.h"
#include "player/player_hud_link.h"
#include "player/player_shake.h"
#include "world/block_ref.h"
#include "world/world_block_selector.h"

struct Transform;
class CGameObject;

namespace Network {
class CVoskNetwork;
}

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {

class CPawnItems;
class CPawnVitals;
class CPlayerPawn;
class CPlayerSkills;

class CPlayerController : public IObject {
public:
    static constexpr float kReach = 6.0f;
    static constexpr float kMaxShake = 0.15f;
    static constexpr float kDropReach = 2.25f;

    ~CPlayerController() override = default;

    // The value of larger magnitude in each scheme (the secondary column on a tie), then the second scheme's unless
    // its magnitude is smaller.
    static float ReadAction(uint32_t action);
    static bool IsActionActive(uint32_t action);

    void Reset() override;
    void Update() override;

    // The local pawn and its parts.
    void SetPawn(const std::shared_ptr<CPlayerPawn>& pawn);
    // The game layer's placement: the camera at the pawn's eye plus the shake, turned as the pawn.
    void PlaceCamera(CGameObject& camera);
    void PlaceCamera(Transform& camera);

    float m_sensitivity[2] = {0.2f, 0.2f};  // yaw, pitch
    Math::Vector4 m_move = Math::kVecZero;
    uint8_t m_selectorFlag = 0;
    Multiverse::CWorldBlockSelector m_selector;
    CPlayerShake m_shake;
    // The head-up display, which lives above the player library: the game layer installs it; none in tests.
    IPlayerHUD* m_hud = nullptr;
    std::shared_ptr<CPlayerPawn> m_pawn;
    CPawnItems* m_interface = nullptr;
    CPawnVitals* m_vitals = nullptr;
    CPlayerSkills* m_skills = nullptr;
    Transform* m_cameraTransform = nullptr;
    Network::CVoskNetwork* m_network = nullptr;
    Physics::CPhysicalWorld* m_blockStore = nullptr;  // where the ray picks; none: nothing is aimed at
    // The shake's draws; tests fix them.
    std::function<uint64_t()> m_random;
    // The last frame's pick: whether a block was hit, and the hit (tests, the head-up display).
    bool m_picked = false;
    Physics::BlockRef m_pick;

private:
    void Aim();
};

}  // namespace Actors
