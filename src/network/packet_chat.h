#pragma once
// The packet manager's handler of chat lines (message 51): a client shows what the host sends; the host shows a
// client's line and sends it on to every client, its author included. Lines of one unit (only the terminating zero)
// are empty and claimed without effect.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class IChatLink;

class CPacketChat : public CPacketHandler {
public:
    CPacketChat(CVoskNetwork* pNetwork, IChatLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 51.
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    // Claims 51.
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

private:
    IChatLink* m_link;
};

}  // namespace Network
