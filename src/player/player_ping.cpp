/*
 * Update adds up frame time until it passes kInterval; SendPing then restarts the count and hands
 * the ping to the server's handler, and RecordRoundTrip later clears the outstanding mark. Update
 * releases m_lock before calling SendPing, which locks it again, because the mutex is not
 * recursive. SetOwner has to follow a Reset, which clears the id and the local flag but keeps
 * m_network.
 */
#include "player/player_ping.h"

#include <mutex>

#include "core/frame_context.h"
#include "network/vosk_server.h"

namespace Actors {

void CPlayerPing::Reset()
{
    std::unique_lock lock(m_lock);
    m_local = 0;
    m_playerId = 0;
    m_elapsed = 0.0f;
    m_roundTrip = 0.0f;
    m_outstanding = 0;
}

void CPlayerPing::SetOwner(uint32_t playerId, bool local, Network::CVoskNetwork* pNetwork)
{
    std::unique_lock lock(m_lock);
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_network = pNetwork;
}

void CPlayerPing::Update()
{
    {
        std::unique_lock lock(m_lock);
        // A null m_network fails the cast too, so no time is counted before SetOwner has supplied
        // a server.
        if (m_local != 0 || dynamic_cast<Network::CVoskServer*>(m_network) == nullptr) {
            return;
        }
        m_elapsed += App::CFrameContext::Get().m_frameClock.m_delta;
        if (!(m_elapsed > kInterval)) {
            return;
        }
    }
    SendPing();
}

void CPlayerPing::SendPing()
{
    Network::CVoskServer* pServer = nullptr;
    uint32_t playerId = 0;
    {
        std::unique_lock lock(m_lock);
        pServer = dynamic_cast<Network::CVoskServer*>(m_network);
        if (pServer == nullptr || m_local != 0) {
            return;
        }
        // Restarted before the outcome is known, so after a failed send Update waits another full
        // interval.
        m_elapsed = 0.0f;
        playerId = m_playerId;
    }
    // The handler sends the ping, or queues the disconnect when the previous one is still unanswered.
    const bool sent = pServer->GetPacketManager().m_ping.PushToClient(static_cast<int32_t>(playerId), Network::kMsgPing);
    std::unique_lock lock(m_lock);
    if (sent) {
        m_outstanding = 1;
    }
}

void CPlayerPing::RecordRoundTrip(float seconds)
{
    std::unique_lock lock(m_lock);
    m_outstanding = 0;
    m_roundTrip = seconds;
}

float CPlayerPing::RoundTrip() const
{
    std::shared_lock lock(m_lock);
    return m_roundTrip;
}

bool CPlayerPing::Outstanding() const
{
    std::shared_lock lock(m_lock);
    return m_outstanding != 0;
}

float CPlayerPing::Elapsed() const
{
    std::shared_lock lock(m_lock);
    return m_elapsed;
}

}  // namespace Actors
