#pragma once
// Carries the end of a connection (message 5) and the host's refusals (6), and holds the endpoint's status record.
// Network thread: receives. Main thread: reads the status. The kind and key are written and read together under
// m_statusLock.

#include <mutex>

#include "network/connection_records.h"
#include "network/packet_handler.h"

namespace Network {

class CPacketConnection : public CPacketHandler {
public:
    using ErrorCodePacket = Network::ErrorCodePacket;

    using CPacketHandler::CPacketHandler;

    bool QueryType(uint32_t type) override { return type == kMsgDisconnect; }
    bool PushToClient(int32_t client, uint32_t type) override;
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

    void SetStatus(int32_t kind, uint64_t noticeKey);
    ErrorCodePacket GetStatus() const;

private:
    mutable std::mutex m_statusLock;
    ErrorCodePacket m_status;
};

}  // namespace Network
