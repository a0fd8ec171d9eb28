#pragma once
// The packet manager's handler of storage blocks: a player opens and closes its view of a storage (messages 52 and
// 53) and every other viewer learns of each take and put (54, 55); a client keeps its copy of the viewed storage and
// restores the drops of a storage that broke (56).
//
// The host applies a joined player's storage edits when it repeats that player's click or return (messages 34 and
// 35), which move the hand and the storage slot together; the take and put the client sends beside them are the
// same edit and are claimed without being applied again, so that no item is made or lost twice.
//
// Threads: the endpoint's network thread.

#include "network/packet_handler.h"

namespace Network {

class IItemLink;

class CPacketStorage : public CPacketHandler {
public:
    CPacketStorage(CVoskNetwork* pNetwork, IItemLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}

    // Claims 52 to 56.
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    // Claims 52 to 55.
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

private:
    IItemLink* m_link;
};

}  // namespace Network
