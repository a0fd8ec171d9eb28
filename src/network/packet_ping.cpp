/*
 * Measures round trips and drops clients that leave a ping unanswered. The host marks a client as
 * waiting and sends it an empty ping, the client queues the same message back, and the host turns
 * the delay into seconds and sends the result to all clients. m_lock guards both the per-client
 * states and the last result; it is released before messages are sent or the game link is called.
 */
#include "network/packet_ping.h"

#include <chrono>

#include "core/debug_log.h"
#include "network/game_link.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"

namespace Network {

namespace {

// The steady clock does not jump when the system time is set. Its values are useful only as
// differences within this process.
int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

float CPacketPing::RoundTripSeconds(int64_t sentNanoseconds, int64_t answerNanoseconds)
{
    // Integer division cuts to whole milliseconds: 12,700,000 ns becomes 12 and then 0.012 s, and
    // anything under 1 ms becomes 0.
    const int64_t milliseconds = (answerNanoseconds - sentNanoseconds) / 1'000'000;
    return static_cast<float>(milliseconds) * 0.001f;
}

CPacketPing::Ping CPacketPing::GetLastPing() const
{
    std::scoped_lock lock(m_lock);
    return m_ping;
}

// Without this, a client that later gets the same number would inherit the old waiting mark and be
// dropped at its first ping.
void CPacketPing::Forget(uint32_t client)
{
    std::scoped_lock lock(m_lock);
    m_states.erase(client);
}

bool CPacketPing::PushToClient(int32_t client, uint32_t type)
{
    auto* server = dynamic_cast<CVoskServer*>(m_network);
    if (type != kMsgPing || server == nullptr || client < 0) {
        return false;
    }
    {
        std::scoped_lock lock(m_lock);
        PingState& state = m_states[static_cast<uint32_t>(client)];
        // The last ping is still open when the next one is due, so the caller's interval between
        // pushes is also the time a client has to answer.
        if (state.m_waiting) {
            DebugLog(kLogWarning, kLogChannelNetwork, "Force Disconnect (No Ping)!");
            server->QueueDisconnect(static_cast<uint32_t>(client), 0, 0);
            return false;
        }
        DebugLog(kLogInfo, kLogChannelNetwork, "Send Ping!");
        // Mark and time are set before the send, so that even an immediate answer finds them.
        state.m_waiting = true;
        state.m_sentNanoseconds = NowNanoseconds();
    }
    server->SendEmpty(kMsgPing, kSendTarget, client);
    return true;
}

bool CPacketPing::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    if (packet.m_type == kMsgPing) {
        if (auto* client = dynamic_cast<CVoskClient*>(m_network)) {
            client->QueueMessage(kMsgPing, 0, nullptr);
        }
        return true;
    }
    if (packet.m_type == kMsgPingTime) {
        Ping received;
        if (received.Read(packet.Body())) {
            {
                std::scoped_lock lock(m_lock);
                m_ping = received;
            }
            if (IGameLink* link = m_network->GetLink()) {
                link->OnRoundTrip(received.m_playerId, received.m_seconds);
            }
        }
        return true;
    }
    return false;
}

bool CPacketPing::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    if (packet.m_type != kMsgPing) {
        return false;
    }
    DebugLog(kLogInfo, kLogChannelNetwork, "Received Ping!");
    Ping outgoing;
    {
        std::scoped_lock lock(m_lock);
        m_ping.m_playerId = static_cast<uint32_t>(client);
        auto found = m_states.find(static_cast<uint32_t>(client));
        // Only an answer to a ping we sent is measured; an unasked 7 still produces the last known value.
        if (found != m_states.end() && found->second.m_waiting) {
            found->second.m_waiting = false;
            found->second.m_roundTrip = RoundTripSeconds(found->second.m_sentNanoseconds, NowNanoseconds());
        }
        // A client that was never pinged has no state and reports 0.
        m_ping.m_seconds = found != m_states.end() ? found->second.m_roundTrip : 0.0f;
        // Copied under the lock, so the link and the clients get the same pair even if m_ping
        // changes meanwhile.
        outgoing = m_ping;
    }
    if (IGameLink* link = m_network->GetLink()) {
        link->OnRoundTrip(outgoing.m_playerId, outgoing.m_seconds);
    }
    m_network->Send(kMsgPingTime, &outgoing, kSendAll, -1);
    return true;
}

}  // namespace Network
