#pragma once
// The host's socket: a listening socket plus reads and writes on the sockets it has accepted. The owner sets the
// kind and the port before Start; the accept callback is set once when the socket is built.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "network/socket_types.h"

namespace Network {

class CNetServer {
public:
    using AcceptCallback = std::function<bool(const ClientData&)>;

    // Far more than the listen queue holds, so one poll empties it; the bound keeps a pass short under a flood.
    static constexpr int kAcceptsPerPass = 64;

    virtual ~CNetServer() = default;
    virtual bool Start() = 0;
    // A whole block (see SocketPosix::ReadBlock).
    virtual SocketResult Read(uint64_t socket, uint8_t* bytes, size_t count) = 0;
    // Continue a block of which done bytes are in; kSocketNothingYet while incomplete.
    virtual SocketResult ReadSome(uint64_t socket, uint8_t* bytes, size_t count, size_t& done) = 0;
    virtual SocketResult Write(uint64_t socket, const uint8_t* bytes, size_t count) = 0;
    virtual SocketResult WriteSome(uint64_t socket, const uint8_t* bytes, size_t count, size_t& done) = 0;
    // Drain and close one accepted socket; false for kNoSocket.
    virtual bool CloseSocket(uint64_t socket) = 0;
    virtual bool Stop() = 0;
    virtual void Shutdown() = 0;
    virtual ClientData GetAddress() const = 0;
    // Accept every connection waiting to be accepted (at most kAcceptsPerPass), each through the accept callback.
    virtual void PollAccept() {}
    virtual void PollDatagram() {}

    std::atomic<unsigned char> m_open{0};
    uint16_t m_port = kDefaultPort;
    uint32_t m_address = 0;
    uint32_t m_kind = kSocketStream;
    uint32_t m_backlog = kListenBacklog;
    AcceptCallback m_onAccept;
};

}  // namespace Network
