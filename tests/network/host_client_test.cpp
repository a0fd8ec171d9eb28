#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "network/net_fixture.h"
#include "network/wire_bytes.h"
#include "util/page_memory.h"

using namespace Network;
using namespace NetTest;

namespace {

uint64_t RefusalKey(CRawPeer& peer)
{
    std::vector<uint8_t> body;
    if (!peer.ReadUntil(kMsgError, body) || body.size() != 12) {
        return 0;
    }
    return GetU64(body.data() + 4);
}

}  // namespace

TEST(HostAndClients, TwoClientsJoinGetIdsAndAreIntroducedWhenReady)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    EXPECT_EQ(host.server.HostPlayerId(), 0u);
    TestClient first(host.port, u"alice");
    TestClient second(host.port, u"bob");
    ASSERT_TRUE(first.client.Start());
    ASSERT_TRUE(WaitFor([&] { return first.Joined(); }));
    ASSERT_TRUE(second.client.Start());
    ASSERT_TRUE(WaitFor([&] { return second.Joined(); }));
    EXPECT_EQ(first.client.GetPlayerId(), 1);
    EXPECT_EQ(second.client.GetPlayerId(), 2);
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 2 && host.server.GetPlayerCount() == 3; }));
    EXPECT_EQ(first.client.GetServerInfo().m_version, 0x0000000400000261ull);
    EXPECT_TRUE(first.client.CheckConnection());

    // Ready: the newcomer hears of the host, and gets the world clock; the other player, still loading, is neither
    // introduced to it nor told of it yet.
    first.client.QueueMessage(kMsgPlayerReady, 0, nullptr);
    ASSERT_TRUE(WaitFor([&] { return first.link.m_clockWrites.load() == 1; }));
    EXPECT_EQ(first.recorder.Count(kMsgPlayerNew), 1);
    {
        std::scoped_lock lock(host.link.m_lock);
        host.link.m_clock.m_hour = 13;
        host.link.m_clock.m_minuteFraction = 0.25f;
    }
    // The second is ready: it hears of the host and the first, the first hears of it. A repeated ready message
    // introduces nobody again.
    second.client.QueueMessage(kMsgPlayerReady, 0, nullptr);
    second.client.QueueMessage(kMsgPlayerReady, 0, nullptr);
    ASSERT_TRUE(WaitFor([&] { return second.recorder.Count(kMsgPlayerNew) == 2; }));
    ASSERT_TRUE(WaitFor([&] { return first.recorder.Count(kMsgPlayerNew) == 2; }));
    ASSERT_TRUE(WaitFor([&] { return second.link.m_clockWrites.load() == 1; }));
    EXPECT_EQ(second.link.m_clock.m_hour, 13);
    EXPECT_FLOAT_EQ(second.link.m_clock.m_minuteFraction, 0.25f);
    Actors::PlayerNewPacket intro;
    const auto introBody = first.recorder.LastBody(kMsgPlayerNew);
    ASSERT_TRUE(intro.Read(introBody));
    EXPECT_EQ(intro.m_playerId, 2);
    EXPECT_EQ(intro.Name(), u"bob");

    // Send modes: all but the target, only a target that has no client (nobody), all but an absent target.
    Actors::PlayerActionPacket action;
    host.server.Send(kMsgPlayerAction, &action, kSendAllButTarget, 1);
    host.server.Send(kMsgPlayerAction, &action, kSendTarget, 99);
    host.server.Send(kMsgPlayerAction, &action, kSendAllButTarget, 99);
    host.server.Send(kMsgPlayerAction, &action, 7, 2);  // an unknown mode goes to everyone
    ASSERT_TRUE(WaitFor([&] { return second.recorder.Count(kMsgPlayerAction) == 3; }));
    ASSERT_TRUE(WaitFor([&] { return first.recorder.Count(kMsgPlayerAction) == 2; }));

    // The world clock to everyone; whatever was queued before it has arrived, so no introduction came twice.
    host.server.GetPacketManager().SendWorldClock(-1);
    ASSERT_TRUE(WaitFor([&] { return first.link.m_clockWrites.load() == 2 && second.link.m_clockWrites.load() == 2; }));
    EXPECT_EQ(first.recorder.Count(kMsgPlayerNew), 2);
    EXPECT_EQ(second.recorder.Count(kMsgPlayerNew), 2);

    // A ping round trip: the host pings player 1, the answer becomes message 8 to both clients.
    ASSERT_TRUE(host.server.GetPacketManager().m_ping.PushToClient(1, kMsgPing));
    auto roundTrips = [](CFakeLink& link) {
        std::scoped_lock lock(link.m_lock);
        return link.m_roundTrips;
    };
    ASSERT_TRUE(WaitFor([&] { return roundTrips(first.link).size() == 1 && roundTrips(second.link).size() == 1; }));
    EXPECT_EQ(roundTrips(second.link)[0].first, 1u);
    EXPECT_GE(roundTrips(second.link)[0].second, 0.0f);
    EXPECT_EQ(roundTrips(host.link)[0].first, 1u);
    // Once answered, the next ping goes out.
    EXPECT_TRUE(host.server.GetPacketManager().m_ping.PushToClient(2, kMsgPing));

    // Leaving: the host drops the player and tells the other one.
    first.client.Stop();
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return second.recorder.Count(kMsgPlayerLeft) == 1; }));
    EXPECT_EQ(GetU32(second.recorder.LastBody(kMsgPlayerLeft).data()), 1u);
    EXPECT_FALSE(host.link.IsPlayerActive(1));

    // A name that comes back keeps its id.
    TestClient again(host.port, u"alice");
    ASSERT_TRUE(again.client.Start());
    ASSERT_TRUE(WaitFor([&] { return again.Joined(); }));
    EXPECT_EQ(again.client.GetPlayerId(), 1);
}

// Players who all become ready at once hear of the host and of each other player exactly once.
TEST(HostAndClients, ABurstOfReadyPlayersIntroducesEachPairOnce)
{
    constexpr int kPlayers = 8;
    TestHost host(kPlayers + 1);
    ASSERT_NE(host.port, 0);
    std::vector<std::unique_ptr<CRawPeer>> peers;
    for (int i = 0; i < kPlayers; ++i) {
        peers.push_back(std::make_unique<CRawPeer>(host.port));
        ASSERT_TRUE(peers.back()->Join(u"player" + std::u16string(1, static_cast<char16_t>(u'a' + i))));
    }
    for (auto& peer : peers) {
        peer->SendHeader(kMsgPlayerReady, 0);
    }
    // Each hears of the host and the seven others; once every peer has, all the introductions are queued, and a
    // last message behind them shows that no more came.
    std::vector<int> introductions(kPlayers, 0);
    for (int i = 0; i < kPlayers; ++i) {
        std::vector<uint8_t> body;
        uint32_t type = 0;
        while (introductions[i] < kPlayers && peers[i]->ReadFrame(type, body)) {
            introductions[i] += type == kMsgPlayerNew ? 1 : 0;
        }
        ASSERT_EQ(introductions[i], kPlayers) << i;
    }
    Actors::PlayerActionPacket action;
    host.server.Send(kMsgPlayerAction, &action, kSendAll, -1);
    for (int i = 0; i < kPlayers; ++i) {
        std::vector<uint8_t> body;
        uint32_t type = 0;
        while (peers[i]->ReadFrame(type, body) && type != kMsgPlayerAction) {
            introductions[i] += type == kMsgPlayerNew ? 1 : 0;
        }
        EXPECT_EQ(type, kMsgPlayerAction) << i;
        EXPECT_EQ(introductions[i], kPlayers) << i;
    }
}

TEST(HostAndClients, JoinRequestsAreRefusedWithTheirNotice)
{
    TestHost host(3);
    ASSERT_NE(host.port, 0);
    TestClient alice(host.port, u"alice");
    ASSERT_TRUE(alice.client.Start());
    ASSERT_TRUE(WaitFor([&] { return alice.Joined(); }));

    struct Case {
        const char* what;
        std::u16string name;
        uint64_t version;
        uint64_t key;
    };
    const Case cases[] = {
        {"version", u"carol", 0x0000000400000262ull, kNoticeWrongVersion},
        {"name playing", u"alice", 0, kNoticeNamePlaying},
        {"host's name", u"host", 0, kNoticeNamePlaying},
    };
    for (const Case& c : cases) {
        CRawPeer peer(host.port);
        std::vector<uint8_t> body;
        ASSERT_TRUE(peer.ReadUntil(kMsgServerInfo, body)) << c.what;
        peer.SendHeader(kMsgJoin, 0);
        peer.SendFrame(kMsgConnect, JoinRequestBody(c.name, c.version));
        EXPECT_EQ(RefusalKey(peer), c.key) << c.what;
        EXPECT_TRUE(peer.WaitClosed()) << c.what;
    }

    // A wrong join password, through a real client: its status holds the refusal and its connection ends.
    TestClient wrongPassword(host.port, u"dave");
    JoinSettings settings;
    settings.m_address = u"127.0.0.1";
    settings.m_port = host.port;
    settings.m_userName = u"dave";
    settings.m_joinPasswordFlag = 1;
    settings.m_joinPassword[0] = 7;
    wrongPassword.client.SetJoinSettings(settings);
    ASSERT_TRUE(wrongPassword.client.Start());
    ASSERT_TRUE(WaitFor([&] { return !wrongPassword.client.CheckConnection(); }));
    EXPECT_EQ(wrongPassword.client.GetStatus().m_kind, kStatusError);
    EXPECT_EQ(wrongPassword.client.GetStatus().m_noticeKey, kNoticeWrongJoinPassword);

    // A credential that differs from the stored record, and a record that cannot be written.
    {
        std::scoped_lock lock(host.users.m_lock);
        host.users.m_records[u"erin"][0] = 1;
        host.users.m_brokenName = u"fred";
    }
    CRawPeer erin(host.port);
    std::vector<uint8_t> body;
    ASSERT_TRUE(erin.ReadUntil(kMsgServerInfo, body));
    erin.SendHeader(kMsgJoin, 0);
    erin.SendFrame(kMsgConnect, JoinRequestBody(u"erin", 0));
    EXPECT_EQ(RefusalKey(erin), kNoticeCredentialMismatch);
    CRawPeer fred(host.port);
    ASSERT_TRUE(fred.ReadUntil(kMsgServerInfo, body));
    fred.SendHeader(kMsgJoin, 0);
    fred.SendFrame(kMsgConnect, JoinRequestBody(u"fred", 0));
    EXPECT_EQ(RefusalKey(fred), kNoticeUserRecordFailed);

    // Full: the host and two players fill three places.
    TestClient bob(host.port, u"bob");
    ASSERT_TRUE(bob.client.Start());
    ASSERT_TRUE(WaitFor([&] { return bob.Joined(); }));
    CRawPeer late(host.port);
    ASSERT_TRUE(late.ReadUntil(kMsgServerInfo, body));
    late.SendHeader(kMsgJoin, 0);
    EXPECT_EQ(RefusalKey(late), kNoticeServerFull);

    // A connection that never asks to join is timed out of its slot; an enquiry's 3 frees it silently.
    CRawPeer silent(host.port);
    ASSERT_TRUE(silent.ReadUntil(kMsgServerInfo, body));
    TestHost::Advance(NetworkLimits().m_pendingSlot);
    EXPECT_EQ(RefusalKey(silent), kNoticeJoinTimedOut);
    CRawPeer enquiry(host.port);
    ASSERT_TRUE(enquiry.ReadUntil(kMsgServerInfo, body));
    enquiry.SendHeader(kMsgEnquiryDone, 0);
    uint32_t type = 0;
    EXPECT_FALSE(enquiry.ReadFrame(type, body, std::chrono::milliseconds(500)));
    EXPECT_TRUE(enquiry.WaitClosed());

    // The players already in were never disturbed.
    EXPECT_TRUE(alice.client.CheckConnection());
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 2; }));
}

TEST(HostAndClients, AHostThatStopsIsNoticedAndCanStartAgain)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    TestClient alice(host.port, u"alice");
    ASSERT_TRUE(alice.client.Start());
    ASSERT_TRUE(WaitFor([&] { return alice.Joined(); }));
    EXPECT_TRUE(host.server.Stop());
    EXPECT_FALSE(host.server.CheckConnection());
    EXPECT_EQ(host.server.GetStatus().m_noticeKey, kNoticeConnectionLost);
    ASSERT_TRUE(WaitFor([&] { return !alice.client.CheckConnection(); }));
    ASSERT_TRUE(host.server.Start());
    EXPECT_TRUE(host.server.CheckConnection());
    EXPECT_EQ(host.server.HostPlayerId(), 2u);  // ids are never reused within the process
}

TEST(HostAndClients, AnUnresolvableAddressIsARefusedStartNotAnExit)
{
    CFakeLink link;
    CVoskClient client;
    JoinSettings settings;
    settings.m_address = u"no such host!";
    settings.m_port = 1;
    client.SetJoinSettings(settings);
    EXPECT_FALSE(client.Start());
    EXPECT_EQ(client.GetStatus().m_noticeKey, kNoticeStarting);
}

TEST(HostAndClients, AQueuedDropWithANoticeDeliversItAfterWhatWasAlreadyQueued)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    TestClient alice(host.port, u"alice");
    ASSERT_TRUE(alice.client.Start());
    ASSERT_TRUE(WaitFor([&] { return alice.Joined(); }));
    host.server.GetPacketManager().SendWorldClock(1);
    host.server.QueueDisconnect(1, kStatusError, kNoticeNoWorldClient);
    ASSERT_TRUE(WaitFor([&] { return !alice.client.CheckConnection(); }));
    EXPECT_EQ(alice.client.GetStatus().m_noticeKey, kNoticeNoWorldClient);
    EXPECT_EQ(alice.link.m_clockWrites.load(), 1);
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 0; }));

    // The same name joins again under the same id and is not dropped for the old report.
    alice.client.Stop();
    TestClient again(host.port, u"alice");
    ASSERT_TRUE(again.client.Start());
    ASSERT_TRUE(WaitFor([&] { return again.Joined(); }));
    EXPECT_EQ(again.client.GetPlayerId(), 1);
    host.server.GetPacketManager().SendWorldClock(-1);
    ASSERT_TRUE(WaitFor([&] { return again.link.m_clockWrites.load() == 1; }));
    EXPECT_TRUE(again.client.CheckConnection());
}

TEST(HostAndClients, AJoinRequestOfTheOtherByteOrderIsSwappedExceptItsVersion)
{
    std::array<uint8_t, 16> password = {};
    for (int i = 0; i < 16; ++i) {
        password[i] = static_cast<uint8_t>(i + 1);
    }
    TestHost host(8, [&](HostSettings& settings) {
        settings.m_joinPasswordFlag = 1;
        settings.m_joinPassword = password;
    });
    ASSERT_NE(host.port, 0);
    auto swappedRequest = [&](uint64_t version) {
        OnConnectPacket request;
        request.m_byteOrder = 0;
        request.m_joinPasswordFlag = 1;
        for (int i = 0; i < 16; ++i) {
            request.m_joinPassword[i] = password[(i / 8) * 8 + 7 - i % 8];
        }
        request.m_version = version;
        const std::vector<uint8_t> units = {0, 'a', 0, 'b', 0, 0};  // "ab", high byte first
        request.m_nameUnits = 3;
        request.m_name = units;
        std::vector<uint8_t> body(request.GetSize());
        request.Write(body.data());
        return body;
    };
    CRawPeer swapped(host.port);
    std::vector<uint8_t> body;
    ASSERT_TRUE(swapped.ReadUntil(kMsgServerInfo, body));
    swapped.SendHeader(kMsgJoin, 0);
    swapped.SendFrame(kMsgConnect, swappedRequest(ProtocolVersion));
    ASSERT_TRUE(swapped.ReadUntil(kMsgConnect, body));
    {
        std::scoped_lock lock(host.link.m_lock);
        EXPECT_EQ(host.link.m_players[1], u"ab");
    }
    // The version is compared as it stands: a swapped version is a wrong one.
    uint64_t reversed = 0;
    for (int i = 0; i < 8; ++i) {
        reversed |= ((ProtocolVersion >> (8 * i)) & 0xFF) << (8 * (7 - i));
    }
    CRawPeer swappedVersion(host.port);
    ASSERT_TRUE(swappedVersion.ReadUntil(kMsgServerInfo, body));
    swappedVersion.SendHeader(kMsgJoin, 0);
    swappedVersion.SendFrame(kMsgConnect, swappedRequest(reversed));
    ASSERT_TRUE(swappedVersion.ReadUntil(kMsgError, body));
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeWrongVersion);
}

// The program serves heap blocks of 256 KiB and more as pages of their own from its start. A host starting later
// must not raise that bound, or the chunk meshes a hosted game builds and frees stay resident in the heap's pools.
TEST(HostAndClients, StartingAHostKeepsLargeHeapBlocksAsPagesOfTheirOwn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the heap, so the heap's settings do not apply";
#endif
    // In a fresh process of its own: what earlier tests freed would serve the block from the heap whatever the bound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Util::ServeLargeBlocksFromPages();
            TestHost host;
            const size_t mappedBefore = ::mallinfo2().hblks;
            void* pBlock = std::malloc(300 << 10);
            const bool mapped = pBlock != nullptr && ::mallinfo2().hblks == mappedBefore + 1;
            std::free(pBlock);
            std::_Exit(host.port != 0 && mapped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
