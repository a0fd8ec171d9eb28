/*
 * Routes storage messages to m_link. A client applies open, take, put and drop bodies only after
 * they parse; a body that fails is ignored, though its message still counts as claimed. The host
 * answers an open with the contents, to the asking client alone, and takes the player from the
 * connection's id, not from the body.
 */
#include "network/packet_storage.h"

#include "network/item_link.h"
#include "network/storage_records.h"
#include "network/vosk_network.h"

namespace Network {

bool CPacketStorage::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgStorageOpen: {
        Actors::StorageDataPacket data;
        if (data.Read(body)) {
            m_link->SetStorageContents(data.m_slots);
        }
        return true;
    }
    case kMsgStorageClose:
        m_link->ClearStorageView();
        return true;
    case kMsgStorageTake: {
        Actors::StorageModPacket take;
        if (take.Read(body)) {
            m_link->RemoveFromStorage(take.m_row, take.m_column, take.m_count);
        }
        return true;
    }
    case kMsgStoragePut: {
        Actors::StorageModPacket put;
        if (put.Read(body)) {
            m_link->AddToStorage(put.m_row, put.m_column, put.m_itemId, put.m_count);
        }
        return true;
    }
    case kMsgStorageDrop: {
        Actors::StorageDropPacket drops;
        if (drops.Read(body)) {
            for (uint32_t n = 0; n < drops.m_dropCount; ++n) {
                // Record n starts at n * kDropRecordBytes. subspan does not check its range, so
                // the loop relies on a count that Read accepted together with the records.
                m_link->RestoreDrop(drops.m_chunk, drops.m_drops.subspan(n * kDropRecordBytes, kDropRecordBytes));
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool CPacketStorage::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    const auto sender = static_cast<uint32_t>(client);
    const std::span<const uint8_t> body = packet.Body();
    switch (packet.m_type) {
    case kMsgStorageOpen: {
        Actors::StorageOpenPacket open;
        Actors::StorageDataPacket data;
        // OpenStorage fills data.m_slots, so the reply can be sent only after it succeeds; a
        // refused open gets no answer.
        if (open.Read(body) && m_link->OpenStorage(sender, open.m_chunk, open.m_cell, data.m_slots)) {
            m_network->Send(kMsgStorageOpen, &data, kSendTarget, client);
        }
        return true;
    }
    // The body is not read: the link is told only who closes.
    case kMsgStorageClose:
        m_link->CloseStorage(sender);
        return true;
    case kMsgStorageTake:
    case kMsgStoragePut:
        // Already applied with the click or return that made it (see the header).
        return true;
    default:
        return false;
    }
}

}  // namespace Network
