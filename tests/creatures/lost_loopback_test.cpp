#include <gtest/gtest.h>

#include "creature_fixture.h"
#include "network/net_fixture.h"
#include "network/packet_lost.h"
#include "physics/vector_ops.h"

namespace {

using namespace CreatureTest;
using NetTest::WaitFor;

// The game's creature handler over the client's creature registry, counting the messages it takes.
class CCreatureHandler : public Network::CPacketLost {
public:
    CCreatureHandler(Network::CVoskNetwork* pNetwork, Life::CLost& lost) : CPacketLost(pNetwork, &lost) {}
    bool ReceiveOnClient(const Network::Packet& packet, bool& consumed) override
    {
        const bool taken = CPacketLost::ReceiveOnClient(packet, consumed);
        if (taken) {
            m_received.fetch_add(1);
        }
        return taken;
    }

    std::atomic<int> m_received{0};
};

class LostLoopback : public CreatureTestBase {};

TEST_F(LostLoopback, HostAndClientAgreeOnACreaturesMovesAndItsDeath)
{
    // The host's side: a real endpoint this time.
    NetTest::TestHost host;
    ASSERT_NE(host.port, 0);
    Life::CLife hostLife;
    hostLife.m_network = &host.server;
    hostLife.m_world = m_world;
    Life::CLost hostLost(hostLife);
    hostLost.m_random = &NextDraw;
    hostLost.m_meshedColumns = &m_meshedColumns;
    hostLost.Start();

    // The client's side, with its own copy of the columns.
    PlayerTest::CBlockWorld clientBlocks;
    Life::CLife clientLife;
    NetTest::TestClient client(host.port, u"walker");
    clientLife.m_network = &client.client;
    clientLife.m_world.m_blockStore = &clientBlocks.m_store;
    Life::CLost clientLost(clientLife);
    clientLost.Start();
    CCreatureHandler handler(&client.client, clientLost);
    client.client.GetPacketManager().SetTopicHandler(Network::CPacketManager::kTopicCreatures, &handler);
    // The client's thread stops before the handler and the registry it reaches go.
    struct StopFirst {
        Network::CVoskClient& client;
        ~StopFirst() { client.Stop(); }
    } stopFirst{client.client};
    ASSERT_TRUE(client.client.Start());
    ASSERT_TRUE(WaitFor([&] { return client.Joined(); }));
    client.client.QueueMessage(Network::kMsgPlayerReady, 0, nullptr);
    const auto playerId = static_cast<uint32_t>(client.client.GetPlayerId());
    Life::PawnPtr pawn = MakePawn(&host.server, playerId, true, {0.0f, 12.0f, 30.0f, 1.0f});
    hostLife.InsertPlayer(playerId, pawn);
    // The pawn leaves while the host it saves through is still there.
    struct LeaveFirst {
        Actors::CPlayerPawn& pawn;
        ~LeaveFirst() { pawn.Deregister(); }
    } leaveFirst{*pawn};

    // The host spawns; the client makes the same creature from the spawn message.
    SetDraws({0.75, 0.5, 0.25});
    Actors::LostSaveData record;
    record.m_position = {0.5f, 40.5f, 0.5f};
    Actors::CCorruptSource* pHosted = hostLost.CreateLost(record);
    ASSERT_NE(pHosted, nullptr);
    WaitForModel(*pHosted);
    ASSERT_TRUE(WaitFor([&] { return clientLost.Count() == 1; }));
    Actors::CCorruptSource* pFollower = nullptr;
    clientLost.VisitLost(pHosted->GetId(), [&](Actors::CLostActor& creature) {
        pFollower = dynamic_cast<Actors::CCorruptSource*>(&creature);
    });
    ASSERT_NE(pFollower, nullptr);
    WaitForModel(*pFollower);
    EXPECT_EQ(pFollower->Position(), pHosted->Position());

    // The host flies it for seven seconds (it rests five first) and sends its moves five times a second. Each
    // frame the client follows what has arrived; after the last message it has a fifth of a second to catch up.
    SetFrame(0.05f);
    int moves = 0;
    for (int frame = 1; frame <= 140; ++frame) {
        const int before = handler.m_received.load();
        hostLost.Update();
        if (frame % 4 == 0) {
            ++moves;
            ASSERT_TRUE(WaitFor([&] { return handler.m_received.load() > before; }));
        }
        clientLost.Update();
    }
    ASSERT_EQ(moves, 35);
    const Math::Vector4 hosted = pHosted->Position();
    EXPECT_GT(Physics::Length(Physics::operator-(hosted, Math::Vector4{0.5f, 40.5f, 0.5f, 1.0f})), 0.5f);
    for (int frame = 0; frame < 3; ++frame) {
        clientLost.Update();
    }
    const Math::Vector4 followed = pFollower->Position();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(followed[a], hosted[a], 1e-4f) << "axis " << a;
    }
    {
        std::shared_lock lock(pFollower->m_actorLock);
        EXPECT_EQ(pFollower->m_lastMove.m_moving, 1);
    }

    // The host's kill reaches the client, which dissolves the creature and lets it go.
    const int before = handler.m_received.load();
    pHosted->Kill(Actors::kLostLifetimeOver);
    ASSERT_TRUE(WaitFor([&] { return handler.m_received.load() > before; }));
    EXPECT_EQ(pFollower->GetKillCause(), Actors::kLostLifetimeOver);
    EXPECT_TRUE(pFollower->m_life.IsDying());
    SetFrame(0.25f);
    for (int frame = 0; frame < 14; ++frame) {
        clientLost.Update();
    }
    EXPECT_EQ(clientLost.Count(), 0u);

    hostLost.Reset();
}

}  // namespace
