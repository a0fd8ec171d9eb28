#pragma once
// The packet manager's handler of item moves: on a client the items lying in the world (messages 27 to 31) and
// what the host gave the local player; on the host a joined player's own container moves (32 to 36), repeated on
// that player's pawn. The host alone makes drops; the pawns and drop stores are reached through IItemLink.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class IItemLink;

class CPacketInventory : public CPacketHandler {
public:
    CPacketInventory(CVoskNetwork* pNetwork, IItemLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 27 to 31.
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    // Claims 32 to 36.
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

private:
    IItemLink* m_link;
};

}  // namespace Network
