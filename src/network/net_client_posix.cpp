/*
 * Opens and runs one TCP connection over IPv4. Connect resolves the host name, connects a
 * non-blocking socket within a time limit, and only then fills in the members, so a failed attempt
 * leaves them as they were. Reads and writes pass the socket on to SocketPosix with this client's
 * error texts, and Close releases it. ResolveIPv4 is a free function that needs no client object.
 */
#include "network/net_client_posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "core/debug_log.h"
#include "core/fatal_exit.h"
#include "core/utf.h"
#include "network/socket_posix.h"

namespace Network {

namespace {

constexpr const char* kReadError = "Client Failed To Read TCP Packet.";
constexpr const char* kWriteError = "Client Failed To Send TCP Packet.";

// Letters, digits, '-' and '.', as host names and dotted addresses are written; anything else is a typo that no
// lookup should see.
bool IsHostNameText(const std::string& host)
{
    // 253 characters is the longest a DNS name can be when written out.
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Leaves address untouched on failure and otherwise gives it in network byte order, ready for a
// sockaddr_in. A local name that cannot be read ends in FatalExit, not in a false return.
bool ResolveIPv4(const std::u16string& hostName, uint16_t port, uint32_t& address)
{
    std::string host = Util::WideToUtf8(hostName);
    if (host.empty()) {
        char name[256] = {};
        // One byte less than the buffer is offered, so the last zero stays and a cut-off name is
        // still terminated.
        if (gethostname(name, sizeof(name) - 1) != 0) {
            App::FatalExit(App::kFatalLocalHostName, "the local host name cannot be obtained");
        }
        host = name;
    }
    if (!IsHostNameText(host)) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Not a host name: %s", host.c_str());
        return false;
    }
    addrinfo hints{};
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || results == nullptr) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Address lookup failed: %s", host.c_str());
        return false;
    }
    // Takes the first result, and copies it out before the list is freed.
    address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(results);
    return true;
}

// Inside a destructor the virtual call runs this class's own Close, so the socket is released
// here.
CNetClientPosix::~CNetClientPosix() { Close(); }

bool CNetClientPosix::Connect()
{
    if (m_kind != kSocketStream) {
        return false;
    }
    uint32_t address = 0;
    if (!ResolveIPv4(m_hostName, m_port, address)) {
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Non-blocking must be set before connect, or connect itself could wait far beyond the limit
    // given to poll.
    if (fd < 0 || !SocketPosix::SetNonBlocking(fd)) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(m_port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
        if (errno != EINPROGRESS) {
            close(fd);
            return false;
        }
        pollfd entry{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        // poll returns 0 when the time is up. A ready socket only means that the attempt has
        // ended, so SO_ERROR has to tell whether it succeeded.
        if (poll(&entry, 1, kConnectMilliseconds) <= 0 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            close(fd);
            return false;
        }
    }
    // Host order puts the first number of the dotted form in the top byte, where the shifts expect
    // it.
    const uint32_t host = ntohl(address);
    DebugLog(kLogInfo, kLogChannelNetwork, "Connected to server on %u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF,
             (host >> 8) & 0xFF, host & 0xFF);
    m_address = address;
    m_socket = fd;
    // Stored last, so a thread that sees m_open set also sees the socket.
    m_open.store(1);
    return true;
}

SocketResult CNetClientPosix::Read(uint8_t* bytes, size_t count)
{
    if (m_kind != kSocketStream) {
        return kSocketBadKind;
    }
    return SocketPosix::ReadBlock(m_socket, bytes, count, kReadError);
}

SocketResult CNetClientPosix::ReadSome(uint8_t* bytes, size_t count, size_t& done)
{
    if (m_kind != kSocketStream) {
        return kSocketBadKind;
    }
    return SocketPosix::ReadSome(m_socket, bytes, count, done, kReadError);
}

SocketResult CNetClientPosix::Write(const uint8_t* bytes, size_t count)
{
    if (m_kind != kSocketStream) {
        return kSocketBadKind;
    }
    return SocketPosix::WriteBlock(m_socket, bytes, count, kWriteError);
}

SocketResult CNetClientPosix::WriteSome(const uint8_t* bytes, size_t count, size_t& done)
{
    if (m_kind != kSocketStream) {
        return kSocketBadKind;
    }
    return SocketPosix::WriteSome(m_socket, bytes, count, done, kWriteError);
}

// Can be called again: m_socket is -1 after the first call, so the descriptor is not closed twice.
// The result is 1 either way.
int CNetClientPosix::Close()
{
    if (m_socket >= 0) {
        SocketPosix::DrainAndClose(m_socket);
        m_socket = -1;
    }
    m_open.store(0);
    return 1;
}

}  // namespace Network
