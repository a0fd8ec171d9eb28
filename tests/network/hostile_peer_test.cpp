#include <gtest/gtest.h>

#include <algorithm>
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
    const NetworkLimits limits;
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
    // Once their time is up, both are closed.
    TestHost::Advance(std::max(limits.m_halfFrame, limits.m_pendingSlot));
    EXPECT_TRUE(joined.WaitClosed());
    EXPECT_TRUE(pending.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    EXPECT_TRUE(bystander.client.CheckConnection());
}

TEST(HostilePeers, APeerThatNeverReadsIsDroppedWhileOthersAreServed)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    const NetworkLimits limits;
    TestClient bystander(host.port, u"bystander");
    ASSERT_TRUE(bystander.client.Start());
    ASSERT_TRUE(WaitFor([&] { return bystander.Joined(); }));
    CRawPeer deaf(host.port);
    deaf.StopReading();
    ASSERT_TRUE(deaf.Join(u"deaf"));
    ASSERT_TRUE(WaitFor([&] { return host.server.ClientCount() == 2; }));

    // Far more than the sockets hold, for the deaf peer only: Send only queues, it never waits on a socket. A
    // loopback send buffer may grow to a few MiB, so 12 MiB (under the 16-MiB cap) always leaves bytes waiting.
    std::vector<uint8_t> blocks(256 * 1024, 0x5A);
    Multiverse::ChunkDataPacket chunk;
    chunk.m_blockBytes = static_cast<uint32_t>(blocks.size());
    chunk.m_blocks = blocks;
    for (int i = 0; i < 48; ++i) {
        host.server.Send(kMsgChunkData, &chunk, kSendTarget, 2);
    }
    const int before = bystander.link.m_clockWrites.load();
    host.server.GetPacketManager().SendWorldClock(-1);
    EXPECT_TRUE(WaitFor([&] { return bystander.link.m_clockWrites.load() == before + 1; }));
    EXPECT_EQ(host.server.ClientCount(), 2u);  // served while the deaf peer still had bytes waiting
    TestHost::Advance(limits.m_sendStall);
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
    EXPECT_TRUE(bystander.client.CheckConnection());

    // A flood past the outgoing cap drops such a peer without waiting for the stall limit (the clock stands).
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

std::string Address(int third, int fourth)
{
    return "127.0." + std::to_string(third) + "." + std::to_string(fourth);
}

}  // namespace

// One peer holds hundreds of silent connections: only a few may wait at once, so a player from another address
// joins at once instead of after the silent connections' time-outs (the host's clock stands throughout).
TEST(HostilePeers, SilentConnectionsFromOneAddressDoNotStarveAJoinFromAnother)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    std::vector<std::unique_ptr<CRawPeer>> silent;
    EXPECT_EQ(OpenSilent(host.port, "127.0.0.2", 200, silent), 8);

    CRawPeer player(host.port, "127.0.0.3");
    ASSERT_TRUE(player.Connected());
    EXPECT_TRUE(player.Join(u"player"));
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 1; }));
}

// Forty addresses hold four silent connections each, as long as they like: players from four more addresses are
// each served at once and join.
TEST(HostilePeers, SilentConnectionsFromManyAddressesKeepNoPlayerOut)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    std::vector<std::unique_ptr<CRawPeer>> silent;
    for (int address = 1; address <= 40; ++address) {
        ASSERT_EQ(OpenSilent(host.port, Address(1, address).c_str(), 4, silent), 4) << address;
    }
    std::vector<std::unique_ptr<CRawPeer>> players;
    for (int address = 1; address <= 4; ++address) {
        players.push_back(std::make_unique<CRawPeer>(host.port, Address(2, address).c_str()));
        EXPECT_TRUE(players.back()->Join(u"player" + std::u16string(1, static_cast<char16_t>(u'0' + address))))
            << address;
    }
    EXPECT_TRUE(WaitFor([&] { return host.server.ClientCount() == 4; }));
}

// With every place taken, a newcomer still gets one: the quiet connection that has waited longest, of the address
// holding the most, is told the server is full and closed.
TEST(HostilePeers, WhenEveryPlaceIsTakenTheBusiestAddressesLongestQuietConnectionMakesRoom)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    NetworkLimits limits;
    limits.m_unjoined = 6;
    limits.m_unjoinedPerAddress = 4;
    host.server.SetLimits(limits);
    std::vector<std::unique_ptr<CRawPeer>> busy;
    std::vector<std::unique_ptr<CRawPeer>> other;
    ASSERT_EQ(OpenSilent(host.port, "127.0.0.2", 4, busy), 4);
    ASSERT_EQ(OpenSilent(host.port, "127.0.0.3", 2, other), 2);

    CRawPeer player(host.port, "127.0.0.4");
    EXPECT_TRUE(player.Join(u"player"));
    std::vector<uint8_t> body;
    ASSERT_TRUE(busy.front()->ReadUntil(kMsgError, body));
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeServerFull);
    EXPECT_TRUE(busy.front()->WaitClosed());
    // Nobody else made room: the others still hold their places and may join from them.
    EXPECT_TRUE(busy[1]->Join(u"busy"));
    EXPECT_TRUE(other[0]->Join(u"other"));
}

// Eight silent connections hold everything one address may wait with. A player behind the same address is told the
// server is full rather than cut off without a word; at the time limits the game runs with, every silent connection
// is told its join timed out and closed, so the player's next try gets in.
TEST(HostilePeers, APlayerBehindAnAddressFullOfSilentConnectionsIsToldWhyAndGetsInSoon)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    const NetworkLimits played;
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

    TestHost::Advance(played.m_pendingSlot);
    for (auto& peer : silent) {
        ASSERT_TRUE(peer->ReadUntil(kMsgError, body));
        EXPECT_EQ(GetU64(body.data() + 4), kNoticeJoinTimedOut);
        EXPECT_TRUE(peer->WaitClosed());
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
    ASSERT_TRUE(WaitFor([&] { return host.server.PendingJoinCount() == 1; }));
    TestHost::Advance(NetworkLimits().m_pendingJoin);
    ASSERT_TRUE(quiet.ReadUntil(kMsgError, body));
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeJoinTimedOut);
    EXPECT_TRUE(quiet.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return host.server.PendingJoinCount() == 0; }));
}

namespace {

// A raw peer's whole welcome up to its join request, without waiting for the answer.
void AskToJoin(CRawPeer& peer, const std::u16string& name)
{
    std::vector<uint8_t> body;
    ASSERT_TRUE(peer.ReadUntil(kMsgServerInfo, body));
    ASSERT_TRUE(peer.SendHeader(kMsgJoin, 0));
    ASSERT_TRUE(peer.SendFrame(kMsgConnect, JoinRequestBody(name, 0)));
}

// The player joins from the address and leaves again with a goodbye; the game then holds it as leaving.
void JoinAndLeave(TestHost& host, const char* address, const std::u16string& name, uint32_t& id)
{
    CRawPeer peer(host.port, address);
    ASSERT_TRUE(peer.Join(name));
    {
        std::scoped_lock lock(host.link.m_lock);
        const auto found = std::find_if(host.link.m_players.begin(), host.link.m_players.end(),
                                        [&](const auto& player) { return player.second == name; });
        ASSERT_NE(found, host.link.m_players.end());
        id = found->first;
    }
    ASSERT_TRUE(peer.SendHeader(kMsgDisconnect, 0));
    ASSERT_TRUE(WaitFor([&] { return host.link.IsPlayerLeaving(id); }));
}

void Release(TestHost& host, uint32_t id)
{
    std::scoped_lock lock(host.link.m_lock);
    host.link.m_leaving.erase(id);
}

}  // namespace

// A player who comes back while the game still tears down the last visit (its files not yet written) waits for it,
// so it finds what it left; the join is refused as a name still playing when the teardown takes too long.
TEST(HostilePeers, AJoinUnderANameStillLeavingWaitsForItsLeave)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    host.link.m_leaveSlowly = true;
    uint32_t id = 0;
    JoinAndLeave(host, "127.0.0.2", u"ann", id);

    CRawPeer back(host.port, "127.0.0.2");
    AskToJoin(back, u"ann");
    ASSERT_TRUE(WaitFor([&] { return host.server.HeldJoinCount() == 1; }));
    EXPECT_FALSE(host.link.IsPlayerActive(id));
    Release(host, id);
    std::vector<uint8_t> body;
    ASSERT_TRUE(back.ReadUntil(kMsgConnect, body));
    EXPECT_EQ(GetI32(body.data() + 1), static_cast<int32_t>(id));  // after the byte-order flag

    ASSERT_TRUE(back.SendHeader(kMsgDisconnect, 0));
    ASSERT_TRUE(WaitFor([&] { return host.link.IsPlayerLeaving(id); }));
    CRawPeer late(host.port, "127.0.0.2");
    AskToJoin(late, u"ann");
    ASSERT_TRUE(WaitFor([&] { return host.server.HeldJoinCount() == 1; }));
    TestHost::Advance(NetworkLimits().m_heldJoin);
    ASSERT_TRUE(late.ReadUntil(kMsgError, body));
    EXPECT_EQ(GetU64(body.data() + 4), kNoticeNamePlaying);
    EXPECT_TRUE(late.WaitClosed());
}

// One address that joins and leaves under new names faster than the game tears its players down waits once it has
// left a few still leaving, so it cannot make the host queue without end; a player from elsewhere joins at once.
TEST(HostilePeers, AnAddressWithPlayersStillLeavingWaitsWhileOthersJoin)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    host.link.m_leaveSlowly = true;
    const NetworkLimits limits;
    std::vector<uint32_t> left(limits.m_leavingPerAddress);
    for (uint32_t i = 0; i < limits.m_leavingPerAddress; ++i) {
        JoinAndLeave(host, "127.0.0.2", u"churn" + std::u16string(1, static_cast<char16_t>(u'a' + i)), left[i]);
    }
    CRawPeer next(host.port, "127.0.0.2");
    AskToJoin(next, u"churnz");
    ASSERT_TRUE(WaitFor([&] { return host.server.HeldJoinCount() == 1; }));
    CRawPeer elsewhere(host.port, "127.0.0.3");
    EXPECT_TRUE(elsewhere.Join(u"player"));
    EXPECT_EQ(host.server.HeldJoinCount(), 1u);

    Release(host, left.front());
    std::vector<uint8_t> body;
    EXPECT_TRUE(next.ReadUntil(kMsgConnect, body));
}
