/*
 * Moves the clock between the game link and the wire: the host reads it from its link and sends
 * it, a client writes it into its own.
 */
#include "network/packet_world.h"

#include "network/connection_records.h"
#include "network/game_link.h"
#include "network/vosk_network.h"

namespace Network {

bool CPacketWorld::PushToClient(int32_t client, uint32_t type)
{
    if (type != kMsgWorldClock) {
        return false;
    }
    SendWorldClock(client);
    return true;
}

bool CPacketWorld::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    if (packet.m_type != kMsgWorldClock) {
        return false;
    }
    Multiverse::WorldClockPingPacket clock;
    if (clock.Read(packet.Body())) {
        // Without a link the clock is dropped, yet the message stays claimed.
        if (IGameLink* link = m_network->GetLink()) {
            link->WriteWorldClock(clock);
        }
    }
    return true;
}

void CPacketWorld::SendWorldClock(int32_t client)
{
    Multiverse::WorldClockPingPacket clock;
    // Without a link the record goes out as constructed.
    if (IGameLink* link = m_network->GetLink()) {
        link->ReadWorldClock(clock);
    }
    m_network->Send(kMsgWorldClock, &clock, client == -1 ? kSendAll : kSendTarget, client);
}

}  // namespace Network
