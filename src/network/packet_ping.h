#pragma once
// Answers and measures pings (messages 7 and 8). On the host it keeps, per player, when the last ping went out and
// whether it is still unanswered; a pawn's ping part asks for a ping every 60 s through PushToClient.
// Network thread: receives; any thread: PushToClient. m_lock guards the table and the held record.

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "network/connection_records.h"
#include "network/packet_handler.h"

namespace Network {

class CPacketPing : public CPacketHandler {
public:
    using Ping = PingPacket;

    struct PingState {
        int64_t m_sentNanoseconds = 0;
        bool m_waiting = false;
        float m_roundTrip = 0.0f;
    };

    using CPacketHandler::CPacketHandler;

    // 7: send a ping to that client, or, when the previous one is unanswered, queue its disconnect (answers false).
    bool PushToClient(int32_t client, uint32_t type) override;
    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

    // Whole milliseconds in seconds: floor((answer - sent) / 1e6) * 0.001.
    static float RoundTripSeconds(int64_t sentNanoseconds, int64_t answerNanoseconds);

    Ping GetLastPing() const;
    void Forget(uint32_t client);

private:
    mutable std::mutex m_lock;
    Ping m_ping;
    std::unordered_map<uint32_t, PingState> m_states;
};

}  // namespace Network
