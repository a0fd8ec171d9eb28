/*
 * Offers each message to the handlers in a fixed order until one claims it. The result does not
 * say whether the message was handled: a client returns the claiming handler's consumed flag, the
 * host returns true just for a claim by the connection handler. Topic slots may be empty and are
 * skipped.
 */
#include "network/packet_manager.h"

namespace Network {

CPacketManager::CPacketManager(CVoskNetwork* pNetwork)
    : m_connection(pNetwork), m_ping(pNetwork), m_world(pNetwork), m_network(pNetwork)
{
}

void CPacketManager::Start()
{
    m_connection.Start();
    for (CPacketHandler* pHandler : m_topics) {
        if (pHandler != nullptr) {
            pHandler->Start();
        }
    }
    m_world.Start();
}

void CPacketManager::Stop()
{
    m_connection.Stop();
    m_ping.Stop();
    for (CPacketHandler* pHandler : m_topics) {
        if (pHandler != nullptr) {
            pHandler->Stop();
        }
    }
    m_world.Stop();
}

bool CPacketManager::HandleClientPacket(const Packet& packet)
{
    bool consumed = false;
    // The ping handler is asked only if the connection handler did not claim the message.
    if (m_connection.ReceiveOnClient(packet, consumed) || m_ping.ReceiveOnClient(packet, consumed)) {
        return consumed;
    }
    // The crafting handler has no client side.
    for (int topic = 0; topic < kTopicCount; ++topic) {
        CPacketHandler* pHandler = m_topics[topic];
        if (topic != kTopicCrafting && pHandler != nullptr && pHandler->ReceiveOnClient(packet, consumed)) {
            return consumed;
        }
    }
    if (m_world.ReceiveOnClient(packet, consumed)) {
        return consumed;
    }
    return false;
}

bool CPacketManager::HandleServerPacket(int32_t client, const Packet& packet)
{
    bool consumed = false;
    if (m_connection.ReceiveOnServer(client, packet, consumed)) {
        return true;
    }
    // A claim here ends the dispatch but still returns false, as true is kept for a disconnect.
    if (m_ping.ReceiveOnServer(client, packet, consumed)) {
        return false;
    }
    // The loop stops after the chunk slot, so the creature slot behind it gets no messages on the
    // host.
    for (int topic = 0; topic <= kTopicChunk; ++topic) {
        CPacketHandler* pHandler = m_topics[topic];
        if (pHandler != nullptr && pHandler->ReceiveOnServer(client, packet, consumed)) {
            return false;
        }
    }
    return false;
}

}  // namespace Network
