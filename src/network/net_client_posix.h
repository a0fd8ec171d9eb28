#pragma once
// The client's socket on POSIX.

#include "network/net_client.h"

namespace Network {

class CNetClientPosix : public CNetClient {
public:
    // The longest Connect waits for the host to take the connection.
    static constexpr int kConnectMilliseconds = 5000;

    ~CNetClientPosix() override;
    // Look the host up (IPv4) and connect within kConnectMilliseconds. An address that does not resolve answers
    // false, like a refused connection.
    bool Connect() override;
    SocketResult Read(uint8_t* bytes, size_t count) override;
    SocketResult ReadSome(uint8_t* bytes, size_t count, size_t& done) override;
    SocketResult Write(const uint8_t* bytes, size_t count) override;
    SocketResult WriteSome(const uint8_t* bytes, size_t count, size_t& done) override;
    int Close() override;
    void Shutdown() override { Close(); }

private:
    int m_socket = -1;
};

// The first IPv4 address of a host name (the local host's own name when empty); false when it does not resolve.
// Shared with the server pinger.
bool ResolveIPv4(const std::u16string& hostName, uint16_t port, uint32_t& address);

}  // namespace Network
