/*
 * Sends enquiries from a pinger to a live test host and to a port where nothing listens, and
 * checks how each one ends. The pinger owns the sockets and hands each enquiry to m_onReply, where
 * ReadReply takes the messages apart one piece per call. Progress between calls lives in the Reply
 * that the enquiry's context points to. A row's task ends as 1 for a complete answer and 0 for an
 * unreachable host.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network/connection_records.h"
#include "network/net_fixture.h"
#include "network/net_ping_posix.h"
#include "network/wire_bytes.h"

using namespace Network;
using namespace NetTest;

namespace {

// What the join page keeps per row: the header read so far and the server information.
struct Reply {
    // Decides whether the next call reads a header or the body; ReadReply itself remembers nothing
    // between calls.
    bool m_haveHeader = false;
    uint8_t m_body[ServerInfoPacket::kSize] = {};
    ServerInfoPacket m_info;
};

// The join page's side of an enquiry: the host's 7, then its server information, then goodbye with 3.
int ReadReply(CNetPing& pinger, uint64_t socket, CNetPing::ExternalData& context, bool& waiting)
{
    auto* reply = static_cast<Reply*>(context.m_reply);
    if (!reply->m_haveHeader) {
        uint8_t header[8];
        const SocketResult result = pinger.Read(socket, header, 8);
        if (result == kSocketError) {
            return CNetPing::kReplyFailed;
        }
        if (result != kSocketDone) {
            return CNetPing::kReplyWait;
        }
        // The ping has no body, so m_haveHeader stays false and the next eight bytes are read as
        // another header.
        if (GetU32(header) == kMsgPing && GetU32(header + 4) == 0) {
            waiting = false;
            return CNetPing::kReplyWait;
        }
        // The exact length matters: the body read that follows fills m_body, which holds just
        // kSize bytes.
        if (GetU32(header) == kMsgServerInfo && GetU32(header + 4) == ServerInfoPacket::kSize) {
            reply->m_haveHeader = true;
            return CNetPing::kReplyWait;
        }
        return CNetPing::kReplyFailed;
    }
    const SocketResult result = pinger.Read(socket, reply->m_body, ServerInfoPacket::kSize);
    if (result == kSocketError) {
        return CNetPing::kReplyFailed;
    }
    if (result != kSocketDone) {
        return CNetPing::kReplyWait;
    }
    reply->m_info.Read(reply->m_body);
    // A bare header: the type sits in the lowest byte of the first four, and the length in the
    // last four is zero.
    const uint8_t goodbye[8] = {kMsgEnquiryDone, 0, 0, 0, 0, 0, 0, 0};
    pinger.Write(socket, goodbye, 8);
    return CNetPing::kReplyComplete;
}

// A port on 127.0.0.1 that nothing listens on.
uint16_t ClosedPort()
{
    // The port is left at zero, so bind picks a free one and getsockname tells which. Without a
    // listen call, and with the socket closed, a connection to it finds no listener.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST(ServerPinger, TenEnquiriesAllAnswerAndFreeTheHostsSlotsWithoutAMessage)
{
    TestHost host(5);
    ASSERT_NE(host.port, 0);
    CNetPingPosix pinger;
    pinger.m_onReply = [&](uint64_t socket, CNetPing::ExternalData& context, bool& waiting) {
        return ReadReply(pinger, socket, context, waiting);
    };
    ASSERT_TRUE(pinger.Start());
    const std::u16string loopback = u"127.0.0.1";
    // Sized before the first Ping, because each context holds pointers to its elements and growing
    // a vector would move them.
    std::vector<Reply> replies(10);
    std::vector<int64_t> starts(10, 0);
    std::vector<CAsyncTask<int>> rows(10);
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(pinger.Ping(&loopback, host.port, {&starts[i], &replies[i]}, rows[i]));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(WaitFor([&] { return rows[i].Poll() != CAsyncTask<int>::kPending; })) << i;
        EXPECT_EQ(rows[i].Take(), 1) << i;
        EXPECT_EQ(replies[i].m_info.m_maxPlayers, 5u);
        EXPECT_EQ(replies[i].m_info.m_version, 0x0000000400000261ull);
        EXPECT_NE(starts[i], 0);
    }
    pinger.Stop();
    // Ten enquiries went to a host set up for five players, so none may linger as a pending join
    // or count as a player.
    EXPECT_EQ(host.server.PendingJoinCount(), 0u);
    EXPECT_EQ(host.server.GetPlayerCount(), 1u);
}

TEST(ServerPinger, AnUnreachableHostAnswersNoAndABadNameIsRefusedAtOnce)
{
    CNetPingPosix pinger;
    pinger.m_onReply = [&](uint64_t socket, CNetPing::ExternalData& context, bool& waiting) {
        return ReadReply(pinger, socket, context, waiting);
    };
    ASSERT_TRUE(pinger.Start());
    const std::u16string loopback = u"127.0.0.1";
    Reply reply;
    int64_t start = 0;
    CAsyncTask<int> row;
    // Ping accepts this one, since the address is well formed; the failure comes later, through
    // the task, as 0.
    ASSERT_TRUE(pinger.Ping(&loopback, ClosedPort(), {&start, &reply}, row));
    ASSERT_TRUE(WaitFor([&] { return row.Poll() != CAsyncTask<int>::kPending; }, std::chrono::seconds(4)));
    EXPECT_EQ(row.Take(), 0);

    const std::u16string typo = u"no such host!";
    CAsyncTask<int> typoRow;
    // Here the refusal is Ping's own return value, so there is no task result to wait for.
    EXPECT_FALSE(pinger.Ping(&typo, 16555, {&start, &reply}, typoRow));
    pinger.Stop();
}
