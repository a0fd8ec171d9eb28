/*
 * Translates item messages into calls on IItemLink and keeps no state between them. On a client,
 * the host's messages are replayed on the local copy of the drops; on the host, a player's
 * requests are carried out for the sender. A message of a known type is claimed even when its body
 * does not parse, and then has no effect.
 */
#include "network/packet_inventory.h"

#include "network/item_link.h"
#include "network/item_records.h"

namespace Network {

bool CPacketInventory::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgItemDrop: {
        Multiverse::ItemDropPacket drop;
        if (drop.Read(body)) {
            m_link->RestoreDrop(drop.m_chunk, drop.m_drop);
        }
        return true;
    }
    case kMsgItemDropPush: {
        Multiverse::ItemDropPushPacket push;
        if (push.Read(body)) {
            m_link->PushDrop(push.m_chunk, push.m_key, push.m_face);
        }
        return true;
    }
    case kMsgItemDropShift: {
        Multiverse::ItemDropShiftPacket shift;
        if (shift.Read(body)) {
            m_link->ShiftDrop(shift.m_chunk, shift.m_key, shift.m_shift);
        }
        return true;
    }
    case kMsgItemPickup: {
        Multiverse::ItemPickupPacket pickup;
        if (pickup.Read(body)) {
            m_link->TakeDrop(pickup.m_chunk, pickup.m_key);
            // The host gave the items whether or not this copy still showed the drop, from the bar slot it says.
            m_link->GiveLocal(pickup.m_itemId, pickup.m_count, pickup.m_barSlot);
        }
        return true;
    }
    case kMsgItemRemoval: {
        Multiverse::ItemRemovalPacket removal;
        if (removal.Read(body)) {
            // A fade of 0 takes the drop away at once and 1 lets it fade; other values are claimed
            // and leave the drop as it is.
            if (removal.m_fade == 0) {
                m_link->TakeDrop(removal.m_chunk, removal.m_key);
            } else if (removal.m_fade == 1) {
                m_link->FadeDrop(removal.m_chunk, removal.m_key);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool CPacketInventory::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    // The player acted for is the one on this connection, and no record is asked for that number.
    const auto sender = static_cast<uint32_t>(client);
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgItemBarSelection: {
        Actors::PlayerItemBarSelectionPacket selection;
        if (selection.Read(body)) {
            m_link->SelectSlot(sender, selection.m_slot);
        }
        return true;
    }
    case kMsgDropSelected: {
        Actors::PlayerDropSelectedPacket request;
        if (request.Read(body)) {
            m_link->DropFromBarSlot(sender, request);
        }
        return true;
    }
    case kMsgInvChange: {
        Actors::PlayerInvChangePacket click;
        // Only buttons 0 and 1 reach the link; a click with another value is claimed and ignored.
        if (click.Read(body) && (click.m_button == 0 || click.m_button == 1)) {
            m_link->Click(sender, click);
        }
        return true;
    }
    // The one request here whose body is not read: the sender is all it needs, so its content
    // cannot make it fail.
    case kMsgReturnHeld:
        m_link->ReturnHeld(sender);
        return true;
    case kMsgDropHeld: {
        Actors::PlayerDropHeldPacket request;
        if (request.Read(body)) {
            m_link->DropHeld(sender, request);
        }
        return true;
    }
    default:
        return false;
    }
}

}  // namespace Network
