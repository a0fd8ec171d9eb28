#pragma once
// The single entry point through which an endpoint's network thread hands each received message to the topic
// handlers, in a fixed order on each side; the first handler that claims a message ends the dispatch. The
// connection, ping and world handlers live here; the topic handlers of players, items, crafting, chat, storage,
// terminals, chunks and creatures are attached by the game into their slots.

#include <array>

#include "core/object.h"
#include "network/packet_connection.h"
#include "network/packet_ping.h"
#include "network/packet_world.h"

namespace Network {

class CPacketManager : public IObject {
public:
    // Slots in dispatch order.
    enum Topic : int {
        kTopicPlayer = 0,
        kTopicInventory,
        kTopicCrafting,
        kTopicChat,
        kTopicStorage,
        kTopicTerminal,
        kTopicChunk,
        kTopicCreatures,
        kTopicCount,
    };

    explicit CPacketManager(CVoskNetwork* pNetwork);

    void SetTopicHandler(Topic topic, CPacketHandler* pHandler) { m_topics[topic] = pHandler; }

    void Start() override;
    void Stop() override;

    // Client dispatch: true only when the connection handler consumed the message (a refusal).
    bool HandleClientPacket(const Packet& packet);
    // Host dispatch: true when the connection handler claimed it (message 5: the client's disconnect is queued).
    bool HandleServerPacket(int32_t client, const Packet& packet);
    void SendWorldClock(int32_t client) { m_world.SendWorldClock(client); }

    CPacketConnection m_connection;
    CPacketPing m_ping;
    CPacketWorld m_world;

private:
    std::array<CPacketHandler*, kTopicCount> m_topics = {};
    CVoskNetwork* m_network;
};

}  // namespace Network
