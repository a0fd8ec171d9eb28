/*
 * Runs the host's listening socket and passes reads and writes on accepted sockets to the
 * SocketPosix helpers. Start publishes the listener, PollAccept then takes waiting connections
 * from it and offers each to m_onAccept, and Stop closes the listener alone. Accepted sockets are
 * not recorded here: once the callback has taken one, its holder must end it through CloseSocket.
 */
#include "network/net_server_posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/debug_log.h"
#include "network/socket_posix.h"

namespace Network {

namespace {

constexpr const char* kReadError = "Server Failed To Read TCP Packet.";
constexpr const char* kWriteError = "Server Failed To Send TCP Packet.";

}  // namespace

CNetServerPosix::~CNetServerPosix() { Stop(); }

bool CNetServerPosix::Start()
{
    if (m_kind != kSocketStream && m_kind != kSocketDatagram) {
        return false;
    }
    // One socket kind serves both modes, but only a stream socket goes on to listen below; a
    // datagram socket is ready once bound.
    const int fd = socket(AF_INET, m_kind == kSocketStream ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    const int on = 1;
    // Lets a restarted host bind its port again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(m_port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        m_open.store(0);
        return false;
    }
    socklen_t length = sizeof(address);
    // With port 0 the system picks one, so the real number is read back: asking for 0 might leave
    // m_port at 50123. m_port is kept in host order and m_address in network order, which is why
    // the address is swapped before its bytes are logged. Bound to INADDR_ANY, it logs as 0.0.0.0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_address = address.sin_addr.s_addr;
    const uint32_t host = ntohl(m_address);
    DebugLog(kLogInfo, kLogChannelNetwork, "Server running on %u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF,
             (host >> 8) & 0xFF, host & 0xFF);
    // Non-blocking, so that a poll accepts until the listen queue is empty and never waits for more.
    if (m_kind == kSocketStream && (listen(fd, static_cast<int>(m_backlog)) != 0 || !SocketPosix::SetNonBlocking(fd))) {
        close(fd);
        return false;
    }
    // Set only once every step has worked; the failures above close fd themselves, so m_listener
    // never names a half-made socket.
    m_listener = fd;
    m_open.store(1);
    return true;
}

SocketResult CNetServerPosix::Read(uint64_t socket, uint8_t* bytes, size_t count)
{
    // Block transfers exist for streams only. A datagram server answers kSocketError and an
    // unknown kind kSocketBadKind, so a wrong m_kind can be told apart; the three methods below
    // follow the same rule.
    if (m_kind != kSocketStream) {
        return m_kind == kSocketDatagram ? kSocketError : kSocketBadKind;
    }
    return SocketPosix::ReadBlock(static_cast<int>(socket), bytes, count, kReadError);
}

// The caller keeps done between calls and passes it back unchanged, so a block arriving in pieces
// continues where it stopped.
SocketResult CNetServerPosix::ReadSome(uint64_t socket, uint8_t* bytes, size_t count, size_t& done)
{
    if (m_kind != kSocketStream) {
        return m_kind == kSocketDatagram ? kSocketError : kSocketBadKind;
    }
    return SocketPosix::ReadSome(static_cast<int>(socket), bytes, count, done, kReadError);
}

SocketResult CNetServerPosix::Write(uint64_t socket, const uint8_t* bytes, size_t count)
{
    if (m_kind != kSocketStream) {
        return m_kind == kSocketDatagram ? kSocketError : kSocketBadKind;
    }
    return SocketPosix::WriteBlock(static_cast<int>(socket), bytes, count, kWriteError);
}

// Like ReadSome, progress lives in the caller's done, not in this class.
SocketResult CNetServerPosix::WriteSome(uint64_t socket, const uint8_t* bytes, size_t count, size_t& done)
{
    if (m_kind != kSocketStream) {
        return m_kind == kSocketDatagram ? kSocketError : kSocketBadKind;
    }
    return SocketPosix::WriteSome(static_cast<int>(socket), bytes, count, done, kWriteError);
}

bool CNetServerPosix::CloseSocket(uint64_t socket)
{
    if (socket == kNoSocket) {
        return false;
    }
    SocketPosix::DrainAndClose(static_cast<int>(socket));
    return true;
}

// Can be called repeatedly, also after a failed Start: the listener is reset to -1, so it is
// closed once. PollAccept then returns at once.
bool CNetServerPosix::Stop()
{
    if (m_listener >= 0) {
        close(m_listener);
        m_listener = -1;
    }
    m_open.store(0);
    return true;
}

ClientData CNetServerPosix::GetAddress() const
{
    // The -1 of a closed listener is translated to kNoSocket, the value callers test for, instead
    // of being cast to a large number.
    return ClientData{m_port, m_address, m_listener < 0 ? kNoSocket : static_cast<uint64_t>(m_listener)};
}

void CNetServerPosix::PollAccept()
{
    if (m_listener < 0) {
        return;
    }
    // Skipped and refused connections use up a turn too, so the pass stays bounded even when every
    // accept fails.
    for (int accepted = 0; accepted < kAcceptsPerPass; ++accepted) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const int fd = accept(m_listener, reinterpret_cast<sockaddr*>(&peer), &length);
        if (fd < 0) {
            // A connection that was reset while it waited is skipped; anything else (nothing left) ends the poll.
            if (errno == ECONNABORTED || errno == EINTR) {
                // These errors concern one connection or one interrupted call, and others may
                // still be waiting behind it.
                continue;
            }
            return;
        }
        // A peer whose address cannot be had (it left already) is refused; the host goes on serving the others.
        sockaddr_in named{};
        socklen_t namedLength = sizeof(named);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&named), &namedLength) != 0 ||
            !SocketPosix::SetNonBlocking(fd)) {
            DebugLog(kLogWarning, kLogChannelNetwork, "Refused a connection without a peer address");
            close(fd);
            continue;
        }
        const ClientData client{named.sin_port, named.sin_addr.s_addr, static_cast<uint64_t>(fd)};
        // Returning true hands the socket to the callback's side; with false or no callback it is
        // still owned here and must be closed, or the descriptor would leak.
        if (!m_onAccept || !m_onAccept(client)) {
            SocketPosix::DrainAndClose(fd);
        }
    }
}

}  // namespace Network
