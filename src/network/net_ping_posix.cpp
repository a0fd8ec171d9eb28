/*
 * Supplies the socket work behind the pinger's worker loop. Ping resolves the host and makes the
 * socket on the caller's thread, then queues the request; the worker later has StartConnect run
 * the blocking wait on a detached thread, which reports through a future. A socket stays open
 * after a failed attempt and is closed by whoever ends the request, so an attempt never closes its
 * own.
 */
#include "network/net_ping_posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "network/net_client_posix.h"
#include "network/socket_posix.h"

namespace Network {

namespace {

constexpr int kConnectMilliseconds = 3000;

}  // namespace

// Has to happen while this class still exists, because the base Stop calls its AbandonConnect and
// CloseSocket.
CNetPingPosix::~CNetPingPosix() { CNetPingPosix::Stop(); }

void CNetPingPosix::Stop() { CNetPing::Stop(); }

bool CNetPingPosix::Ping(const std::u16string* pHostName, uint16_t port, const ExternalData& context,
                         CAsyncTask<int>& result)
{
    uint32_t address = 0;
    // Resolving before the socket is made means a failed lookup leaves nothing to close.
    if (m_socketKind != kSocketStream || !ResolveIPv4(pHostName != nullptr ? *pHostName : std::u16string(), port, address)) {
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    auto request = std::make_shared<Request>();
    request->m_socket = static_cast<uint64_t>(fd);
    request->m_context = context;
    request->m_address = address;
    request->m_port = port;
    // The future must be taken before the push: after it the pointer has been moved from and the
    // worker may already be using the request.
    result.Assign(request->m_answer.get_future());
    m_requests.Push(std::move(request));
    return true;
}

bool CNetPingPosix::ConnectWithTimeout(uint64_t socket, uint32_t address, uint16_t port)
{
    const int fd = static_cast<int>(socket);
    // A blocking connect could wait far longer than the limit; non-blocking, it returns at once
    // with EINPROGRESS and poll does the timing. The socket stays non-blocking for the later
    // reads.
    if (!SocketPosix::SetNonBlocking(fd)) {
        return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    // The host writes its first message as soon as it accepts, so readable means connected and answering.
    pollfd entry{fd, POLLIN, 0};
    // 0 means the time ran out and -1 that poll failed; both count as no connection.
    if (poll(&entry, 1, kConnectMilliseconds) <= 0) {
        return false;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // poll also wakes for a refused connection, so the socket's own error decides, and POLLIN must
    // be set because POLLERR and POLLHUP are reported unasked.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 && (entry.revents & POLLIN) != 0;
}

void CNetPingPosix::StartConnect(Request& request)
{
    request.m_connectStarted = true;
    std::promise<bool> connected;
    request.m_connectTask.Assign(connected.get_future());
    // The thread gets copies and the promise, never the request itself, which may be gone before
    // the attempt ends.
    std::thread([socket = request.m_socket, address = request.m_address, port = request.m_port,
                 connected = std::move(connected)]() mutable {
        connected.set_value(ConnectWithTimeout(socket, address, port));
    }).detach();
}

void CNetPingPosix::AbandonConnect(Request& request)
{
    // Not started, already over or result already taken: no thread is using the socket, so it can
    // close now. Closing it under a running attempt would free the descriptor number for reuse
    // while poll still watches it.
    if (!request.m_connectStarted || request.m_connectTask.m_done.load() != 0 || !request.m_connectTask.m_future.valid()) {
        CloseSocket(request.m_socket);
        return;
    }
    // The attempt still runs: its socket is closed once it is over, off this thread.
    std::thread([socket = request.m_socket, attempt = std::move(request.m_connectTask.m_future)]() mutable {
        attempt.wait();
        SocketPosix::DrainAndClose(static_cast<int>(socket));
    }).detach();
}

SocketResult CNetPingPosix::Read(uint64_t socket, uint8_t* bytes, size_t count)
{
    const int fd = static_cast<int>(socket);
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so a pending error is reported here once.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return kSocketError;
    }
    const SocketResult result = SocketPosix::ReadBlock(fd, bytes, count, "Client Failed To Read TCP Packet.");
    if (result == kSocketNothingYet) {
        // Sends no data and its result is ignored; the flags keep it from raising SIGPIPE or
        // waiting.
        send(fd, bytes, 0, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // A host that closes the connection counts as a failure for the reply callback.
    return result == kSocketClosed ? kSocketError : result;
}

SocketResult CNetPingPosix::Write(uint64_t socket, const uint8_t* bytes, size_t count)
{
    return SocketPosix::WriteBlock(static_cast<int>(socket), bytes, count, "Client Failed To Send TCP Packet.");
}

void CNetPingPosix::CloseSocket(uint64_t socket)
{
    if (socket != kNoSocket) {
        SocketPosix::DrainAndClose(static_cast<int>(socket));
    }
}

}  // namespace Network
