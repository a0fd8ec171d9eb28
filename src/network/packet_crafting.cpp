/*
 * Turns a client's crafting request into one Craft call for the client number of the connection.
 */
#include "network/packet_crafting.h"

#include "network/item_link.h"
#include "network/item_records.h"

namespace Network {

bool CPacketCrafting::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    if (packet.m_type != kMsgCraftingReq) {
        return false;
    }
    Actors::PlayerCraftingReqPacket request;
    // Indexes 0 to 10 pass; 11 and above are claimed but craft nothing.
    if (request.Read(packet.Body()) && request.m_blueprint < kBlueprintCount) {
        m_link->Craft(static_cast<uint32_t>(client), request.m_blueprint, request.m_wholeStack != 0);
    }
    return true;
}

}  // namespace Network
