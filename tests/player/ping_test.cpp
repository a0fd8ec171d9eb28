/*
 * Drives the ping timer of server-side pawns against a real host with two raw peers, one that
 * replies and one that stays silent, then checks that the timer does not run for other pawns. Time
 * passes only through SetFrame, whose value the next Update adds to the pawn's elapsed time, so a
 * minute costs no waiting.
 */
#include <gtest/gtest.h>

#include "network/net_fixture.h"
#include "player/player_fixture.h"

namespace {

using namespace PlayerTest;
using namespace Actors;
using NetTest::CRawPeer;
using NetTest::TestHost;

class PlayerPing : public PlayerTestBase {};

TEST_F(PlayerPing, AnUnansweredPingDisconnectsThePlayerWhenTheNextOneIsDue)
{
    TestHost& host = Keep<TestHost>();
    ASSERT_NE(host.port, 0);
    CRawPeer answering(host.port);
    ASSERT_TRUE(answering.Join(u"answering"));
    CRawPeer silent(host.port);
    ASSERT_TRUE(silent.Join(u"silent"));
    auto answeringPawn = MakePawn(&host.server, 1, false, {0.0f, 20.0f, 0.0f, 1.0f});
    auto silentPawn = MakePawn(&host.server, 2, false, {0.0f, 20.0f, 0.0f, 1.0f});
    std::vector<uint8_t> body;

    // Sixty seconds are not yet due; a moment more is.
    for (auto* pawn : {answeringPawn.get(), silentPawn.get()}) {
        // The frame is set again for each pawn because the pass before left it at 0.5. 60 + 0.5
        // crosses the limit, and sending the ping starts the elapsed time over at 0.
        SetFrame(60.0f);
        pawn->Ping().Update();
        EXPECT_FALSE(pawn->Ping().Outstanding());
        SetFrame(0.5f);
        pawn->Ping().Update();
        EXPECT_TRUE(pawn->Ping().Outstanding());
        EXPECT_EQ(pawn->Ping().Elapsed(), 0.0f);
    }
    ASSERT_TRUE(answering.ReadUntil(Network::kMsgPing, body));
    ASSERT_TRUE(silent.ReadUntil(Network::kMsgPing, body));
    ASSERT_TRUE(answering.SendHeader(Network::kMsgPing, 0));
    ASSERT_TRUE(answering.ReadUntil(Network::kMsgPingTime, body));
    // The test hands the pawn its measurement directly; this clears the outstanding ping, which
    // alone separates the two pawns at the next Update.
    answeringPawn->Ping().RecordRoundTrip(0.004f);
    EXPECT_FALSE(answeringPawn->Ping().Outstanding());

    // The next ping is due: the answering player gets it, the silent one is dropped.
    SetFrame(60.5f);
    answeringPawn->Ping().Update();
    silentPawn->Ping().Update();
    EXPECT_TRUE(answering.ReadUntil(Network::kMsgPing, body));
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(NetTest::WaitFor([&] { return host.server.ClientCount() == 1; }));
    // The second ping is still unanswered here, so sending one must not wipe the last measured
    // time.
    EXPECT_FLOAT_EQ(answeringPawn->Ping().RoundTrip(), 0.004f);
}

TEST_F(PlayerPing, ClientsAndTheHostsOwnPawnNeverPing)
{
    auto& hostEndpoint = Keep<CRecordingHost>();
    auto& clientEndpoint = Keep<CRecordingClient>();
    auto own = MakePawn(&hostEndpoint, 0, true, {0.0f, 20.0f, 0.0f, 1.0f});
    auto remoteOnClient = MakePawn(&clientEndpoint, 3, false, {0.0f, 20.0f, 0.0f, 1.0f});
    // 90 seconds is well past due, yet the elapsed time stays 0: these pawns do not even count.
    SetFrame(90.0f);
    for (auto* pawn : {own.get(), remoteOnClient.get()}) {
        pawn->Ping().Update();
        EXPECT_FALSE(pawn->Ping().Outstanding());
        EXPECT_EQ(pawn->Ping().Elapsed(), 0.0f);
    }
}

}  // namespace
