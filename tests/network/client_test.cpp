#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network/connection_records.h"
#include "network/net_fixture.h"
#include "network/wire_bytes.h"

using namespace Network;
using namespace NetTest;

namespace {

// A listening socket on 127.0.0.1 that plays the host by hand.
class CRawHost {
public:
    CRawHost()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        listen(m_listener, 1);
        socklen_t length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~CRawHost()
    {
        if (m_peer >= 0) {
            close(m_peer);
        }
        close(m_listener);
    }
    bool Accept()
    {
        pollfd entry{m_listener, POLLIN, 0};
        if (poll(&entry, 1, 3000) <= 0) {
            return false;
        }
        m_peer = accept(m_listener, nullptr, nullptr);
        return m_peer >= 0;
    }
    void SendFrame(uint32_t type, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> frame(8 + body.size());
        PutU32(frame.data(), type);
        PutU32(frame.data() + 4, static_cast<uint32_t>(body.size()));
        std::copy(body.begin(), body.end(), frame.begin() + 8);
        send(m_peer, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    // The next frame within the limit; false when none comes.
    bool ReadFrame(uint32_t& type, std::vector<uint8_t>& body, int milliseconds = 2000)
    {
        uint8_t header[8];
        if (!ReadExact(header, 8, milliseconds)) {
            return false;
        }
        type = GetU32(header);
        body.resize(GetU32(header + 4));
        return ReadExact(body.data(), body.size(), milliseconds);
    }
    uint16_t m_port = 0;

private:
    bool ReadExact(uint8_t* bytes, size_t count, int milliseconds)
    {
        size_t done = 0;
        while (done < count) {
            pollfd entry{m_peer, POLLIN, 0};
            if (poll(&entry, 1, milliseconds) <= 0) {
                return false;
            }
            const ssize_t got = recv(m_peer, bytes + done, count - done, 0);
            if (got <= 0) {
                return false;
            }
            done += static_cast<size_t>(got);
        }
        return true;
    }
    int m_listener = -1;
    int m_peer = -1;
};

}  // namespace

TEST(ClientEndpoint, AnswersOnlyLaterPingsAsksToJoinAndDropsAMalformedHost)
{
    CRawHost host;
    TestClient alice(host.m_port, u"alice");
    ASSERT_TRUE(alice.client.Start());
    ASSERT_TRUE(host.Accept());

    // Empty messages before the first 7 are dropped, and that 7 is not answered; a later 7 is.
    host.SendFrame(kMsgPlayerReady, {});
    host.SendFrame(kMsgPing, {});
    uint32_t type = 0;
    std::vector<uint8_t> body;
    EXPECT_FALSE(host.ReadFrame(type, body, 200));
    host.SendFrame(kMsgPing, {});
    ASSERT_TRUE(host.ReadFrame(type, body));
    EXPECT_EQ(type, kMsgPing);
    EXPECT_TRUE(body.empty());

    // The server information is answered with 2 and the join request: "alice" carries n = 6 in 73 bytes.
    ServerInfoPacket info;
    info.m_version = 0x0000000400000261ull;
    info.m_maxPlayers = 4;
    std::vector<uint8_t> infoBody(ServerInfoPacket::kSize);
    info.Write(infoBody.data());
    host.SendFrame(kMsgServerInfo, infoBody);
    ASSERT_TRUE(host.ReadFrame(type, body));
    EXPECT_EQ(type, kMsgJoin);
    ASSERT_TRUE(host.ReadFrame(type, body));
    EXPECT_EQ(type, kMsgConnect);
    ASSERT_EQ(body.size(), 73u);
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(body[60], 6);
    EXPECT_EQ(GetU64(body.data() + 52), 0x0000000400000261ull);
    EXPECT_EQ(alice.client.GetServerInfo().m_maxPlayers, 4u);

    // A round-trip record with a NaN ends the connection instead of reaching the game.
    std::vector<uint8_t> ping(8, 0);
    PutF32(ping.data() + 4, std::nanf(""));
    host.SendFrame(kMsgPingTime, ping);
    EXPECT_TRUE(WaitFor([&] { return !alice.client.CheckConnection(); }));
    EXPECT_TRUE(alice.link.m_roundTrips.empty());
}

TEST(ClientEndpoint, ARefusalEndsTheConnectionWithItsNotice)
{
    CRawHost host;
    TestClient bob(host.m_port, u"bob");
    ASSERT_TRUE(bob.client.Start());
    ASSERT_TRUE(host.Accept());
    ErrorCodePacket refusal;
    refusal.m_kind = 2;
    refusal.m_noticeKey = kNoticeServerFull;
    std::vector<uint8_t> body(ErrorCodePacket::kSize);
    refusal.Write(body.data());
    host.SendFrame(kMsgError, body);
    EXPECT_TRUE(WaitFor([&] { return !bob.client.CheckConnection(); }));
    EXPECT_EQ(bob.client.GetStatus().m_kind, 2);
    EXPECT_EQ(bob.client.GetStatus().m_noticeKey, kNoticeServerFull);
}

TEST(ClientEndpoint, ALongUserNameIsCutToWhatTheJoinBufferHolds)
{
    CRawHost host;
    TestClient longName(host.m_port, std::u16string(60, u'x'));
    ASSERT_TRUE(longName.client.Start());
    ASSERT_TRUE(host.Accept());
    host.SendFrame(kMsgPing, {});
    std::vector<uint8_t> infoBody(ServerInfoPacket::kSize, 0);
    host.SendFrame(kMsgServerInfo, infoBody);
    uint32_t type = 0;
    std::vector<uint8_t> body;
    ASSERT_TRUE(host.ReadFrame(type, body));
    ASSERT_TRUE(host.ReadFrame(type, body));
    EXPECT_EQ(type, kMsgConnect);
    EXPECT_EQ(body.size(), 132u - 1u);  // 34 units and the zero: the largest that fits 132 bytes
    EXPECT_EQ(body[60], 35);
}

TEST(HostJoinBuffer, ARequestLargerThanTheJoinBufferIsNeverRead)
{
    TestHost host;
    ASSERT_NE(host.port, 0);
    CRawPeer peer(host.port);
    std::vector<uint8_t> body;
    ASSERT_TRUE(peer.ReadUntil(kMsgServerInfo, body));
    peer.SendHeader(kMsgJoin, 0);
    peer.SendHeader(kMsgConnect, 133);
    ASSERT_TRUE(peer.ReadUntil(kMsgDisconnect, body));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return host.server.PendingJoinCount() == 0; }));
}
