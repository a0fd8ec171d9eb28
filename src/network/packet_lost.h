#pragma once
// The packet manager's handler of creatures on a client: the host's creatures appear, move and die (messages 44 to
// 46) through the creature registry, reached through ICreatureLink.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class ICreatureLink;

class CPacketLost : public CPacketHandler {
public:
    CPacketLost(CVoskNetwork* pNetwork, ICreatureLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 44 to 47.
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;

private:
    ICreatureLink* m_link;
};

}  // namespace Network
