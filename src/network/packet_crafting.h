#pragma once
// The packet manager's handler of crafting: a joined player's request (message 37) is crafted on the host from that
// player's own containers.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class IItemLink;

class CPacketCrafting : public CPacketHandler {
public:
    // The crafting list's blueprints, by list index.
    static constexpr uint32_t kBlueprintCount = 11;

    CPacketCrafting(CVoskNetwork* pNetwork, IItemLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 37.
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

private:
    IItemLink* m_link;
};

}  // namespace Network
