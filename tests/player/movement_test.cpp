/*
 * Drives player pawns frame by frame through a small block world and checks how they fall, walk,
 * jump, climb, swim, turn, take corrections and hum. A test places the blocks it needs, gets a
 * resting pawn from Stand or builds one itself, sets the input and lets Step run the frames. Move
 * input stays in force until it is set again, so one call covers a whole walk. Results are read
 * from the pawn, or from the messages that a recording host or client kept. Sixty default frames
 * make a second, so a distance over 60 steps is a speed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/audio_buffer.h"
#include "audio/baked_sounds.h"
#include "audio/pawn_motion_sound.h"
#include "audio/recording_audio_device.h"
#include "audio/sound_keys.h"
#include "blocks/item_id.h"
#include "network/player_records.h"
#include "player/player_fixture.h"

namespace {

using namespace PlayerTest;
using namespace Actors;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kStanding = CBlockWorld::kFloorTop + 0.975f;  // the capsule's centre on the floor

class Movement : public PlayerTestBase {
protected:
    // Starts the pawn half a unit above its resting height and lets it drop, so the test begins
    // with real ground contact. At a gravity of 20 the drop takes about 0.22 s, or 14 of the 30
    // frames. In water it takes longer, and the caller must step on.
    std::shared_ptr<CPlayerPawn> Stand(float x, float z, Network::CVoskNetwork* pNetwork = nullptr)
    {
        auto pawn = MakePawn(pNetwork != nullptr ? pNetwork : &m_host, 0, true, {x, kStanding + 0.5f, z, 1.0f});
        Step(*pawn, 30);
        return pawn;
    }
    // Fills the box of cells with full water.
    void Pool(int x0, int x1, int y0, int y1, int z0, int z1)
    {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                for (int z = z0; z <= z1; ++z) {
                    m_blocks.Set(x, y, z, Water, 7);
                }
            }
        }
    }

    // The network of a pawn for which Stand is given no other. It also records what is sent while
    // the pawn settles, so a test that counts messages calls Clear first.
    CRecordingHost m_host;
};

// Vitals whose motor speeds a test can set, to take away an ability such as the jump.
class SlowMotor : public CPawnVitals {
public:
    MotorSpeeds Speeds() const override { return m_speeds; }
    MotorSpeeds m_speeds;
};

TEST_F(Movement, AFallLandsOnTheFloorAtTheCappedSpeed)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 120.0f, 4.5f, 1.0f});
    // Two seconds at a gravity of 20 would give 40, so the cap of 25, reached after 1.25 s, must
    // hold here while the pawn is still far above the floor.
    Step(*pawn, 120);
    EXPECT_FLOAT_EQ(pawn->FallVelocity().y, -25.0f);
    Step(*pawn, 300);
    EXPECT_NEAR(pawn->Position().y, kStanding, 0.01f);
    EXPECT_EQ(pawn->FallVelocity().y, 0.0f);
    EXPECT_GE(pawn->JumpCounter(), 1);
}

// A slow machine's frames: at the capped fall speed one step covers several blocks, more than the blocks around the
// start that a sweep looks at when it moves a short way.
TEST_F(Movement, AFallInLongFramesStillLandsOnTheFloor)
{
    for (const float dt : {0.25f, 0.5f, 1.0f}) {
        SetFrame(dt);
        auto pawn = MakePawn(&m_host, 0, true, {4.5f, 120.0f, 4.5f, 1.0f});
        // Twelve seconds of falling whatever the frame length: 48, 24 or 12 steps. At 25 units a
        // second one step covers up to 6.25, 12.5 or 25 blocks, so a sweep that skipped cells
        // would pass through the floor.
        Step(*pawn, static_cast<int>(12.0f / dt));
        EXPECT_NEAR(pawn->Position().y, kStanding, 0.01f) << dt;
    }
}

TEST_F(Movement, WalkingAndSprintingCoverTheirSpeedsInASecond)
{
    struct Case {
        float sprint;
        float distance;
    };
    // Sprint is a fraction that adds up to half the walking speed: 3.5 * (1 + 0.5 * 0.5) = 4.375
    // for a half sprint.
    for (const Case& c : {Case{0.0f, 3.5f}, Case{1.0f, 5.25f}, Case{0.5f, 4.375f}}) {
        auto pawn = Stand(4.5f, -12.5f);
        const Math::Vector4 start = pawn->Position();
        pawn->SetMoveInput({0.0f, 0.0f, 1.0f, 0.0f}, false, c.sprint);
        Step(*pawn, 60);
        const Math::Vector4 end = pawn->Position();
        EXPECT_NEAR(end.z - start.z, c.distance, 1e-3f) << c.sprint;
        EXPECT_NEAR(end.y, kStanding, 0.01f);
        EXPECT_NEAR(end.x, start.x, 1e-4f);
    }
}

TEST_F(Movement, AJumpRisesAboutOneAndAQuarterAndLands)
{
    auto pawn = Stand(4.5f, 4.5f);
    pawn->SetMoveInput(Math::kVecZero, true, 0.0f);
    Step(*pawn, 1);
    pawn->SetMoveInput(Math::kVecZero, false, 0.0f);
    float peak = 0.0f;
    // The flight lasts 2 * 7 / 20 = 0.7 s, about 42 frames, so 120 frames hold both the peak and
    // the landing.
    for (int i = 0; i < 120; ++i) {
        Step(*pawn, 1);
        peak = std::max(peak, pawn->Position().y);
    }
    // v^2 / 2g = 49 / 40, a little more with whole frames.
    EXPECT_NEAR(peak - kStanding, 1.225f, 0.08f);
    EXPECT_NEAR(pawn->Position().y, kStanding, 0.01f);
}

TEST_F(Movement, JumpingWithoutAJumpSpeedDoesNothing)
{
    auto pawn = std::make_shared<CPlayerPawn>();
    auto vitals = std::make_unique<SlowMotor>();
    // Set before SetParts, which takes the vitals over and leaves this pointer empty.
    vitals->m_speeds.m_jump = 0.0f;
    pawn->SetParts(nullptr, std::move(vitals));
    pawn->SetId(0);
    pawn->SetNetwork(&m_host);
    pawn->SetLocal(true);
    pawn->SetWorld(&m_world);
    pawn->SetTransform({4.5f, kStanding, 4.5f, 1.0f}, Math::kVecZero);
    pawn->Register();
    pawn->SetReady();
    m_pawns.push_back(pawn);
    Step(*pawn, 10);
    pawn->SetMoveInput(Math::kVecZero, true, 0.0f);
    Step(*pawn, 30);
    EXPECT_NEAR(pawn->Position().y, kStanding, 0.01f);
    // The refused jump must not be queued for sending either, or peers would be told of a jump
    // that did not happen.
    EXPECT_EQ(pawn->PendingActions(), 0u);
}

TEST_F(Movement, WalkingIntoAWallSlidesAlongIt)
{
    // Two blocks high, so the wall cannot be climbed; its near face is at z = 8.
    for (int x = -16; x < 16; ++x) {
        m_blocks.Set(x, 11, 8, Stone);
        m_blocks.Set(x, 12, 8, Stone);
    }
    auto pawn = Stand(0.5f, 6.5f);
    // Gives the diagonal input a length of one. Each axis then gets 3.5 * 0.707 = 2.47 units a
    // second, and the pawn meets the wall after about 27 of the 60 frames and slides for the rest.
    const float k = std::sqrt(0.5f);
    pawn->SetMoveInput({k, 0.0f, k, 0.0f}, false, 0.0f);
    Step(*pawn, 60);
    const Math::Vector4 end = pawn->Position();
    // The capsule's radius of 0.375 keeps its centre at z = 7.625 or less.
    EXPECT_LE(end.z, 8.0f - 0.375f + 0.01f);
    EXPECT_GT(end.z, 7.5f);
    // Along the wall the pawn keeps at least the share of its speed that points along it.
    EXPECT_GT(end.x - 0.5f, 3.5f * k * 0.9f);
    EXPECT_NEAR(end.y, kStanding, 0.01f);
}

TEST_F(Movement, AnUprightStepIsClimbedAndAFullBlockIsNot)
{
    struct Case {
        uint16_t id;
        uint8_t data;
        bool climbs;
    };
    const Case cases[] = {{StepsStone, 0x20, true}, {StepsWooden, 0x20, true}, {Stone, 0x20, false}};
    for (const Case& c : cases) {
        for (int x = -2; x <= 2; ++x) {
            m_blocks.Set(x, 11, -6, c.id, c.data);
        }
        auto pawn = Stand(0.5f, -8.5f);
        pawn->SetMoveInput({0.0f, 0.0f, 1.0f, 0.0f}, false, 0.0f);
        // The row's face is 2.5 units ahead and 90 frames of walking are worth 5.25, so the pawn
        // surely reaches it, and a low end height means that it was stopped.
        Step(*pawn, 90);
        const Math::Vector4 end = pawn->Position();
        if (c.climbs) {
            EXPECT_GT(end.y, kStanding + 0.4f) << c.id;
            EXPECT_GT(end.z, -6.0f) << c.id;
        } else {
            EXPECT_NEAR(end.y, kStanding, 0.01f) << c.id;
            EXPECT_LT(end.z, -6.0f - 0.3f) << c.id;
        }
        for (int x = -2; x <= 2; ++x) {
            m_blocks.Set(x, 11, -6, Air);
        }
    }
}

TEST_F(Movement, UnderWaterGravityFallSpeedJumpAndPaceAreTheWaterValues)
{
    Pool(-6, 6, 11, 16, -6, 6);
    auto pawn = Stand(0.5f, 0.5f);
    // Water gravity is 2, so the half unit from Stand takes at least 42 frames, more than the 30
    // already run.
    Step(*pawn, 120);
    ASSERT_FLOAT_EQ(pawn->Submersion(), 1.0f);
    // Standing still keeps the submersion between the sweeps that measure it.
    for (int i = 0; i < 20; ++i) {
        Step(*pawn, 1);
        EXPECT_FLOAT_EQ(pawn->Submersion(), 1.0f);
    }
    const Math::Vector4 start = pawn->Position();
    pawn->SetMoveInput({0.0f, 0.0f, 1.0f, 0.0f}, false, 0.0f);
    Step(*pawn, 60);
    EXPECT_NEAR(pawn->Position().z - start.z, 3.5f / 3.0f, 0.01f);
    // Holding jump swims up every step, at a quarter of the jump speed.
    pawn->SetMoveInput(Math::kVecZero, true, 0.0f);
    Step(*pawn, 1);
    // The stroke sets 7 * 0.25 = 1.75 and the same step then takes off one frame of water gravity,
    // 2 / 60.
    EXPECT_NEAR(pawn->FallVelocity().y, 7.0f * 0.25f - 2.0f * kFrame, 1e-3f);
    const float before = pawn->Position().y;
    Step(*pawn, 30);
    EXPECT_GT(pawn->Position().y, before + 0.5f);
    // Leaving the water's top: jumps are no longer offered every step.
    EXPECT_EQ(pawn->PendingActions(), 0u);
}

TEST_F(Movement, TheLookStopsAtStraightUpAndTheYawWraps)
{
    auto pawn = Stand(4.5f, 4.5f);
    // Look input is an angle added in one step, not scaled by the frame time. Pitch is clamped,
    // while a yaw of pi + 0.1 comes back as -pi + 0.1.
    pawn->SetLookInput(2.0f, kPi + 0.1f);
    Step(*pawn, 1);
    EXPECT_FLOAT_EQ(pawn->Euler().x, kPi / 2.0f);
    EXPECT_NEAR(pawn->Euler().y, -kPi + 0.1f, 1e-5f);
    pawn->SetLookInput(-4.0f, -0.2f);
    Step(*pawn, 1);
    EXPECT_FLOAT_EQ(pawn->Euler().x, -kPi / 2.0f);
    EXPECT_NEAR(pawn->Euler().y, kPi - 0.1f, 1e-5f);
}

TEST_F(Movement, AClientTakesOnlyCorrectionsLongerThanATenth)
{
    auto& client = Keep<CRecordingClient>();
    auto pawn = Stand(4.5f, 4.5f, &client);
    struct Case {
        float dx;
        bool taken;
    };
    for (const Case& c : {Case{0.099f, false}, Case{0.11f, true}, Case{-2.0f, true}}) {
        const Math::Vector4 before = pawn->Position();
        RigidTransformPacket transform;
        transform.m_playerId = 0;
        // The packet repeats the pawn's own position, so the offset alone can move it. The offset
        // is subtracted: -2 moves the pawn by +2, which also shows that the threshold looks at the
        // length and not the sign.
        transform.m_position = {before.x, before.y, before.z};
        transform.m_offset = {c.dx, 0.0f, 0.0f};
        std::vector<uint8_t> body(RigidTransformPacket::kSize);
        transform.Write(body.data());
        ASSERT_TRUE(pawn->ApplyPacket(kPacketTransform, body));
        Step(*pawn, 1);
        EXPECT_NEAR(pawn->Position().x, c.taken ? before.x - c.dx : before.x, 1e-4f) << c.dx;
    }
}

TEST_F(Movement, TheClientSendsItsMovementSumsEveryTenthOfASecond)
{
    auto& client = Keep<CRecordingClient>();
    auto pawn = Stand(4.5f, -12.5f, &client);
    client.Clear();
    const Math::Vector4 start = pawn->Position();
    pawn->SetMoveInput({0.0f, 0.0f, 1.0f, 0.0f}, false, 0.0f);
    // Four of these frames make one sending interval, so 40 steps give ten records of 4 * 0.025 *
    // 3.5 = 0.35 each.
    SetFrame(0.025f);
    Step(*pawn, 40);
    const auto sent = client.Of(Network::kMsgRigidMovement);
    ASSERT_EQ(sent.size(), 10u);
    float sum = 0.0f;
    for (const SentMessage& message : sent) {
        RigidTransformPacket record;
        ASSERT_TRUE(record.Read(message.body));
        sum += record.m_offset.z;
        EXPECT_NEAR(record.m_offset.z, 0.35f, 1e-4f);
    }
    // The offsets must add up to the whole walk: the host integrates them, and a lost or repeated
    // step would leave it holding the pawn elsewhere.
    EXPECT_NEAR(sum, pawn->Position().z - start.z, 1e-4f);
}

TEST_F(Movement, JumpsAreSentAtMostOnceAQuarterSecond)
{
    auto pawn = Stand(4.5f, 4.5f);
    m_host.Clear();
    // A single jump is sent within a quarter second.
    pawn->SetMoveInput(Math::kVecZero, true, 0.0f);
    Step(*pawn, 1);
    pawn->SetMoveInput(Math::kVecZero, false, 0.0f);
    Step(*pawn, 15);
    EXPECT_EQ(m_host.Count(Network::kMsgPlayerAction), 1u);
    // Jumping every tenth of a second for two seconds: at most one message per quarter.
    Step(*pawn, 120);
    m_host.Clear();
    for (int i = 0; i < 120; ++i) {
        // Pressed for one frame in six, 20 times in all; two seconds hold eight quarters, hence
        // the limit of 8.
        pawn->SetMoveInput(Math::kVecZero, i % 6 == 0, 0.0f);
        Step(*pawn, 1);
    }
    EXPECT_LE(m_host.Count(Network::kMsgPlayerAction), 8u);
    EXPECT_GE(m_host.Count(Network::kMsgPlayerAction), 1u);
}

// Every pawn hums as it moves: louder and higher while it runs than while it stands, lifted by a jump (a remote
// pawn's too), and gone when the pawn leaves.
TEST_F(Movement, APawnsHumSwellsWhileItRunsAndAJumpLiftsIt)
{
    // Comes before the pawn, whose loop must already play when Stand returns.
    TestAudio::CRecordingAudio audio;
    App::AudioSettings volumes;
    volumes.m_master = 1.0f;
    TestAudio::SetPendingVolumes(volumes);
    auto pawn = Stand(4.5f, -12.5f);
    Audio::CLoopingSound& hum = pawn->MotionSound().m_loop;
    ASSERT_TRUE(hum.Exists());
    EXPECT_EQ(hum.m_source->m_buffer->m_key, Audio::kSoundPlayerAmbience);
    EXPECT_TRUE(hum.IsPlaying());
    const float standing = hum.Volume();
    const float standingPitch = hum.Pitch();  // a little above 1 from the short fall onto the floor
    EXPECT_GT(standing, 0.0f);
    EXPECT_LT(standing, 0.025f);

    pawn->SetMoveInput({0.0f, 0.0f, 1.0f, 0.0f}, false, 1.0f);
    Step(*pawn, 60);
    EXPECT_GT(hum.Volume(), standing);
    EXPECT_GT(hum.Pitch(), standingPitch);

    auto remote = MakePawn(&m_host, 5, false, {8.5f, kStanding, 8.5f, 1.0f});
    Audio::CLoopingSound& remoteHum = remote->MotionSound().m_loop;
    {
        std::unique_lock lock(remote->Lock());
        // No step runs between the jump and the checks, so Jump itself must lift the loop at once.
        remote->Jump();
    }
    EXPECT_FLOAT_EQ(remoteHum.Volume(), 0.03125f);
    EXPECT_FLOAT_EQ(remoteHum.Pitch(), 1.009375f);
    remote->Deregister();
    EXPECT_FALSE(remoteHum.Exists());
    // Leaves while the recording device still exists: that is a local of this test and is gone
    // before the fixture is torn down.
    pawn->Deregister();
    // Puts the default volumes back, so that later tests do not inherit the full master volume.
    TestAudio::SetPendingVolumes({});
}

}  // namespace
