/*
 * Ends connections on both sides and carries the notice that explains a refusal. A client marks
 * its endpoint as dropped on either message, while the host queues the sender's disconnect.
 * SetStatus and GetStatus take the same lock, so a reader gets a kind and key that belong
 * together.
 */
#include "network/packet_connection.h"

#include "core/debug_log.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"

namespace Network {

void CPacketConnection::SetStatus(int32_t kind, uint64_t noticeKey)
{
    std::scoped_lock lock(m_statusLock);
    m_status.m_kind = kind;
    m_status.m_noticeKey = noticeKey;
}

ErrorCodePacket CPacketConnection::GetStatus() const
{
    std::scoped_lock lock(m_statusLock);
    return m_status;
}

bool CPacketConnection::PushToClient(int32_t client, uint32_t type)
{
    if (type == kMsgDisconnect) {
        return true;
    }
    if (type == kMsgError) {
        // Works on a copy, so the status lock is not held during the send.
        const ErrorCodePacket status = GetStatus();
        m_network->Send(kMsgError, &status, kSendTarget, client);
        return true;
    }
    return false;
}

bool CPacketConnection::ReceiveOnClient(const Packet& packet, bool& consumed)
{
    auto* client = dynamic_cast<CVoskClient*>(m_network);
    if (packet.m_type == kMsgDisconnect) {
        if (client != nullptr) {
            client->SetDropped();
        }
        consumed = true;
        // Unclaimed, so the manager goes on to ask its other handlers; a refusal is claimed and
        // ends the dispatch.
        return false;
    }
    if (packet.m_type == kMsgError) {
        ErrorCodePacket received;
        // Stored before the drop is set, so the notice is in place when the drop shows. An
        // unreadable refusal keeps the old status but still drops the client.
        if (received.Read(packet.Body())) {
            SetStatus(received.m_kind, received.m_noticeKey);
        }
        if (client != nullptr) {
            client->SetDropped();
        }
        consumed = true;
        return true;
    }
    return false;
}

bool CPacketConnection::ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed)
{
    if (packet.m_type != kMsgDisconnect) {
        return false;
    }
    DebugLog(kLogInfo, kLogChannelNetwork, "Disconnect!");
    if (auto* server = dynamic_cast<CVoskServer*>(m_network)) {
        server->QueueDisconnect(static_cast<uint32_t>(client), 0, 0);
    }
    consumed = true;
    return true;
}

}  // namespace Network
