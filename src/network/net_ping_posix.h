#pragma once
// The server pinger on POSIX sockets.

#include "network/net_ping.h"

namespace Network {

class CNetPingPosix : public CNetPing {
public:
    ~CNetPingPosix() override;
    bool Ping(const std::u16string* pHostName, uint16_t port, const ExternalData& context,
              CAsyncTask<int>& result) override;
    // A whole block, after checking the socket for a pending error; nothing yet sends zero bytes and answers 1.
    SocketResult Read(uint64_t socket, uint8_t* bytes, size_t count) override;
    SocketResult Write(uint64_t socket, const uint8_t* bytes, size_t count) override;
    void Stop() override;
    void CloseSocket(uint64_t socket) override;

    // Connect within 3 s; the attempt succeeds once the host has written something (its first message).
    static bool ConnectWithTimeout(uint64_t socket, uint32_t address, uint16_t port);

protected:
    void StartConnect(Request& request) override;
    void AbandonConnect(Request& request) override;
};

}  // namespace Network
