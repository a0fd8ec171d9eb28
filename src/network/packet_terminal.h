#pragma once
// The packet manager's handler of terminal blocks: the host registers and releases a terminal's users (messages 57
// and 58) and answers the sender; a close from the host shuts the client's terminal screen.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class ITerminalLink;

class CPacketTerminal : public CPacketHandler {
public:
    CPacketTerminal(CVoskNetwork* pNetwork, ITerminalLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 57 and 58.
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    // Claims 57 and 58.
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

private:
    ITerminalLink* m_link;
};

}  // namespace Network
