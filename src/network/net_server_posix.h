#pragma once
// The host's socket on POSIX: listens on every IPv4 address of the machine.

#include "network/net_server.h"

namespace Network {

class CNetServerPosix : public CNetServer {
public:
    ~CNetServerPosix() override;
    // Bind and listen on the port (0 takes a free one; GetAddress then tells which).
    bool Start() override;
    SocketResult Read(uint64_t socket, uint8_t* bytes, size_t count) override;
    SocketResult ReadSome(uint64_t socket, uint8_t* bytes, size_t count, size_t& done) override;
    SocketResult Write(uint64_t socket, const uint8_t* bytes, size_t count) override;
    SocketResult WriteSome(uint64_t socket, const uint8_t* bytes, size_t count, size_t& done) override;
    bool CloseSocket(uint64_t socket) override;
    bool Stop() override;
    void Shutdown() override { Stop(); }
    ClientData GetAddress() const override;
    void PollAccept() override;

private:
    int m_listener = -1;
};

}  // namespace Network
