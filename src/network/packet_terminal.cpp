/*
 * Handles open and close on the host with one record type and one path: parse, change the
 * terminal's users through m_link, then echo the same record to the sender. The echo of a close is
 * what shuts the client's screen, while the echo of an open changes nothing there.
 */
#include "network/packet_terminal.h"

#include "network/storage_records.h"
#include "network/terminal_link.h"
#include "network/vosk_network.h"

namespace Network {

bool CPacketTerminal::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    switch (packet.m_type) {
    case kMsgTerminalOpen:
        // The host's answer to this player's own open: nothing more to do.
        return true;
    case kMsgTerminalClose:
        m_link->CloseLocalTerminal();
        return true;
    default:
        return false;
    }
}

bool CPacketTerminal::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    // Filtered first, so that below anything but an open is a close.
    if (packet.m_type != kMsgTerminalOpen && packet.m_type != kMsgTerminalClose) {
        return false;
    }
    Actors::TerminalOpenPacket request;
    if (!request.Read(packet.Body())) {
        return true;
    }
    const auto sender = static_cast<uint32_t>(client);
    const bool found = packet.m_type == kMsgTerminalOpen
                           ? m_link->AddTerminalUser(request.m_chunk, request.m_cell, sender)
                           : m_link->RemoveTerminalUser(request.m_chunk, request.m_cell, sender);
    // When the link answers false, nothing is sent back.
    if (found) {
        m_network->Send(packet.m_type, &request, kSendTarget, client);
    }
    return true;
}

}  // namespace Network
