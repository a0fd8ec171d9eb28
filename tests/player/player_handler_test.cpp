/*
 * Feeds hand-built packets to CPacketPlayer as host and as client, and checks what it does to the
 * pawns in m_life and what it sends. On the host side OnServer passes the sender's number with the
 * message, and the replies are read back from the recording m_host. On the client side OnClient
 * passes in what a host would send, and the result is read from the pawns themselves. Both helpers
 * return whether the handler claimed the message, which is separate from whether it had any
 * effect.
 */
#include <gtest/gtest.h>

#include "blocks/item_id.h"
#include "network/packet_player.h"
#include "network/wire_bytes.h"
#include "player/life.h"
#include "player/player_fixture.h"

namespace {

using namespace PlayerTest;
using namespace Actors;
using Life::CLife;
using Life::PawnPtr;

class PlayerHandler : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        // Must follow the base SetUp, which fills in m_blockStore; assigned earlier, the life's
        // world would lack the block store.
        m_life.m_world = m_world;
    }
    void TearDown() override
    {
        // The life stops first, while the pawns' world is still set up and before the base clears
        // the loader's queue.
        m_life.Stop();
        PlayerTestBase::TearDown();
    }
    static std::vector<uint8_t> Bytes(const Network::IPacketObj& record)
    {
        // Write gets a pointer and no length, so the buffer must already have the record's full
        // size.
        std::vector<uint8_t> body(record.GetSize());
        record.Write(body.data());
        return body;
    }
    // The body is taken by value so that the packet can point into it for the whole call. An empty
    // body becomes a null pointer with size 0, the form used for requests that carry no data.
    static bool OnServer(Network::CPacketPlayer& handler, int32_t client, uint32_t type, std::vector<uint8_t> body)
    {
        Network::Packet packet{type, static_cast<uint32_t>(body.size()), body.empty() ? nullptr : body.data()};
        bool consumed = false;
        return handler.ReceiveOnServer(client, packet, consumed);
    }
    static bool OnClient(Network::CPacketPlayer& handler, uint32_t type, std::vector<uint8_t> body)
    {
        Network::Packet packet{type, static_cast<uint32_t>(body.size()), body.empty() ? nullptr : body.data()};
        bool consumed = false;
        return handler.ReceiveOnClient(packet, consumed);
    }
    // A joined player's pawn on the host, with vitals that count deaths.
    PawnPtr Join(uint32_t id)
    {
        PawnPtr pawn = m_life.MakeRemotePawn(id, u"joiner");
        pawn->SetNetwork(&m_host);
        // Replaces the vitals before the pawn is registered, so each death that reaches it is
        // counted.
        pawn->SetParts(nullptr, std::make_unique<CDyingVitals>());
        // Stands the pawn 0.975 above the floor's top at y = 11.
        pawn->SetTransform({4.5f, 11.975f, 4.5f, 1.0f}, Math::kVecZero);
        EXPECT_TRUE(m_life.RegisterPlayer(pawn));
        pawn->SetReady();
        return pawn;
    }
    // The cast is unchecked, so this is valid only for pawns made by Join, whose vitals are
    // CDyingVitals.
    static int Deaths(CPlayerPawn& pawn) { return static_cast<CDyingVitals&>(pawn.Vitals()).Deaths(); }

    // Both endpoints are declared ahead of m_life and so destroyed after it; pawns in the life
    // hold raw pointers to them.
    CRecordingHost m_host;
    CRecordingClient m_client;
    CLife m_life;
};

TEST_F(PlayerHandler, TheHostMovesTheSendersPawnAndSendsItsTransformToEveryone)
{
    Network::CPacketPlayer handler(&m_host, &m_life);
    PawnPtr pawn = Join(1);
    RigidTransformPacket movement;
    movement.m_playerId = 1;
    // Beyond the pitch limit on purpose: the transform sent out must carry 1.5550884, which is
    // 0.99 of a quarter turn, instead of 2.
    movement.m_pitch = 2.0f;
    // The offset agrees with the position below: the pawn starts at x = 4.5, and one block further
    // is 5.5.
    movement.m_offset = {1.0f, 0.0f, 0.0f};
    movement.m_position = {5.5f, 11.975f, 4.5f};
    EXPECT_TRUE(OnServer(handler, 1, Network::kMsgRigidMovement, Bytes(movement)));
    const auto sent = m_host.Of(Network::kMsgRigidTransform);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, Network::kSendAll);
    RigidTransformPacket transform;
    ASSERT_TRUE(transform.Read(sent[0].body));
    EXPECT_EQ(transform.m_playerId, 1);
    EXPECT_FLOAT_EQ(transform.m_position.x, 5.5f);
    EXPECT_FLOAT_EQ(transform.m_pitch, 1.5550884f);
    // A sender without a pawn (leaving) is claimed and nothing happens.
    EXPECT_TRUE(OnServer(handler, 9, Network::kMsgRigidMovement, Bytes(movement)));
    EXPECT_EQ(m_host.Count(Network::kMsgRigidTransform), 1u);
    // A block message is not this handler's business, so it is left unclaimed, unlike the message
    // from a sender without a pawn.
    EXPECT_FALSE(OnServer(handler, 1, Network::kMsgBlockBreak, {}));
}

TEST_F(PlayerHandler, TheHostAppliesAnActionAndRelaysItToTheOthers)
{
    Network::CPacketPlayer handler(&m_host, &m_life);
    PawnPtr pawn = Join(2);
    PlayerActionPacket action;
    action.m_playerId = 2;
    action.m_actions = 1;
    EXPECT_TRUE(OnServer(handler, 2, Network::kMsgPlayerAction, Bytes(action)));
    EXPECT_EQ(pawn->PendingActions(), 1u);
    const auto sent = m_host.Of(Network::kMsgPlayerAction);
    ASSERT_EQ(sent.size(), 1u);
    // The sender already knows its own action, so it is the target left out, and the others get
    // the body byte for byte.
    EXPECT_EQ(sent[0].mode, Network::kSendAllButTarget);
    EXPECT_EQ(sent[0].target, 2);
    EXPECT_EQ(sent[0].body, Bytes(action));
}

TEST_F(PlayerHandler, ARepeatedDeathRequestKillsOnceAndItsDropsAreNotCopies)
{
    Network::CPacketPlayer handler(&m_host, &m_life);
    PawnPtr pawn = Join(3);
    // Only this stack: a new player's own Terminal would be a second drop.
    pawn->Interface().Write([](PawnItemSlots& slots) {
        slots = PawnItemSlots{};
        slots.m_bar[0] = {10, Stone};
    });
    // The request has no body: the host tells whose death it is from the client number alone.
    EXPECT_TRUE(OnServer(handler, 3, Network::kMsgVitalsKill, {}));
    // The pawn is already dead here, so the request is claimed but causes neither a second death
    // nor a second packet.
    EXPECT_TRUE(OnServer(handler, 3, Network::kMsgVitalsKill, {}));
    EXPECT_EQ(Deaths(*pawn), 1);
    const auto kills = m_host.Of(Network::kMsgVitalsKill);
    ASSERT_EQ(kills.size(), 1u);
    PlayerVitalsKillPacket kill;
    ASSERT_TRUE(kill.Read(kills[0].body));
    // Drops are counted by stack: ten Stone in one slot make one record, not ten.
    EXPECT_EQ(kill.m_dropCount, 1u);
    pawn->Interface().Read([](const PawnItemSlots& slots) { EXPECT_EQ(slots.m_bar[0], ItemSlot{}); });
    // The dead player's items are in the world only: the slot can give nothing more.
    EXPECT_FALSE(pawn->Interface().ConsumeFromBarSlot(0, Stone, 1));
}

TEST_F(PlayerHandler, OnlyARespawnThatHappenedIsAnsweredAndOnlyOnce)
{
    Network::CPacketPlayer handler(&m_host, &m_life);
    PawnPtr pawn = Join(4);
    // Alive: the request changes nothing and nothing is sent.
    EXPECT_TRUE(OnServer(handler, 4, Network::kMsgReestablish, {}));
    EXPECT_EQ(m_host.Count(Network::kMsgReestablish), 0u);
    EXPECT_FLOAT_EQ(pawn->Position().y, 11.975f);
    // Dead, asking twice before the answer: one respawn, one answer, at the spawn.
    pawn->Vitals().Die(pawn->Position());
    // The first request revives the pawn, so the second meets a living one and is ignored just
    // like the request at the start of the test.
    EXPECT_TRUE(OnServer(handler, 4, Network::kMsgReestablish, {}));
    EXPECT_TRUE(OnServer(handler, 4, Network::kMsgReestablish, {}));
    const auto answers = m_host.Of(Network::kMsgReestablish);
    ASSERT_EQ(answers.size(), 1u);
    PlayerReestablishPacket answer;
    ASSERT_TRUE(answer.Read(answers[0].body));
    // The answer and the host's own pawn must agree on the spawn height, or the two sides would
    // place the player differently.
    EXPECT_FLOAT_EQ(answer.m_position.y, 258.0f);
    EXPECT_FLOAT_EQ(pawn->Position().y, 258.0f);
}

TEST_F(PlayerHandler, AClientMakesRemovesAndMovesRemotePawns)
{
    Network::CPacketPlayer handler(&m_client, &m_life);
    PlayerNewPacket intro;
    intro.m_playerId = 6;
    intro.m_position = {1.0f, 30.0f, 2.0f};
    const std::vector<uint8_t> name = Network::EncodeWireText(u"bob");
    intro.m_name = name;
    EXPECT_TRUE(OnClient(handler, Network::kMsgPlayerNew, Bytes(intro)));
    PawnPtr pawn = m_life.FindPlayer(6);
    ASSERT_NE(pawn, nullptr);
    EXPECT_TRUE(pawn->IsActive());
    EXPECT_EQ(pawn->GetName(), u"bob");
    // A second introduction of the id keeps the first pawn.
    EXPECT_TRUE(OnClient(handler, Network::kMsgPlayerNew, Bytes(intro)));
    // Compares pointers, so a replacement pawn with the same id and name would fail too.
    EXPECT_EQ(m_life.FindPlayer(6), pawn);

    RigidTransformPacket transform;
    transform.m_playerId = 6;
    transform.m_pitch = -2.0f;
    transform.m_position = {8.0f, 30.0f, 2.0f};
    EXPECT_TRUE(OnClient(handler, Network::kMsgRigidTransform, Bytes(transform)));
    // The limit holds on the negative side as well, and the record shows it before any Update has
    // run.
    EXPECT_FLOAT_EQ(pawn->TransformRecord().m_pitch, -1.5550884f);
    // One long frame of 0.1 s gives the pawn time to move from x = 1 towards 8. Only progress is
    // checked, since the exact place depends on how the movement is smoothed.
    SetFrame(0.1f);
    pawn->Update();
    EXPECT_GT(pawn->Position().x, 1.0f);

    // An id nobody has is claimed and ignored.
    transform.m_playerId = 77;
    EXPECT_TRUE(OnClient(handler, Network::kMsgRigidTransform, Bytes(transform)));
    // The message that a player left is nothing but the id in four bytes.
    std::vector<uint8_t> left(4);
    Network::PutU32(left.data(), 6);
    EXPECT_TRUE(OnClient(handler, Network::kMsgPlayerLeft, left));
    EXPECT_FALSE(m_life.HasPlayer(6));
    EXPECT_FALSE(OnClient(handler, Network::kMsgChunkData, {}));
}

TEST_F(PlayerHandler, AClientAppliesTheHostsDeathAndRespawn)
{
    Network::CPacketPlayer handler(&m_client, &m_life);
    // This pawn keeps the vitals it was made with, so the test asks IsAlive instead of counting
    // deaths.
    PawnPtr pawn = m_life.MakeRemotePawn(5, u"other");
    pawn->SetNetwork(&m_client);
    ASSERT_TRUE(m_life.RegisterPlayer(pawn));
    PlayerVitalsKillPacket kill;
    kill.m_playerId = 5;
    EXPECT_TRUE(OnClient(handler, Network::kMsgVitalsKill, Bytes(kill)));
    EXPECT_FALSE(pawn->IsAlive());
    PlayerReestablishPacket respawn;
    respawn.m_playerId = 5;
    respawn.m_position = {12.0f, 70.0f, -3.0f};
    // One message both revives and places the pawn: the position is checked with no Update in
    // between.
    EXPECT_TRUE(OnClient(handler, Network::kMsgReestablish, Bytes(respawn)));
    EXPECT_TRUE(pawn->IsAlive());
    EXPECT_FLOAT_EQ(pawn->Position().x, 12.0f);
    EXPECT_FLOAT_EQ(pawn->Position().y, 70.0f);
}

}  // namespace
