#include <gtest/gtest.h>

#include <string>

#include "network/block_records.h"
#include "network/net_fixture.h"
#include "network/record_bodies.h"
#include "network/wire_bytes.h"

using namespace Network;
using namespace NetTest;

namespace {

struct Offence {
    std::string m_what;
    uint32_t m_type = 0;
    std::vector<uint8_t> m_frame;  // the bytes the offender sends after joining
};

std::vector<uint8_t> Frame(uint32_t type, const std::vector<uint8_t>& body, uint32_t declared)
{
    std::vector<uint8_t> frame(8 + body.size());
    PutU32(frame.data(), type);
    PutU32(frame.data() + 4, declared);
    std::copy(body.begin(), body.end(), frame.begin() + 8);
    return frame;
}

std::vector<uint8_t> Frame(uint32_t type, const std::vector<uint8_t>& body)
{
    return Frame(type, body, static_cast<uint32_t>(body.size()));
}

// Every way a client's message can be malformed, for every message a client may send.
std::vector<Offence> Offences()
{
    std::vector<Offence> offences;
    for (const MessageCase& row : MessageCases()) {
        if (row.m_direction != Direction::kClientToHost) {
            continue;
        }
        const std::string name = "message " + std::to_string(row.m_type);
        const std::vector<uint8_t> valid = ValidBody(row);
        offences.push_back({name + " too short", row.m_type,
                            Frame(row.m_type, std::vector<uint8_t>(valid.begin(), valid.end() - 1))});
        std::vector<uint8_t> longer = valid;
        longer.push_back(0);
        offences.push_back({name + " too long", row.m_type, Frame(row.m_type, longer)});
        offences.push_back({name + " huge length", row.m_type, Frame(row.m_type, {}, 0x7FFFFFF0u)});
        if (row.m_countOffset >= 0) {
            std::vector<uint8_t> counted = valid;
            counted[row.m_countOffset] = static_cast<uint8_t>(counted[row.m_countOffset] + 1);
            offences.push_back({name + " count past the body", row.m_type, Frame(row.m_type, counted)});
        }
        if (row.m_indexOffset >= 0) {
            std::vector<uint8_t> outside = valid;
            outside[row.m_indexOffset] = row.m_badIndex;
            offences.push_back({name + " index out of range", row.m_type, Frame(row.m_type, outside)});
        }
        if (row.m_floatOffset >= 0) {
            std::vector<uint8_t> notFinite = valid;
            PutU32(notFinite.data() + row.m_floatOffset, 0x7FC00000u);
            offences.push_back({name + " NaN", row.m_type, Frame(row.m_type, notFinite)});
        }
    }
    for (uint32_t type : {2u, 5u, 7u, 10u, 38u, 47u, 60u, 999u}) {
        offences.push_back({"empty message " + std::to_string(type) + " with a body", type, Frame(type, {1, 2, 3})});
    }
    offences.push_back({"a host's chunk data from a client", kMsgChunkData, Frame(kMsgChunkData, std::vector<uint8_t>(18))});
    return offences;
}

}  // namespace

TEST(HostilePeers, EachMalformedMessageClosesOnlyItsSender)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    TestClient bystander(host.port, u"bystander");
    ASSERT_TRUE(bystander.client.Start());
    ASSERT_TRUE(WaitFor([&] { return bystander.Joined(); }));

    for (const Offence& offence : Offences()) {
        CRawPeer offender(host.port);
        ASSERT_TRUE(offender.Join(u"offender")) << offence.m_what;
        ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 2; })) << offence.m_what;
        offender.Send(offence.m_frame);
        EXPECT_TRUE(offender.WaitClosed()) << offence.m_what;
        ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; })) << offence.m_what;
    }
    // The host is up and still serves the other client.
    EXPECT_TRUE(host.server.CheckConnection());
    EXPECT_TRUE(bystander.client.CheckConnection());
    const size_t before = bystander.link.m_clockWrites.load();
    host.server.GetPacketManager().SendWorldClock(-1);
    EXPECT_TRUE(WaitFor([&] { return bystander.link.m_clockWrites.load() == static_cast<int>(before) + 1; }));
}

TEST(HostilePeers, WellFormedMessagesKeepTheSenderAndNameItsOwnId)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    CRawPeer peer(host.port);
    ASSERT_TRUE(peer.Join(u"peer"));
    for (const MessageCase& row : MessageCases()) {
        if (row.m_direction == Direction::kClientToHost) {
            std::vector<uint8_t> body = ValidBody(row);
            if (row.m_playerIdOffset >= 0) {
                PutI32(body.data() + row.m_playerIdOffset, 0);  // the host's id
            }
            peer.SendFrame(row.m_type, body);
        }
    }
    peer.SendFrame(kMsgPing, {});
    std::vector<uint8_t> body;
    ASSERT_TRUE(peer.ReadUntil(kMsgPingTime, body));
    EXPECT_EQ(GetU32(body.data()), 1u);  // the answer is measured for the sender, not the id it claimed
    EXPECT_EQ(host.server.ClientCount(), 1u);
}

TEST(HostilePeers, APeerThatStopsHalfwayThroughAHeaderIsDroppedWithoutStallingTheHost)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    NetworkLimits limits = ShortLimits();
    limits.m_halfFrame = std::chrono::milliseconds(1500);
    limits.m_pendingSlot = std::chrono::milliseconds(1500);
    host.server.SetLimits(limits);
    TestClient bystander(host.port, u"bystander");
    ASSERT_TRUE(bystander.client.Start());
    ASSERT_TRUE(WaitFor([&] { return bystander.Joined(); }));

    CRawPeer joined(host.port);
    ASSERT_TRUE(joined.Join(u"slow"));
    CRawPeer pending(host.port);  // one byte while its pending slot waits for a header
    std::vector<uint8_t> body;
    ASSERT_TRUE(pending.ReadUntil(kMsgServerInfo, body));
    joined.Send({kMsgPing});
    pending.Send({kMsgJoin});
    // While both hold half a header, the host keeps serving the other player.
    const int before = bystander.link.m_clockWrites.load();
    host.server.GetPacketManager().SendWorldClock(-1);
    EXPECT_TRUE(WaitFor([&] { return bystander.link.m_clockWrites.load() == before + 1; }));
    EXPECT_EQ(host.server.ClientCount(), 2u);
    EXPECT_TRUE(joined.WaitClosed());
    EXPECT_TRUE(pending.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    EXPECT_TRUE(bystander.client.CheckConnection());
}

TEST(HostilePeers, APeerThatNeverReadsIsDroppedWhileOthersAreServed)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    NetworkLimits limits = ShortLimits();
    limits.m_sendStall = std::chrono::milliseconds(1500);
    host.server.SetLimits(limits);
    TestClient bystander(host.port, u"bystander");
    ASSERT_TRUE(bystander.client.Start());
    ASSERT_TRUE(WaitFor([&] { return bystander.Joined(); }));
    CRawPeer deaf(host.port);
    deaf.StopReading();
    ASSERT_TRUE(deaf.Join(u"deaf"));
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 2; }));

    // Far more than the sockets hold, for the deaf peer only: Send only queues, it never waits on a socket.
    std::vector<uint8_t> blocks(256 * 1024, 0x5A);
    Multiverse::ChunkDataPacket chunk;
    chunk.m_blockBytes = static_cast<uint32_t>(blocks.size());
    chunk.m_blocks = blocks;
    for (int i = 0; i < 16; ++i) {
        host.server.Send(kMsgChunkData, &chunk, kSendTarget, 2);
    }
    const int before = bystander.link.m_clockWrites.load();
    host.server.GetPacketManager().SendWorldClock(-1);
    EXPECT_TRUE(WaitFor([&] { return bystander.link.m_clockWrites.load() == before + 1; }));
    EXPECT_EQ(host.server.ClientCount(), 2u);  // served while the deaf peer still had bytes waiting
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    EXPECT_TRUE(bystander.client.CheckConnection());

    // A flood past the outgoing cap drops such a peer without waiting for the stall limit.
    limits.m_sendStall = std::chrono::seconds(60);
    host.server.SetLimits(limits);
    CRawPeer deafer(host.port);
    deafer.StopReading();
    ASSERT_TRUE(deafer.Join(u"deafer"));
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 2; }));
    for (int i = 0; i < 80; ++i) {
        host.server.Send(kMsgChunkData, &chunk, kSendTarget, 3);
    }
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    EXPECT_TRUE(bystander.client.CheckConnection());
}

TEST(HostilePeers, APlayerWhoLeavesAPingUnansweredIsDroppedAtTheNext)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    CRawPeer quiet(host.port);
    ASSERT_TRUE(quiet.Join(u"quiet"));
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    EXPECT_TRUE(host.server.GetPacketManager().m_ping.PushToClient(1, kMsgPing));
    EXPECT_FALSE(host.server.GetPacketManager().m_ping.PushToClient(1, kMsgPing));
    EXPECT_TRUE(quiet.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 0; }));
}

namespace {

// Short limits, with the given times for waiting for a pending slot and for holding one.
NetworkLimits WaitingLimits(std::chrono::milliseconds waitingRing, std::chrono::milliseconds pendingSlot)
{
    NetworkLimits limits = ShortLimits();
    limits.m_waitingRing = waitingRing;
    limits.m_pendingSlot = pendingSlot;
    return limits;
}

// Opens silent connections from the address one after another, each let wait (welcomed with message 7) or turned
// away before the next is opened, so the listen queue never overflows; answers how many may wait.
int OpenSilent(uint16_t port, const char* address, int count, std::vector<std::unique_ptr<CRawPeer>>& peers)
{
    int welcomed = 0;
    for (int i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<CRawPeer>(port, address));
        welcomed += peers.back()->Connected() && peers.back()->Welcomed() ? 1 : 0;
    }
    return welcomed;
}

}  // namespace

// One peer holds hundreds of silent connections: only a few may wait at once, and they cannot take every pending
// slot, so a player from another address joins at once instead of after the silent connections' time-outs (here
// longer than the test, so they hold everything they can throughout).
TEST(HostilePeers, SilentConnectionsFromOneAddressDoNotStarveAJoinFromAnother)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    host.server.SetLimits(WaitingLimits(std::chrono::seconds(60), std::chrono::seconds(60)));
    std::vector<std::unique_ptr<CRawPeer>> silent;
    EXPECT_EQ(OpenSilent(host.port, "127.0.0.2", 200, silent), 8);

    CRawPeer player(host.port, "127.0.0.3");
    ASSERT_TRUE(player.Connected());
    EXPECT_TRUE(player.Join(u"player"));
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
}

TEST(HostilePeers, ConnectionsThatWaitTooLongForASlotAreToldTheirJoinTimedOut)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    host.server.SetLimits(WaitingLimits(std::chrono::milliseconds(300), std::chrono::seconds(60)));

    // One address holds at most two of the four slots: its first two connections take them and keep them, the
    // other six wait until their time is up.
    std::vector<std::unique_ptr<CRawPeer>> silent;
    ASSERT_EQ(OpenSilent(host.port, "127.0.0.2", 8, silent), 8);
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> body;
        uint32_t type = 0;
        ASSERT_TRUE(silent[i]->ReadFrame(type, body)) << i;
        if (i < 2) {
            EXPECT_EQ(type, kMsgServerInfo) << i;
            continue;
        }
        ASSERT_EQ(type, kMsgError) << i;
        ASSERT_EQ(body.size(), 12u);
        EXPECT_EQ(GetU64(body.data() + 4), kNoticeJoinTimedOut) << i;
        EXPECT_TRUE(silent[i]->WaitClosed()) << i;
    }
    // Their places are free again for the same address.
    CRawPeer again(host.port, "127.0.0.2");
    EXPECT_TRUE(again.Welcomed());
}

// Eight silent connections hold everything one address may wait with. A player behind the same address is told the
// server is full rather than cut off without a word, and within a few seconds every silent connection has been
// closed (at the time limits the game runs with), so the player's next try gets in.
TEST(HostilePeers, APlayerBehindAnAddressFullOfSilentConnectionsIsToldWhyAndGetsInSoon)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    const NetworkLimits played;
    host.server.SetLimits(WaitingLimits(played.m_waitingRing, played.m_pendingSlot));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<CRawPeer>> silent;
    ASSERT_EQ(OpenSilent(host.port, "127.0.0.2", static_cast<int>(played.m_unjoinedPerAddress), silent), 8);

    CRawPeer player(host.port, "127.0.0.2");
    std::vector<uint8_t> body;
    uint32_t type = 0;
    ASSERT_TRUE(player.ReadFrame(type, body));
    ASSERT_EQ(type, kMsgError);
    ASSERT_EQ(body.size(), 12u);
    EXPECT_EQ(GetI32(body.data()), kStatusError);
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeServerFull);
    EXPECT_TRUE(player.WaitClosed());

    const auto deadline = start + std::chrono::seconds(8);
    for (auto& peer : silent) {
        const auto left = deadline - std::chrono::steady_clock::now();
        EXPECT_TRUE(peer->WaitClosed(std::chrono::duration_cast<std::chrono::milliseconds>(left)));
    }
    CRawPeer again(host.port, "127.0.0.2");
    EXPECT_TRUE(again.Join(u"player"));
}

// One address asks to join again and again and then says nothing. Those waiting joins take no place, so players from
// elsewhere fill every free place of the world (here 7 beside the host) while they wait; the limit still holds for
// the players who are in: of two joins waiting for the last place, the one whose request comes first gets it.
TEST(HostilePeers, QuietJoinsFromOneAddressDoNotKeepOtherPlayersOut)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    NetworkLimits limits = ShortLimits();
    limits.m_pendingJoin = std::chrono::seconds(60);
    host.server.SetLimits(limits);
    std::vector<std::unique_ptr<CRawPeer>> quiet;
    std::vector<uint8_t> body;
    for (int i = 0; i < 8; ++i) {
        quiet.push_back(std::make_unique<CRawPeer>(host.port, "127.0.0.2"));
        ASSERT_TRUE(quiet.back()->ReadUntil(kMsgServerInfo, body)) << i;
        ASSERT_TRUE(quiet.back()->SendHeader(kMsgJoin, 0)) << i;
    }
    ASSERT_TRUE(WaitFor([&] { return host.server.PendingJoinCount() == 8; }));

    std::vector<std::unique_ptr<CRawPeer>> players;
    for (int i = 0; i < 6; ++i) {
        players.push_back(std::make_unique<CRawPeer>(host.port, "127.0.0.3"));
        EXPECT_TRUE(players.back()->Join(u"player" + std::u16string(1, static_cast<char16_t>(u'a' + i)))) << i;
    }
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 6; }));

    CRawPeer first(host.port, "127.0.0.3");
    CRawPeer second(host.port, "127.0.0.3");
    for (CRawPeer* peer : {&first, &second}) {
        ASSERT_TRUE(peer->ReadUntil(kMsgServerInfo, body));
        ASSERT_TRUE(peer->SendHeader(kMsgJoin, 0));
    }
    ASSERT_TRUE(WaitFor([&] { return host.server.PendingJoinCount() == 10; }));
    ASSERT_TRUE(first.SendFrame(kMsgConnect, JoinRequestBody(u"first", 0)));
    EXPECT_TRUE(first.ReadUntil(kMsgConnect, body));
    ASSERT_TRUE(second.SendFrame(kMsgConnect, JoinRequestBody(u"second", 0)));
    ASSERT_TRUE(second.ReadUntil(kMsgError, body));
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeServerFull);
    EXPECT_TRUE(second.WaitClosed());
    EXPECT_EQ(host.server.ClientCount(), 7u);
    EXPECT_EQ(host.server.GetPlayerCount(), 8u);
}

// A join that asks and then goes quiet is told its join timed out and is closed, so it holds nothing for long.
TEST(HostilePeers, AQuietJoinIsToldItTimedOutAndClosed)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    CRawPeer quiet(host.port);
    std::vector<uint8_t> body;
    ASSERT_TRUE(quiet.ReadUntil(kMsgServerInfo, body));
    ASSERT_TRUE(quiet.SendHeader(kMsgJoin, 0));
    ASSERT_TRUE(quiet.ReadUntil(kMsgError, body));
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeJoinTimedOut);
    EXPECT_TRUE(quiet.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return host.server.PendingJoinCount() == 0; }));
}
