#pragma once
// The client's socket: one outgoing connection to a host. The owner sets the kind, port and host name before
// Connect.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "network/socket_types.h"

namespace Network {

class CNetClient {
public:
    virtual ~CNetClient() = default;
    virtual bool Connect() = 0;
    virtual SocketResult Read(uint8_t* bytes, size_t count) = 0;
    virtual SocketResult ReadSome(uint8_t* bytes, size_t count, size_t& done) = 0;
    virtual SocketResult Write(const uint8_t* bytes, size_t count) = 0;
    virtual SocketResult WriteSome(const uint8_t* bytes, size_t count, size_t& done) = 0;
    virtual int Close() = 0;
    virtual void Shutdown() = 0;

    std::atomic<unsigned char> m_open{0};
    uint16_t m_port = kDefaultPort;
    uint32_t m_address = 0;
    uint32_t m_kind = kSocketStream;
    std::u16string m_hostName;  // empty: the local host's own name
};

}  // namespace Network
