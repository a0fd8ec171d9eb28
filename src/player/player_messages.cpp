/*
 * Creates the five message handlers for one endpoint and installs each under its topic. The chat
 * handler works on the chat lines and the other four share the item link, so this object must live
 * as long as the endpoint can call them.
 */
#include "player/player_messages.h"

#include "network/packet_chat.h"
#include "network/packet_crafting.h"
#include "network/packet_inventory.h"
#include "network/packet_manager.h"
#include "network/packet_storage.h"
#include "network/packet_terminal.h"
#include "network/vosk_network.h"

namespace Life {

void CPlayerMessages::Attach(Network::CVoskNetwork* pEndpoint)
{
    using Manager = Network::CPacketManager;
    Manager& manager = pEndpoint->GetPacketManager();
    const auto install = [&](Manager::Topic topic, std::unique_ptr<Network::CPacketHandler> pHandler) {
        // The manager gets a plain pointer and m_handlers keeps the ownership. Growth of the
        // vector moves only the unique_ptr, so the handler's address stays valid.
        manager.SetTopicHandler(topic, pHandler.get());
        m_handlers.push_back(std::move(pHandler));
    };
    install(Manager::kTopicInventory, std::make_unique<Network::CPacketInventory>(pEndpoint, &m_items));
    install(Manager::kTopicCrafting, std::make_unique<Network::CPacketCrafting>(pEndpoint, &m_items));
    install(Manager::kTopicChat, std::make_unique<Network::CPacketChat>(pEndpoint, &m_chat));
    install(Manager::kTopicStorage, std::make_unique<Network::CPacketStorage>(pEndpoint, &m_items));
    install(Manager::kTopicTerminal, std::make_unique<Network::CPacketTerminal>(pEndpoint, &m_items));
}

}  // namespace Life
