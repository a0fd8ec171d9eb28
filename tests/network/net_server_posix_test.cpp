#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "network/net_fixture.h"
#include "network/net_server_posix.h"

using namespace Network;
using namespace NetTest;

namespace {

// The connections the kernel holds for the listening socket, not yet accepted.
uint32_t ListenQueueLength(const CNetServerPosix& server)
{
    tcp_info info{};
    socklen_t length = sizeof(info);
    const int fd = static_cast<int>(server.GetAddress().m_socket);
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_unacked : 0;
}

}  // namespace

TEST(NetServerPosix, OnePollAcceptsEveryConnectionTheKernelHolds)
{
    CNetServerPosix server;
    server.m_port = 0;
    server.m_backlog = 32;
    int accepted = 0;
    server.m_onAccept = [&accepted](const ClientData&) { return ++accepted % 2 == 0; };  // every other refused
    ASSERT_TRUE(server.Start());
    const uint16_t port = server.GetAddress().m_port;

    std::vector<std::unique_ptr<CRawPeer>> peers;
    for (int i = 0; i < 32; ++i) {
        peers.push_back(std::make_unique<CRawPeer>(port));
        ASSERT_TRUE(peers.back()->Connected());
    }
    ASSERT_TRUE(WaitFor([&] { return ListenQueueLength(server) == 32; }));
    server.PollAccept();
    EXPECT_EQ(accepted, 32);
    EXPECT_EQ(ListenQueueLength(server), 0u);
    // The refused ones are closed; with nothing left, a poll returns at once.
    EXPECT_TRUE(peers[0]->WaitClosed());
    server.PollAccept();
    EXPECT_EQ(accepted, 32);
}
