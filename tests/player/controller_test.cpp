/*
 * Drives CPlayerController with set action values and checks what reaches the pawn, its items, the
 * block world and the recording host. SetUp connects a local pawn to the controller but leaves it
 * unregistered; Enter registers it and places the camera, and tests that expect input to count
 * call it first. After that a test sets actions or blocks, calls Update and reads the result. The
 * pawn stands at z 4 and looks along +z, so blocks in the column x 4, y 12 are the ones it aims
 * at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "blocks/item_id.h"
#include "network/wire_bytes.h"
#include "platform/input_controls.h"
#include "player/player_controller.h"
#include "player/player_fixture.h"

namespace {

using namespace PlayerTest;
using namespace Actors;

constexpr float kPi = std::numbers::pi_v<float>;

// Stands in for the pawn's items: it keeps the latest drop point and the player id of each drop
// request, and drops nothing.
class DropRecorder : public CPawnItems {
public:
    void SetDropPoint(const Math::Vector4& point) override { m_dropPoint = point; }
    void DropSelected(int32_t playerId) override { m_drops.push_back(playerId); }
    Math::Vector4 m_dropPoint = Math::kVecZero;
    std::vector<int32_t> m_drops;
};

class PlayerControl : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        auto items = std::make_unique<DropRecorder>();
        // Ownership moves to the pawn below, so this plain pointer is kept for the tests and is
        // valid while the pawn holds its parts.
        m_items = items.get();
        m_pawn = std::make_shared<CPlayerPawn>();
        m_pawn->SetParts(std::move(items), nullptr);
        m_pawn->SetNetwork(&m_host);
        m_pawn->SetLocal(true);
        m_pawn->SetWorld(&m_world);
        m_pawn->SetTransform({4.5f, 11.975f, 4.0f, 1.0f}, Math::kVecZero);
        m_controller.SetPawn(m_pawn);
        m_controller.m_blockStore = &m_blocks.m_store;
        // A repeatable sequence in place of real randomness. m_draws starts at 1, so the first
        // draw isn't 0.
        m_controller.m_random = [this] { return m_draws++ * 0x9E3779B97F4A7C15ull; };
    }
    // Kept apart from SetUp so that a test can also run the controller with a pawn that isn't
    // registered yet.
    void Enter()
    {
        m_pawn->Register();
        m_pawn->SetReady();
        m_pawns.push_back(m_pawn);
        m_controller.PlaceCamera(m_camera);
    }

    CRecordingHost m_host;
    std::shared_ptr<CPlayerPawn> m_pawn;
    DropRecorder* m_items = nullptr;
    CPlayerController m_controller;
    CGameObject m_camera;
    uint64_t m_draws = 1;
};

TEST_F(PlayerControl, ReadingAnActionTakesTheLargerValueOfEachSchemeAndPrefersTheSecondScheme)
{
    struct Case {
        float first[2];
        float second[2];
        float value;
    };
    // Each pair is a scheme's primary and secondary value, compared by size without sign. In the
    // third row the schemes yield 0.9 and 0.3, so the first wins in spite of the preference for
    // the second, which decides ties.
    const Case cases[] = {
        {{0.5f, -0.5f}, {0.0f, 0.0f}, -0.5f},  // a tie in a scheme goes to its secondary column
        {{0.7f, 0.0f}, {0.0f, -0.7f}, -0.7f},  // equal and opposite: the second scheme
        {{0.9f, 0.2f}, {0.3f, 0.0f}, 0.9f},
        {{0.0f, 0.0f}, {0.0f, 0.25f}, 0.25f},
    };
    for (const Case& c : cases) {
        SetAction(CInputControls::kActionMoveForward, c.first[0], 0, false);
        SetAction(CInputControls::kActionMoveForward, c.first[1], 0, true);
        SetAction(CInputControls::kActionMoveForward, c.second[0], 1, false);
        SetAction(CInputControls::kActionMoveForward, c.second[1], 1, true);
        EXPECT_FLOAT_EQ(CPlayerController::ReadAction(CInputControls::kActionMoveForward), c.value);
    }
}

TEST_F(PlayerControl, NothingIsReadBeforeTheLocalPawnIsRegistered)
{
    SetAction(CInputControls::kActionMoveForward, 1.0f);
    m_controller.Update();
    EXPECT_EQ(m_controller.m_move, Math::kVecZero);
    EXPECT_FALSE(m_controller.m_picked);
}

TEST_F(PlayerControl, MoveInputLongerThanOneIsNormalised)
{
    Enter();
    struct Case {
        float x;
        float z;
        float length;
    };
    // (1, 1) has length 1.414 and is scaled down to 1, so diagonal movement isn't faster. (0.5,
    // 0.5) has length 0.707 and stays as it is, which keeps partial stick input.
    for (const Case& c : {Case{1.0f, 1.0f, 1.0f}, Case{0.5f, 0.5f, std::sqrt(0.5f)}}) {
        SetAction(CInputControls::kActionMoveSideways, c.x);
        SetAction(CInputControls::kActionMoveForward, c.z);
        m_controller.Update();
        const Math::Vector4& m = m_controller.m_move;
        EXPECT_NEAR(std::sqrt(m.x * m.x + m.z * m.z), c.length, 1e-6f);
        EXPECT_FLOAT_EQ(m.x, m.z);
    }
}

TEST_F(PlayerControl, LookInputTurnsThePawnByDegreesTimesTheSensitivity)
{
    Enter();
    SetAction(CInputControls::kActionLookX, 10.0f);
    SetAction(CInputControls::kActionLookY, -5.0f);
    m_controller.Update();
    // Horizontal look turns about the y axis and vertical look about x: 10 degrees are 0.1745
    // radians, times 0.2 gives 0.0349.
    EXPECT_NEAR(m_pawn->Euler().y, 10.0f * kPi / 180.0f * 0.2f, 1e-6f);
    EXPECT_NEAR(m_pawn->Euler().x, -5.0f * kPi / 180.0f * 0.2f, 1e-6f);
}

TEST_F(PlayerControl, CreaturesShakeTheCameraUpToAFixedAmplitude)
{
    Enter();
    std::array<uint8_t, kVitalsRecordSize> record = CPawnVitals::DefaultRecord();
    Network::PutF32(record.data() + 6, 3.0f);
    m_pawn->Vitals().ApplyRecord(record);
    m_controller.Update();
    // The value 1 below gives 0.075, so 3 would give 0.225 at that rate; the result is held at
    // 0.15.
    EXPECT_FLOAT_EQ(m_controller.m_shake.m_amplitude, 0.15f);
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(std::fabs(m_controller.m_shake.m_offset[i]), 0.15f);
        moved = moved || m_controller.m_shake.m_offset[i] != 0.0f;
    }
    EXPECT_TRUE(moved);
    record = CPawnVitals::DefaultRecord();
    Network::PutF32(record.data() + 6, 1.0f);
    m_pawn->Vitals().ApplyRecord(record);
    m_controller.Update();
    EXPECT_FLOAT_EQ(m_controller.m_shake.m_amplitude, 0.075f);
}

TEST_F(PlayerControl, TheDropPointLiesBeforeTheAimedBlockOrTwoAndAQuarterAhead)
{
    Enter();
    m_controller.Update();
    EXPECT_FALSE(m_controller.m_picked);
    const Math::Vector4 eye = m_pawn->EyePosition();
    EXPECT_NEAR(m_items->m_dropPoint.z, eye.z + 2.25f, 1e-5f);
    // A block one unit ahead of the eye.
    m_blocks.Set(4, 12, 5, Stone);
    m_controller.Update();
    ASSERT_TRUE(m_controller.m_picked);
    EXPECT_EQ(m_controller.m_selectorFlag, 1);
    // The block's near face is 1 unit from the eye and the drop point stops 0.125 short of it, so
    // the item doesn't start inside the block.
    EXPECT_NEAR(m_items->m_dropPoint.z, eye.z + 0.875f, 1e-5f);
    SetAction(CInputControls::kActionDrop, 1.0f);
    m_controller.Update();
    EXPECT_EQ(m_items->m_drops, (std::vector<int32_t>{0}));
}

TEST_F(PlayerControl, TheStrikeActionAimsTheLaserOnlyAtBreakableBlocks)
{
    Enter();
    SetAction(CInputControls::kActionStrike, 1.0f);
    m_blocks.Set(4, 12, 5, Dirt);
    m_controller.Update();
    {
        // The laser is read under the pawn's lock, and the braces release it before the next
        // Update.
        std::unique_lock lock(m_pawn->Lock());
        ASSERT_TRUE(m_pawn->Laser().IsStriking());
        EXPECT_EQ(m_pawn->Laser().Target().m_blockId, Dirt);
        // The target is the centre of the cell: 5 + 0.5.
        EXPECT_FLOAT_EQ(m_pawn->Laser().Target().m_position[2], 5.5f);
    }
    m_blocks.Set(4, 12, 5, Bedrock);
    m_controller.Update();
    {
        std::unique_lock lock(m_pawn->Lock());
        EXPECT_FALSE(m_pawn->Laser().IsStriking());
    }
    // Aiming at nothing stops the strike.
    m_blocks.Set(4, 12, 5, Dirt);
    // Starts a new strike, so that removing the block has something to stop.
    m_controller.Update();
    m_blocks.Set(4, 12, 5, Air);
    m_controller.Update();
    std::unique_lock lock(m_pawn->Lock());
    EXPECT_FALSE(m_pawn->Laser().IsStriking());
    // One abort came from turning to Bedrock and one from aiming at nothing.
    EXPECT_EQ(m_host.Count(Network::kMsgBlockStrikeAbort), 2u);
}

TEST_F(PlayerControl, ThePlaceActionPlacesTheSelectedBlockAgainstTheAimedFace)
{
    Enter();
    m_blocks.Set(4, 12, 6, Stone);
    // Slots are written as count, then item id: three Sand in the first bar slot.
    m_items->Write([](PawnItemSlots& slots) { slots.m_bar[0] = {3, Sand}; });
    SetAction(CInputControls::kActionPlace, 1.0f);
    m_controller.Update();
    m_blocks.RunUpdates();
    // The aimed face of the Stone at z 6 looks back at the player, so the new block goes into the
    // cell before it, z 5.
    EXPECT_EQ(m_blocks.At(4, 12, 5), Sand);
    EXPECT_EQ(m_host.Count(Network::kMsgBlockPlace), 1u);
}

}  // namespace
