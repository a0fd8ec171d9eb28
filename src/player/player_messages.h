#pragma once
// The player state's side of the network: the inventory, crafting, chat, storage and terminal handlers of each
// endpoint, over the player registry, and the chat's lines. The game makes one beside its player registry and
// attaches it to the host and client endpoints; the head-up display draws and types into Chat().
//
// Threads: Attach on the main thread before the endpoints start; the handlers run on the endpoints' threads.

#include <memory>
#include <vector>

#include "network/packet_handler.h"
#include "player/chat_lines.h"
#include "player/player_items_link.h"

namespace Life {

class CPlayerMessages {
public:
    explicit CPlayerMessages(CLife* pLife) : m_items(pLife), m_chat(pLife) {}

    // Fills the endpoint's inventory, crafting, chat, storage and terminal slots with handlers of its own.
    void Attach(Network::CVoskNetwork* pEndpoint);

    CPlayerItemsLink& Items() { return m_items; }
    Actors::CChatLines& Chat() { return m_chat; }

private:
    CPlayerItemsLink m_items;
    Actors::CChatLines m_chat;
    std::vector<std::unique_ptr<Network::CPacketHandler>> m_handlers;
};

}  // namespace Life
