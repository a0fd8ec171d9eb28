/*
 * Turns input actions into the pawn's movement, then aims from its eye at blocks to use, strike or
 * place. Update passes the input on before it moves the pawn, so the aim uses the new position and
 * view. PlaceCamera puts the camera at the eye and remembers its transform, which Aim needs for
 * the drop point; until it has run once, aiming is skipped.
 */
#include "player/player_controller.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "blocks/item_list.h"
#include "core/debug_log.h"
#include "core/frame_context.h"
#include "core/game_object.h"
#include "core/random.h"
#include "physics/vector_ops.h"
#include "platform/input_controls.h"
#include "player/player_pawn.h"
#include "world/physical_world.h"

namespace Actors {

using Physics::operator+;
using Physics::operator*;

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr float kDropInset = 0.125f;

// Compares magnitudes but returns the signed value: -0.8 wins over 0.5. On a tie the secondary
// binding is taken.
float Larger(float primary, float secondary) { return std::fabs(primary) > std::fabs(secondary) ? primary : secondary; }

}  // namespace

void CPlayerShake::Update(float dt, const std::function<uint64_t()>& draw)
{
    m_elapsed += dt;
    // The offset holds still between draws. The surplus time is discarded below, so even a long
    // frame makes just one new offset.
    if (m_elapsed < kPeriod) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const uint64_t bits = draw ? draw() : Math::RandomU64();
        // The top 53 bits become a fraction from 0 to 1, which the next line spreads evenly around
        // zero: a draw of 2^63 gives 0.5 and so no offset.
        const auto u = static_cast<float>(static_cast<double>(bits >> 11) * 0x1.0p-53);
        m_offset[i] = (2.0f * u - 1.0f) * m_amplitude;
    }
    m_elapsed = 0.0f;
}

float CPlayerController::ReadAction(uint32_t action)
{
    CInputControls& controls = CInputControls::Get();
    // Both schemes are read below, so with fewer than two, or an action out of range, the action
    // reads as 0.
    if (action >= controls.m_actionsPerScheme || controls.m_schemeCount < 2) {
        return 0.0f;
    }
    const InputAction& first = controls.ActionAt(0, action);
    const InputAction& second = controls.ActionAt(1, action);
    const float a = Larger(first.m_primary.m_value, first.m_secondary.m_value);
    const float b = Larger(second.m_primary.m_value, second.m_secondary.m_value);
    return std::fabs(b) < std::fabs(a) ? a : b;
}

bool CPlayerController::IsActionActive(uint32_t action) { return CInputControls::Get().IsActionActive(action); }

void CPlayerController::SetPawn(const std::shared_ptr<CPlayerPawn>& pawn)
{
    m_pawn = pawn;
    // These are plain pointers into the pawn, kept valid by the shared pointer above; they must
    // change together with it, and passing null clears them all.
    m_interface = pawn != nullptr ? &pawn->Interface() : nullptr;
    m_vitals = pawn != nullptr ? &pawn->Vitals() : nullptr;
    m_skills = pawn != nullptr ? &pawn->Skills() : nullptr;
}

void CPlayerController::Reset()
{
    m_move = Math::kVecZero;
    m_selectorFlag = 0;
    m_shake.Reset();
    m_picked = false;
}

void CPlayerController::Update()
{
    if (m_pawn == nullptr || !m_pawn->IsRegistered()) {
        return;
    }
    Math::Vector4 move{ReadAction(CInputControls::kActionMoveSideways), ReadAction(CInputControls::kActionMoveVertical),
                       ReadAction(CInputControls::kActionMoveForward), 0.0f};
    const float lengthSquared = Physics::LengthSquared(move);
    // Only longer vectors are shortened, so diagonals are no faster: (1, 0, 1) becomes about
    // (0.707, 0, 0.707), while a half-pushed stick keeps its 0.5.
    if (lengthSquared > 1.0f) {
        move = move * (1.0f / std::sqrt(lengthSquared));
    }
    m_move = move;
    const float sprint = ReadAction(CInputControls::kActionSprint);
    const bool jump = IsActionActive(CInputControls::kActionJump);
    m_pawn->SetMoveInput(move, jump, sprint);
    // Converts degrees to radians; sensitivity index 1 belongs to the vertical look and 0 to the
    // horizontal. A reading of 10 at sensitivity 0.5 gives about 0.087.
    const float lookPitch = ReadAction(CInputControls::kActionLookY) * kDegrees * m_sensitivity[1];
    const float lookYaw = ReadAction(CInputControls::kActionLookX) * kDegrees * m_sensitivity[0];
    m_pawn->SetLookInput(lookPitch, lookYaw);
    m_pawn->UpdateMovement();
    if (lookPitch != 0.0f || lookYaw != 0.0f) {
        // Where the view points once the look was taken (or not: a pawn waiting for its ground keeps it), and where
        // the pawn stands, for scripts that aim.
        const Math::Vector4 euler = m_pawn->Euler();
        const Math::Vector4 at = m_pawn->Position();
        DebugLog(kLogInfo, kLogChannelGeneral, "Look, (%f, %f) at (%f, %f, %f)", static_cast<double>(euler.x),
                 static_cast<double>(euler.y), static_cast<double>(at.x), static_cast<double>(at.y),
                 static_cast<double>(at.z));
    }

    // The shake grows with the creatures' influence up to the cap; at influence 0 the next draw
    // sets the offset to zero.
    m_shake.m_amplitude = std::min(0.075f * m_pawn->Vitals().CreatureInfluence(), kMaxShake);
    m_shake.Update(App::CFrameContext::Get().m_frameClock.m_delta, m_random);
    if (m_hud != nullptr) {
        m_hud->Update();
    }

    if (m_cameraTransform != nullptr) {
        Aim();
    }
}

void CPlayerController::Aim()
{
    CPlayerPawn& pawn = *m_pawn;
    const Math::Vector4 eye = pawn.EyePosition();
    const Math::Vector4 forward = pawn.Forward();
    Physics::BlockRef hit;
    Math::Vector4 faceCentre;
    Math::Vector4 faceSize;
    // The ray starts at the pawn's eye, not at the camera, so the shake does not disturb the aim.
    // Without a block store nothing is picked.
    m_picked = m_blockStore != nullptr && m_blockStore->RayCast(eye, forward, kReach, hit, faceCentre, faceSize);
    m_pick = hit;
    float distance = kReach;
    if (!m_picked) {
        m_selectorFlag = 0;
        // The pawn's lock is held only around the laser calls; Use and PlaceSelectedBlock below
        // are called without it.
        std::unique_lock lock(pawn.Lock());
        pawn.Laser().StopStrike(true);
    } else {
        m_selectorFlag = 1;
        distance = hit.m_time;
        CItemBlock* pType = FindBlockType(hit.m_blockId);
        if (pType != nullptr) {
            BlockHit use;
            use.m_blockId = hit.m_blockId;
            use.m_data = hit.m_data;
            for (int i = 0; i < 3; ++i) {
                use.m_point[i] = hit.m_position[i];
            }
            pType->Use(pawn, use);
        }
        m_selector.m_transform.m_worldPosition = Math::Vector4{faceCentre.x, faceCentre.y, faceCentre.z, 1.0f};
        m_selector.m_transform.m_worldScale = Math::Vector4{faceSize.x, faceSize.y, faceSize.z, 1.0f};
        // Values 0 to 5 choose the face's rotation; anything larger falls back to entry 5, which
        // keeps the index inside the table.
        m_selector.SetWorldRotation(Math::kFaceAngles[hit.m_flags < 6 ? hit.m_flags : 5]);
        m_selector.UpdateWorldMatrix();
        if (pType != nullptr && IsActionActive(CInputControls::kActionStrike)) {
            std::unique_lock lock(pawn.Lock());
            // Holding strike while the aim moves onto an unbreakable block ends the strike under
            // way.
            if (pType->m_breakable != 0) {
                pawn.Laser().StartStrike(hit);
            } else {
                pawn.Laser().StopStrike(true);
            }
        }
        if (IsActionActive(CInputControls::kActionPlace)) {
            pawn.PlaceSelectedBlock(hit);
        }
    }
    const Transform& camera = *m_cameraTransform;
    // Stops 0.125 short of the block that was hit, so the item does not appear inside it: a hit at
    // 2.0 allows 1.875, unless kDropReach is smaller.
    const float reach = std::min(distance - kDropInset, kDropReach);
    pawn.Interface().SetDropPoint(camera.m_worldPosition + camera.m_forward * reach);
    if (IsActionActive(CInputControls::kActionDrop)) {
        pawn.Interface().DropSelected(static_cast<int32_t>(pawn.GetId()));
    }
}

void CPlayerController::PlaceCamera(CGameObject& camera) { PlaceCamera(camera.m_transform); }

void CPlayerController::PlaceCamera(Transform& camera)
{
    if (m_pawn == nullptr) {
        return;
    }
    const Math::Vector4 eye = m_pawn->EyePosition();
    // The shake moves only the camera; the pawn's own eye position stays as it is.
    camera.m_worldPosition =
        Math::Vector4{eye.x + m_shake.m_offset.x, eye.y + m_shake.m_offset.y, eye.z + m_shake.m_offset.z, 1.0f};
    camera.m_localPosition = camera.m_worldPosition;
    camera.SetWorldRotation(m_pawn->Euler());
    camera.UpdateWorldMatrix();
    // Kept as a plain pointer for later Aim calls, so the transform must outlive its use here.
    m_cameraTransform = &camera;
}

}  // namespace Actors
