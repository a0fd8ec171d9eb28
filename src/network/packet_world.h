#pragma once
// Carries the world clock from the host to the clients (message 59).

#include "network/packet_handler.h"

namespace Network {

class CPacketWorld : public CPacketHandler {
public:
    using CPacketHandler::CPacketHandler;

    bool PushToClient(int32_t client, uint32_t type) override;
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;

    // Host: −1 sends to every client (mode 0), another id to that client only (mode 2).
    void SendWorldClock(int32_t client);
};

}  // namespace Network
