/*
 * Pins the byte layout of a pawn's network records and what the pawn does on receiving them.
 * Records leave through WritePacket and arrive through ApplyPacket, where the packet kind selects
 * the format. The tests of incoming records fill a packet struct, turn it into bytes with Bytes
 * and then read the pawn's state back. On the host, movement comes from the offsets a client
 * sends, within limits, while the position it claims only produces a correction.
 */
#include <gtest/gtest.h>

#include "blocks/item_id.h"
#include "network/wire_bytes.h"
#include "player/player_fixture.h"

namespace {

using namespace PlayerTest;
using namespace Actors;
using Network::GetF32;
using Network::GetI32;
using Network::GetU16;
using Network::GetU32;

// The fixture is built anew for each test, so the map starts empty. The pawn's world sees it only
// once a test points m_sourceBlocks at it.
class PawnRecords : public PlayerTestBase {
protected:
    SourceBlockMap m_sources;
};

// Write receives a bare pointer without a length, so the buffer must already have the full
// GetSize() bytes.
std::vector<uint8_t> Bytes(const Network::IPacketObj& record)
{
    std::vector<uint8_t> body(record.GetSize());
    record.Write(body.data());
    return body;
}

TEST_F(PawnRecords, TheConnectRecordCarriesThePlayersStateAtItsOffsets)
{
    m_world.m_sourceBlocks = &m_sources;
    m_sources.Insert({1, -2, 3}, Terminal);
    auto& host = Keep<CRecordingHost>();
    auto pawn = MakePawn(&host, 3, false, {1.0f, 2.0f, 3.0f, 1.0f});
    pawn->SetTransform({1.0f, 2.0f, 3.0f, 1.0f}, {0.5f, 1.0f, 0.0f, 0.0f});
    pawn->Interface().Write([](PawnItemSlots& slots) {
        slots.m_grid[0] = {5, Dirt};
        slots.m_bar[2] = {64, Stone};
        slots.m_selected = 2;
        slots.m_credits = 77;
    });
    pawn->SetRespawnPoint({10.5f, 20.5f, 30.5f}, uint8_t{0x21});

    std::vector<uint8_t> body;
    pawn->WritePacket(kPacketConnect, body);
    // 343 fixed bytes, then 14 for each source block: three 4-byte cell coordinates and a 2-byte
    // block id. One block was inserted, so 357 in all.
    ASSERT_EQ(body.size(), 343u + 14u);
    EXPECT_EQ(body[0], 0);
    EXPECT_EQ(GetI32(&body[1]), 3);
    EXPECT_FLOAT_EQ(GetF32(&body[5]), 0.5f);
    EXPECT_FLOAT_EQ(GetF32(&body[9]), 1.0f);
    EXPECT_FLOAT_EQ(GetF32(&body[13]), 1.0f);
    EXPECT_FLOAT_EQ(GetF32(&body[21]), 3.0f);
    // A slot takes 5 bytes, the count and then a 4-byte item id. The 36 grid slots start at 25 and
    // end at 25 + 36 * 5 = 205, where the selected slot is stored.
    EXPECT_EQ(body[25], 5);
    EXPECT_EQ(GetI32(&body[26]), static_cast<int32_t>(Dirt));
    EXPECT_EQ(body[205], 2);
    // The bar starts at 206, so slot 2 lies at 206 + 2 * 5 = 216. Its 8 slots end at 246, where
    // the credits follow.
    EXPECT_EQ(body[206 + 10], 64);
    EXPECT_EQ(GetI32(&body[206 + 11]), static_cast<int32_t>(Stone));
    EXPECT_EQ(GetI32(&body[246]), 77);
    EXPECT_EQ(body[250], 1);  // alive
    EXPECT_FLOAT_EQ(GetF32(&body[252]), 1.0f);
    for (size_t at = 276; at < 324; ++at) {
        ASSERT_EQ(body[at], 0) << at;
    }
    EXPECT_EQ(body[324], 1);
    EXPECT_EQ(body[325], 1);
    EXPECT_FLOAT_EQ(GetF32(&body[326]), 10.5f);
    EXPECT_FLOAT_EQ(GetF32(&body[334]), 30.5f);
    EXPECT_EQ(body[338], 0x21);
    // The number of source blocks closes the fixed part; their entries start at 343.
    EXPECT_EQ(GetU32(&body[339]), 1u);
    EXPECT_EQ(GetI32(&body[343]), 1);
    EXPECT_EQ(GetI32(&body[347]), -2);
    EXPECT_EQ(GetU16(&body[355]), Terminal);

    // The joining client's own pawn takes it all.
    SourceBlockMap clientSources;
    // The client's world gets a source map of its own, so finding the block there later proves
    // that it came out of the record and not from the host's map.
    PawnWorld clientWorld;
    clientWorld.m_blockStore = &m_blocks.m_store;
    clientWorld.m_sourceBlocks = &clientSources;
    CPlayerPawn local;
    local.SetWorld(&clientWorld);
    ASSERT_TRUE(local.ApplyPacket(kPacketConnect, body));
    EXPECT_EQ(local.GetId(), 3u);
    EXPECT_FLOAT_EQ(local.Position().z, 3.0f);
    EXPECT_FLOAT_EQ(local.Euler().y, 1.0f);
    local.Interface().Read([](const PawnItemSlots& slots) {
        EXPECT_EQ(slots.m_grid[0], (ItemSlot{5, Dirt}));
        EXPECT_EQ(slots.m_bar[2], (ItemSlot{64, Stone}));
        EXPECT_EQ(slots.m_selected, 2);
        EXPECT_EQ(slots.m_credits, 77);
    });
    Math::Vector3 point;
    uint8_t orientation = 0;
    ASSERT_TRUE(local.GetRespawnPoint(point, &orientation));
    EXPECT_FLOAT_EQ(point.y, 20.5f);
    EXPECT_EQ(orientation, 0x21);
    EXPECT_TRUE(clientSources.Contains({1, -2, 3}));
    std::vector<uint8_t> again;
    local.WritePacket(kPacketConnect, again);
    // Only the length is compared: it matches when the same number of source blocks is written
    // again.
    EXPECT_EQ(again.size(), body.size());
}

TEST_F(PawnRecords, AFreshConnectRecordIs343BytesAndANamelessIntroduction27)
{
    CPlayerPawn pawn;
    std::vector<uint8_t> connect;
    pawn.WritePacket(kPacketConnect, connect);
    EXPECT_EQ(connect.size(), 343u);
    // A pawn without a respawn point still writes a facing byte, 0x20 and not 0.
    EXPECT_EQ(connect[338], 0x20);
    std::vector<uint8_t> intro;
    pawn.WritePacket(kPacketNewPlayer, intro);
    EXPECT_EQ(intro.size(), 27u);
    std::vector<uint8_t> none;
    // A kind that WritePacket does not write for a pawn leaves the vector empty.
    pawn.WritePacket(kPacketAction, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(PawnRecords, AnIntroductionGivesIdPlaceNameAndDeath)
{
    PlayerNewPacket record;
    record.m_playerId = 9;
    record.m_pitch = 0.25f;
    record.m_yaw = -1.0f;
    record.m_position = {4.0f, 50.0f, -6.0f};
    record.m_alive = 0;
    const std::vector<uint8_t> name = Network::EncodeWireText(u"bob");
    record.m_name = name;
    CPlayerPawn pawn;
    ASSERT_TRUE(pawn.ApplyPacket(kPacketNewPlayer, Bytes(record)));
    EXPECT_EQ(pawn.GetId(), 9u);
    EXPECT_EQ(pawn.GetName(), u"bob");
    EXPECT_FLOAT_EQ(pawn.Position().y, 50.0f);
    EXPECT_FLOAT_EQ(pawn.Euler().x, 0.25f);
    EXPECT_FALSE(pawn.IsAlive());
    // The position must reach the stored transform record as well as the pawn itself, since the
    // two are read through different methods.
    EXPECT_FLOAT_EQ(pawn.TransformRecord().m_position.z, -6.0f);
}

TEST_F(PawnRecords, ReceivedPitchesAreClamped)
{
    for (int32_t kind : {kPacketTransform, kPacketMovement}) {
        for (float pitch : {2.0f, -2.0f, 1.0f}) {
            CPlayerPawn pawn;
            RigidTransformPacket record;
            record.m_pitch = pitch;
            ASSERT_TRUE(pawn.ApplyPacket(kind, Bytes(record)));
            // The limit is about 89.1 degrees, just short of straight up or down: 2.0 becomes
            // 1.5550884, -2.0 becomes -1.5550884, and 1.0 passes unchanged.
            EXPECT_FLOAT_EQ(pawn.TransformRecord().m_pitch, std::clamp(pitch, -1.5550884f, 1.5550884f)) << kind;
        }
    }
}

TEST_F(PawnRecords, TheHostMovesAPawnByItsSumsInBoundedSteps)
{
    auto& host = Keep<CRecordingHost>();
    auto pawn = MakePawn(&host, 1, false, {0.0f, 20.0f, 0.0f, 1.0f});
    // Ten records summing to one unit along x move the pawn one unit, whatever positions the client reports.
    for (int i = 0; i < 10; ++i) {
        RigidTransformPacket record;
        record.m_offset = {0.1f, 0.0f, 0.0f};
        // The claimed x grows to 50 * 9 = 450 in the last record, and the claimed y of -3 differs
        // from the pawn's 20, so a host that adopted either would fail below.
        record.m_position = {50.0f * static_cast<float>(i), -3.0f, 7.0f};
        ASSERT_TRUE(pawn->ApplyPacket(kPacketMovement, Bytes(record)));
    }
    RigidTransformPacket held = pawn->TransformRecord();
    EXPECT_NEAR(held.m_position.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(held.m_position.y, 20.0f);
    // The correction is what the client claimed minus where the host holds it.
    EXPECT_NEAR(held.m_offset.x, 450.0f - 1.0f, 1e-3f);
    EXPECT_NEAR(held.m_offset.z, 7.0f, 1e-5f);
    EXPECT_NEAR(pawn->HostPosition().x, 1.0f, 1e-5f);

    // A sum far longer than a pawn can move is taken only as far as it could.
    RigidTransformPacket forged;
    // The offset is 500 long and is cut to 6 with its direction kept: 300 * 6 / 500 = 3.6 along x
    // and 400 * 6 / 500 = 4.8 along z. The x adds to the 1 unit already moved.
    forged.m_offset = {300.0f, 0.0f, 400.0f};
    ASSERT_TRUE(pawn->ApplyPacket(kPacketMovement, Bytes(forged)));
    held = pawn->TransformRecord();
    EXPECT_NEAR(held.m_position.x, 1.0f + 3.6f, 1e-4f);
    EXPECT_NEAR(held.m_position.z, 4.8f, 1e-4f);
}

// A hundred records of the longest step in one write: the host takes about two seconds of running from them (the
// test's own time adds a little), not 600 units, and tells the client where it holds the pawn.
TEST_F(PawnRecords, ABurstOfMovementRecordsMovesAPawnNoFurtherThanTheHostsClockAllows)
{
    auto& host = Keep<CRecordingHost>();
    auto pawn = MakePawn(&host, 1, false, {0.0f, 20.0f, 0.0f, 1.0f});
    RigidTransformPacket record;
    // Each offset is exactly as long as the limit for one record, so that limit alone would let
    // all 600 units through. What stops the pawn here is the allowance, which counts across
    // records.
    record.m_offset = {6.0f, 0.0f, 0.0f};
    record.m_position = {600.0f, 20.0f, 0.0f};
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(pawn->ApplyPacket(kPacketMovement, Bytes(record)));
    }
    const RigidTransformPacket held = pawn->TransformRecord();
    EXPECT_GE(held.m_position.x, 2.0f * CMovementAllowance::kLevelSpeed);
    // The extra unit leaves room for the allowance that builds up while the loop runs.
    EXPECT_LT(held.m_position.x, 2.0f * CMovementAllowance::kLevelSpeed + 1.0f);
    EXPECT_NEAR(held.m_offset.x, 600.0f - held.m_position.x, 1e-3f);
}

TEST_F(PawnRecords, AnActionStoresItsFlags)
{
    auto& host = Keep<CRecordingHost>();
    auto pawn = MakePawn(&host, 2, false, {0.0f, 20.0f, 0.0f, 1.0f});
    PlayerActionPacket action;
    action.m_playerId = 2;
    action.m_actions = 1;
    EXPECT_TRUE(pawn->ApplyPacket(kPacketAction, Bytes(action)));
    EXPECT_EQ(pawn->PendingActions(), 1u);
    // A refused record is reported by returning false: here an eleven-byte body of zeros, then a
    // complete action body sent under kind 3.
    EXPECT_FALSE(pawn->ApplyPacket(kPacketAction, std::vector<uint8_t>(11)));
    EXPECT_FALSE(pawn->ApplyPacket(3, Bytes(action)));
}

}  // namespace
