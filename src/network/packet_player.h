#pragma once
// The packet manager's handler of the players' bodies: who is in the world, where each pawn is and how it turns,
// its actions, vitals, death and respawn. On a client it makes and removes the remote pawns and applies the host's
// view of every pawn; on the host it applies each client's movement and actions to that client's pawn and relays
// them to the others. The pawns themselves are the player registry's, reached through IPlayerLink.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class IPlayerLink;

class CPacketPlayer : public CPacketHandler {
public:
    CPacketPlayer(CVoskNetwork* pNetwork, IPlayerLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 9, 11, 12, 14, 40, 41, 42 and 43.
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    // Claims 12, 13, 42 and 43.
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

private:
    IPlayerLink* m_link;
};

}  // namespace Network
