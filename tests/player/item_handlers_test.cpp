#include <gtest/gtest.h>

#include <random>

#include "blocks/item_id.h"
#include "game/game_info.h"
#include "network/item_records.h"
#include "network/packet_chat.h"
#include "network/packet_crafting.h"
#include "network/packet_inventory.h"
#include "network/packet_storage.h"
#include "network/packet_terminal.h"
#include "network/player_records.h"
#include "network/storage_records.h"
#include "network/wire_bytes.h"
#include "player/item_fixture.h"
#include "player/life.h"
#include "player/player_messages.h"
#include "world/physics_chunk.h"

namespace {

using namespace Actors;
using namespace PlayerTest;

constexpr int32_t kBar = kContainerItemBar;
constexpr uint32_t kJoined = 5;  // the client's player on both sides
constexpr uint32_t kOther = 6;   // a second joined player on the host

std::vector<uint8_t> Bytes(const Network::IPacketObj& record)
{
    std::vector<uint8_t> body(record.GetSize());
    record.Write(body.data());
    return body;
}

Network::Packet PacketOf(uint32_t type, std::vector<uint8_t>& body)
{
    return Network::Packet{type, static_cast<uint32_t>(body.size()), body.empty() ? nullptr : body.data()};
}

// A host and a client over the same small world, each with its registry, its handlers and the joined player's pawn;
// messages go from one recording endpoint to the other's handlers when the test delivers them.
class ItemHandlers : public ItemTestBase {
protected:
    void SetUp() override
    {
        ItemTestBase::SetUp();
        m_hostLife.m_world = m_world;
        m_clientLife.m_world = m_world;
        const Math::Vector4 at{4.5f, 11.975f, 4.5f, 1.0f};
        m_hostPawn = Join(m_hostLife, &m_host, kJoined, false, at);
        m_otherPawn = Join(m_hostLife, &m_host, kOther, false, at);
        m_clientPawn = Join(m_clientLife, &m_client, kJoined, true, at);
        m_clientLife.m_controller.m_pawn = m_clientPawn;
        for (CPlayerPawn* pPawn : {m_hostPawn.get(), m_otherPawn.get(), m_clientPawn.get()}) {
            Items(*pPawn).Write([](PawnItemSlots& slots) { slots = PawnItemSlots{}; });
            Items(*pPawn).SetDropPoint({4.5f, 12.5f, 4.5f, 1.0f});
        }
        App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kStorage;
    }
    void TearDown() override
    {
        App::CGameInfo::Get().m_gameState.m_state = App::CGameState::kPlaying;
        m_clientLife.m_controller.m_pawn = nullptr;
        ItemTestBase::TearDown();
    }
    std::shared_ptr<CPlayerPawn> Join(Life::CLife& life, Network::CVoskNetwork* pNetwork, uint32_t id, bool local,
                                      const Math::Vector4& at)
    {
        auto pawn = MakePawn(pNetwork, id, local, at);
        life.InsertPlayer(id, pawn);
        return pawn;
    }
    static CPlayerInterface& Items(CPlayerPawn& pawn) { return static_cast<CPlayerInterface&>(pawn.Interface()); }
    // 200 random sessions of the joined player's moves and the host's pickups; fails when a session ends with the
    // two copies of its containers apart.
    void PlayRandomSessions(bool selectionInFlight);

    // Every message the client sent, in order, through the host's handlers as from the joined player.
    void DeliverToHost()
    {
        std::vector<SentMessage> sent;
        {
            std::scoped_lock lock(m_client.m_lock);
            sent.swap(m_client.m_sent);
        }
        for (SentMessage& message : sent) {
            ToHost(message.type, message.body);
        }
    }
    bool ToHost(uint32_t type, std::vector<uint8_t> body)
    {
        const Network::Packet packet = PacketOf(type, body);
        bool consumed = false;
        for (Network::CPacketHandler* pHandler : HostHandlers()) {
            if (pHandler->ReceiveOnServer(static_cast<int32_t>(kJoined), packet, consumed)) {
                return true;
            }
        }
        return false;
    }
    // The host's messages addressed to the joined player (or to everyone), through the client's handlers.
    void DeliverToClient()
    {
        std::vector<SentMessage> sent;
        {
            std::scoped_lock lock(m_host.m_lock);
            sent.swap(m_host.m_sent);
        }
        for (SentMessage& message : sent) {
            const bool toJoined = message.mode == Network::kSendAll ||
                                  (message.mode == Network::kSendTarget && message.target == kJoined) ||
                                  (message.mode == Network::kSendAllButTarget && message.target != kJoined);
            if (toJoined) {
                ToClient(message.type, message.body);
            }
        }
    }
    bool ToClient(uint32_t type, std::vector<uint8_t> body)
    {
        const Network::Packet packet = PacketOf(type, body);
        bool consumed = false;
        for (Network::CPacketHandler* pHandler : ClientHandlers()) {
            if (pHandler->ReceiveOnClient(packet, consumed)) {
                return true;
            }
        }
        return false;
    }
    std::vector<Network::CPacketHandler*> HostHandlers()
    {
        return {&m_hostInventory, &m_hostCrafting, &m_hostStorage, &m_hostChat, &m_hostTerminal};
    }
    std::vector<Network::CPacketHandler*> ClientHandlers()
    {
        return {&m_clientInventory, &m_clientStorage, &m_clientChat, &m_clientTerminal};
    }
    // The client opens the storage block: its view follows its aim, and its request reaches the host.
    void OpenOnClient()
    {
        m_clientPawn->Interface().ViewStorage(StorageAt().m_chunk, StorageAt().m_cell);
        ASSERT_TRUE(Items(*m_clientPawn).Storage().Open());
        DeliverToHost();
        DeliverToClient();
    }
    ItemSlot ClientCopy(uint32_t slot)
    {
        const InvSlot value = Items(*m_clientPawn).Storage().Contents().GetSlot(slot);
        return {value.m_count, value.m_count != 0 ? value.m_itemId : 0};
    }
    ItemSlot HostStorage(uint32_t slot)
    {
        const InvSlot value = StorageContents().GetSlot(slot);
        return {value.m_count, value.m_count != 0 ? value.m_itemId : 0};
    }

    Life::CLife m_hostLife;
    Life::CLife m_clientLife;
    std::shared_ptr<CPlayerPawn> m_hostPawn;
    std::shared_ptr<CPlayerPawn> m_otherPawn;
    std::shared_ptr<CPlayerPawn> m_clientPawn;
    Life::CPlayerMessages m_hostMessages{&m_hostLife};
    Life::CPlayerMessages m_clientMessages{&m_clientLife};
    Network::CPacketInventory m_hostInventory{&m_host, &m_hostMessages.Items()};
    Network::CPacketCrafting m_hostCrafting{&m_host, &m_hostMessages.Items()};
    Network::CPacketStorage m_hostStorage{&m_host, &m_hostMessages.Items()};
    Network::CPacketChat m_hostChat{&m_host, &m_hostMessages.Chat()};
    Network::CPacketTerminal m_hostTerminal{&m_host, &m_hostMessages.Items()};
    Network::CPacketInventory m_clientInventory{&m_client, &m_clientMessages.Items()};
    Network::CPacketStorage m_clientStorage{&m_client, &m_clientMessages.Items()};
    Network::CPacketChat m_clientChat{&m_client, &m_clientMessages.Chat()};
    Network::CPacketTerminal m_clientTerminal{&m_client, &m_clientMessages.Items()};
};

TEST_F(ItemHandlers, AStoragePutAndTakeOverTheWireMoveTheItemsOnBothSidesAndReachTheOtherViewerOnly)
{
    StorageContents().SetSlot(7, {4, Sand});
    OpenOnClient();
    EXPECT_EQ(ClientCopy(7), (ItemSlot{4, Sand}));
    // A second player views the same storage on the host.
    Items(*m_otherPawn).Storage().SetTarget(StorageAt());

    Fill(Items(*m_clientPawn), kBar, 0, {10, Stone});
    Fill(Items(*m_hostPawn), kBar, 0, {10, Stone});
    ASSERT_EQ(Items(*m_clientPawn).OnPrimaryClick({kBar, 0, 10, Stone}), 1);
    ASSERT_EQ(Items(*m_clientPawn).OnPrimaryClick({kContainerStorage, 3, 0, 0}), 1);
    DeliverToHost();
    EXPECT_EQ(HostStorage(3), (ItemSlot{10, Stone}));
    EXPECT_EQ(At(Items(*m_hostPawn), kBar, 0), ItemSlot{});
    EXPECT_EQ(Items(*m_hostPawn).Held().m_count, 0);
    const auto puts = m_host.Of(Network::kMsgStoragePut);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].mode, Network::kSendTarget);
    EXPECT_EQ(puts[0].target, static_cast<int32_t>(kOther));

    // Half of the sand into the bar: the split on the storage slot, then the place.
    ASSERT_EQ(Items(*m_clientPawn).OnSecondaryClick({kContainerStorage, 7, 4, Sand}), 1);
    ASSERT_EQ(Items(*m_clientPawn).OnPrimaryClick({kBar, 2, 0, 0}), 1);
    DeliverToHost();
    EXPECT_EQ(HostStorage(7), (ItemSlot{2, Sand}));
    EXPECT_EQ(At(Items(*m_hostPawn), kBar, 2), (ItemSlot{2, Sand}));
    EXPECT_EQ(ClientCopy(7), HostStorage(7));
    EXPECT_EQ(ClientCopy(3), HostStorage(3));

    // Closing leaves the viewers: a later edit by the other player reaches nobody.
    ASSERT_TRUE(ToHost(Network::kMsgStorageClose, Bytes(StorageOpenPacket{})));
    EXPECT_FALSE(Items(*m_hostPawn).Storage().Target().has_value());
}

TEST_F(ItemHandlers, TheViewersCopyFollowsTheHostsTakesAndPutsAndEmptiesOnClose)
{
    StorageContents().SetSlot(0, {9, Dirt});
    OpenOnClient();
    StorageModPacket edit;
    edit.m_chunk = StorageAt().m_chunk;
    edit.m_cell = StorageAt().m_cell;
    edit.m_count = 4;
    ASSERT_TRUE(ToClient(Network::kMsgStorageTake, Bytes(edit)));
    EXPECT_EQ(ClientCopy(0), (ItemSlot{5, Dirt}));
    edit.m_row = 1;
    edit.m_column = 2;
    edit.m_itemId = Sand;
    edit.m_count = 3;
    ASSERT_TRUE(ToClient(Network::kMsgStoragePut, Bytes(edit)));
    EXPECT_EQ(ClientCopy(8), (ItemSlot{3, Sand}));
    ASSERT_TRUE(ToClient(Network::kMsgStorageClose, Bytes(StorageClosePacket{})));
    EXPECT_EQ(ClientCopy(0), ItemSlot{});
    EXPECT_EQ(ClientCopy(8), ItemSlot{});
}

TEST_F(ItemHandlers, AStorageOpenAnswersOnlyForAHeldChunkAndWithEmptySlotsWhereNoStorageIs)
{
    StorageOpenPacket open;
    open.m_chunk = StorageAt().m_chunk;
    open.m_cell = MakeCellIndex(5, 11, 5);
    ASSERT_TRUE(ToHost(Network::kMsgStorageOpen, Bytes(open)));
    const auto answers = m_host.Of(Network::kMsgStorageOpen);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].target, static_cast<int32_t>(kJoined));
    EXPECT_EQ(answers[0].body, std::vector<uint8_t>(180, 0));
    open.m_chunk = {40, 0, 40};
    ASSERT_TRUE(ToHost(Network::kMsgStorageOpen, Bytes(open)));
    EXPECT_EQ(m_host.Count(Network::kMsgStorageOpen), 1u);
}

TEST_F(ItemHandlers, ForgedOrVoidItemMessagesChangeNothingOnTheHost)
{
    StorageContents().SetSlot(0, {9, Dirt});
    Fill(Items(*m_hostPawn), kBar, 0, {3, Stone});
    const std::map<int32_t, int> before = Totals(Items(*m_hostPawn));

    Items(*m_hostPawn).Storage().SetTarget(StorageAt());
    PlayerInvChangePacket click;
    click.m_containerKind = kBar;
    click.m_slot = 20;  // past the bar
    click.m_count = 3;
    click.m_itemId = Stone;
    EXPECT_TRUE(ToHost(Network::kMsgInvChange, Bytes(click)));
    click.m_slot = 0;
    click.m_button = 2;
    EXPECT_TRUE(ToHost(Network::kMsgInvChange, Bytes(click)));
    click.m_button = 0;
    click.m_count = 5;  // not what the slot holds
    EXPECT_TRUE(ToHost(Network::kMsgInvChange, Bytes(click)));
    // A take or put on its own is the client's copy of an edit the host already made; alone it makes nothing.
    StorageModPacket put;
    put.m_chunk = StorageAt().m_chunk;
    put.m_cell = StorageAt().m_cell;
    put.m_itemId = Crystal;
    put.m_count = 64;
    EXPECT_TRUE(ToHost(Network::kMsgStoragePut, Bytes(put)));
    EXPECT_TRUE(ToHost(Network::kMsgStorageTake, Bytes(put)));
    // Five dropped of three held; a held drop of an item not held; a blueprint past the list.
    PlayerDropSelectedPacket drop;
    drop.m_count = 5;
    drop.m_itemId = Stone;
    drop.m_dropPoint = {4.5f, 12.5f, 4.5f};
    EXPECT_TRUE(ToHost(Network::kMsgDropSelected, Bytes(drop)));
    PlayerDropHeldPacket held;
    held.m_count = 1;
    held.m_itemId = Stone;
    held.m_dropPoint = {4.5f, 12.5f, 4.5f};
    EXPECT_TRUE(ToHost(Network::kMsgDropHeld, Bytes(held)));
    PlayerCraftingReqPacket craft;
    craft.m_blueprint = 11;
    EXPECT_TRUE(ToHost(Network::kMsgCraftingReq, Bytes(craft)));
    EXPECT_EQ(Totals(Items(*m_hostPawn)), before);
    EXPECT_EQ(At(Items(*m_hostPawn), kBar, 0), (ItemSlot{3, Stone}));
    EXPECT_EQ(m_host.Count(Network::kMsgItemDrop), 0u);

    // A dead player's messages are void: its items lie in the world.
    m_hostPawn->Vitals().Die(m_hostPawn->Position());
    drop.m_count = 1;
    EXPECT_TRUE(ToHost(Network::kMsgDropSelected, Bytes(drop)));
    EXPECT_EQ(m_host.Count(Network::kMsgItemDrop), 0u);
}

TEST_F(ItemHandlers, TheHostRepeatsAJoinedPlayersDropsCraftAndSelection)
{
    Fill(Items(*m_hostPawn), kBar, 0, {3, Stone});
    PlayerDropSelectedPacket drop;
    drop.m_count = 2;
    drop.m_itemId = Stone;
    drop.m_dropPoint = {4.5f, 12.5f, 4.5f};
    EXPECT_TRUE(ToHost(Network::kMsgDropSelected, Bytes(drop)));
    EXPECT_EQ(At(Items(*m_hostPawn), kBar, 0), (ItemSlot{1, Stone}));
    ASSERT_EQ(m_host.Count(Network::kMsgItemDrop), 1u);
    EXPECT_EQ(m_host.Of(Network::kMsgItemDrop)[0].mode, Network::kSendAll);

    // Wood planks from one log, as many as fit one stack.
    Fill(Items(*m_hostPawn), kBar, 1, {2, WoodLog});
    PlayerCraftingReqPacket craft;
    craft.m_blueprint = 1;
    craft.m_wholeStack = 1;
    EXPECT_TRUE(ToHost(Network::kMsgCraftingReq, Bytes(craft)));
    EXPECT_EQ(At(Items(*m_hostPawn), kBar, 1), ItemSlot{});
    EXPECT_EQ(Items(*m_hostPawn).Held().m_itemId, WoodPlank);

    PlayerItemBarSelectionPacket selection;
    selection.m_slot = 4;
    EXPECT_TRUE(ToHost(Network::kMsgItemBarSelection, Bytes(selection)));
    uint8_t selected = 0;
    Items(*m_hostPawn).Read([&](const PawnItemSlots& slots) { selected = slots.m_selected; });
    EXPECT_EQ(selected, 4);
}

TEST_F(ItemHandlers, AClientTakesTheHostsDropMessagesIntoItsChunksAndKeepsWhatThePickupGives)
{
    // A drop the host made, restored on the client; the shift and the fade act on it; the removal takes it.
    Multiverse::ItemDropRecord record = {};
    Math::VectorInt3 chunk;
    const float point[3] = {3.5f, 11.0f, 3.5f};
    ASSERT_TRUE(m_blocks.m_store.SpawnItemDrop(point, Dirt, 4, record, chunk));
    auto& drops = m_blocks.ChunkOf(3, 3).chunk->m_itemDrops;
    drops.Clear();
    Multiverse::ItemDropPacket restored;
    restored.m_drop = record;
    restored.m_chunk = chunk;
    EXPECT_TRUE(ToClient(Network::kMsgItemDrop, Bytes(restored)));
    ASSERT_EQ(drops.Count(), 1u);
    CItemDrops::Key key;
    drops.ForEach([&](const CItemDrops::Key& found, const CItemDrops::Data&) {
        key = found;
        return true;
    });
    const Multiverse::DropKeyRecord keyBytes = key.ToRecord();

    Multiverse::ItemDropShiftPacket shift;
    std::copy(keyBytes.begin(), keyBytes.end(), shift.m_key.begin());
    shift.m_chunk = chunk;
    shift.m_shift = {0.25f, 0.0f, 0.0f};
    EXPECT_TRUE(ToClient(Network::kMsgItemDropShift, Bytes(shift)));
    Multiverse::ItemRemovalPacket removal;
    removal.m_key = shift.m_key;
    removal.m_chunk = chunk;
    removal.m_fade = 1;
    EXPECT_TRUE(ToClient(Network::kMsgItemRemoval, Bytes(removal)));
    drops.Visit(key, [](CItemDrops::Data& drop) {
        EXPECT_FLOAT_EQ(drop.m_position[0], 3.75f);
        EXPECT_EQ(drop.m_valid, 0);
    });
    removal.m_fade = 0;
    EXPECT_TRUE(ToClient(Network::kMsgItemRemoval, Bytes(removal)));
    EXPECT_EQ(drops.Count(), 0u);

    // A pickup of a drop this copy never saw still gives the items.
    Multiverse::ItemPickupPacket pickup;
    pickup.m_key = shift.m_key;
    pickup.m_chunk = chunk;
    pickup.m_itemId = Sand;
    pickup.m_count = 6;
    EXPECT_TRUE(ToClient(Network::kMsgItemPickup, Bytes(pickup)));
    EXPECT_EQ(Totals(Items(*m_clientPawn)).at(Sand), 6);
}

// Sessions of random moves by the joined player, with the host's pickups in between, every message delivered in
// order. Adding and removing items start at the selected slot, which the client tells the host at most once a second
// on its own; both copies must still fill and empty the same slots, so they end equal, slot for slot. Once with
// every message delivered at each step, once with the client's selection reaching the host a step late, in which
// step the host picks something up for it still holding the old selection.
TEST_F(ItemHandlers, EveryRandomSessionEndsWithTheClientsAndTheHostsCopyEqualSlotForSlot)
{
    for (const bool selectionInFlight : {false, true}) {
        SCOPED_TRACE(selectionInFlight ? "the selection a step in flight" : "every message at once");
        PlayRandomSessions(selectionInFlight);
    }
}

void ItemHandlers::PlayRandomSessions(bool selectionInFlight)
{
    const CCraftingList& list = CraftingList();
    CPlayerInterface& client = Items(*m_clientPawn);
    CPlayerInterface& host = Items(*m_hostPawn);
    const int32_t kinds[] = {Stone, Dirt, WoodLog, WoodPlank, OreMetal, OreCopper, Sand};
    const auto setState = [](int32_t state) { App::CGameInfo::Get().m_gameState.m_state = state; };
    std::vector<SentMessage> inFlight;
    const auto deliver = [&] {
        std::vector<SentMessage> arriving;
        arriving.swap(inFlight);
        for (SentMessage& message : arriving) {
            ToHost(message.type, message.body);
        }
        std::vector<SentMessage> sent;
        {
            std::scoped_lock lock(m_client.m_lock);
            sent.swap(m_client.m_sent);
        }
        // A selection that is the last thing the client sent stays a step in flight; anything sent after it would
        // be behind it on the connection, and the host would meet other moves of the client's late as well.
        const bool holdLast = selectionInFlight && !sent.empty() && sent.back().type == Network::kMsgItemBarSelection;
        for (size_t i = 0; i < sent.size(); ++i) {
            if (holdLast && i + 1 == sent.size()) {
                inFlight.push_back(std::move(sent[i]));
            } else {
                ToHost(sent[i].type, sent[i].body);
            }
        }
        DeliverToClient();
    };
    int differing = 0;
    for (uint32_t session = 0; session < 200; ++session) {
        std::mt19937 random(session);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        // Both copies start empty, with the selection the host was told.
        for (CPlayerInterface* pItems : {&client, &host}) {
            pItems->Write([](PawnItemSlots& slots) { slots = PawnItemSlots{}; });
            pItems->TakeHeld();
        }
        client.SetHostSelection(0);
        for (const auto& chunk : m_blocks.m_chunks) {
            chunk->chunk->m_itemDrops.Clear();
        }
        bool open = false;
        setState(App::CGameState::kPlaying);
        for (int step = 0; step < 600; ++step) {
            // While its selection is on the way the client does nothing more: what meets it is the host's pickup.
            const int action = inFlight.empty() ? pick(10) : 0;
            if (action < 2) {
                // The host's pickup: what fitted its copy goes to the client.
                const int32_t id = kinds[pick(7)];
                const auto count = static_cast<uint8_t>(1 + pick(64));
                Multiverse::ItemPickupPacket pickup;
                pickup.m_itemId = id;
                pickup.m_count =
                    static_cast<uint8_t>(count - host.AddItems(static_cast<uint32_t>(id), count, pickup.m_barSlot));
                if (pickup.m_count != 0) {
                    ToClient(Network::kMsgItemPickup, Bytes(pickup));
                }
            } else if (action == 2 && !open) {
                // The item bar's wheel.
                client.Write([&](PawnItemSlots& slots) { slots.m_selected = static_cast<uint8_t>(pick(8)); });
            } else if (action == 3) {
                for (int frame = pick(40); frame >= 0; --frame) {
                    client.Update();
                }
            } else if (action < 7 && open) {
                const int32_t kind = pick(16) == 0 ? kContainerWorld : pick(2);
                const uint32_t slot = static_cast<uint32_t>(kind == kBar ? pick(8) : pick(36));
                const ItemSlot shown = kind == kContainerWorld ? ItemSlot{} : At(client, kind, slot);
                const ContainerClick click{kind, slot, shown.m_count, shown.m_itemId};
                (pick(2) == 0 ? client.OnPrimaryClick(click) : client.OnSecondaryClick(click));
            } else if (action == 7 && open) {
                client.Craft(*list.m_blueprints[static_cast<size_t>(pick(11))], pick(2) == 0);
            } else if (action == 7) {
                client.DropSelected(static_cast<int32_t>(kJoined));
            } else if (action == 8) {
                // The inventory screen opens or closes; closing returns the held stack.
                open = !open;
                setState(open ? App::CGameState::kInventory : App::CGameState::kPlaying);
                client.Update();
            }
            deliver();
        }
        setState(App::CGameState::kPlaying);
        for (int frame = 0; frame < 61; ++frame) {
            client.Update();
        }
        deliver();
        deliver();
        PawnItemSlots mine;
        PawnItemSlots theirs;
        client.Read([&](const PawnItemSlots& slots) { mine = slots; });
        host.Read([&](const PawnItemSlots& slots) { theirs = slots; });
        const bool same = mine.m_selected == theirs.m_selected && mine.m_bar == theirs.m_bar &&
                          mine.m_grid == theirs.m_grid && client.Held().m_count == 0 && host.Held().m_count == 0;
        if (!same && differing++ == 0) {
            ADD_FAILURE() << "session " << session << " is the first to end with the copies apart";
        }
    }
    EXPECT_EQ(differing, 0);
}

Actors::PlayerChatMessagePacket ChatLineOf(int32_t sender, const std::vector<uint8_t>& units)
{
    Actors::PlayerChatMessagePacket line;
    line.m_senderId = sender;
    line.m_units = static_cast<uint32_t>(units.size() / 2);
    line.m_text = units;
    return line;
}

TEST_F(ItemHandlers, ChatLinesReachTheHostAndEveryClientUnderTheSendersName)
{
    m_hostPawn->SetName(u"ann");
    m_clientPawn->SetName(u"ann");
    const std::vector<uint8_t> hello = Network::EncodeWireText(u"hello");
    EXPECT_TRUE(ToHost(Network::kMsgChat, Bytes(ChatLineOf(static_cast<int32_t>(kJoined), hello))));
    std::vector<std::u16string> shown;
    m_hostMessages.Chat().ForEachNewestFirst([&](const ChatLine& line) { shown.push_back(line.m_text); });
    EXPECT_EQ(shown, std::vector<std::u16string>{u"ann: hello"});
    const auto relayed = m_host.Of(Network::kMsgChat);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].mode, Network::kSendAll);

    // The author sees its own line when it comes back, coloured as its own; a system line has no name.
    DeliverToClient();
    EXPECT_TRUE(ToClient(Network::kMsgChat, Bytes(ChatLineOf(-1, Network::EncodeWireText(u"bob joined")))));
    std::vector<ChatLine> lines;
    m_clientMessages.Chat().ForEachNewestFirst([&](const ChatLine& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].m_text, u"ann: hello");
    EXPECT_EQ(lines[1].m_colour, kOwnLineColour);
    EXPECT_EQ(lines[0].m_text, u"bob joined");
    EXPECT_EQ(lines[0].m_colour, kSystemLineColour);

    // Empty lines and unknown senders show nothing and are not sent on.
    m_host.Clear();
    EXPECT_TRUE(ToHost(Network::kMsgChat, Bytes(ChatLineOf(static_cast<int32_t>(kJoined), {0, 0}))));
    EXPECT_TRUE(ToClient(Network::kMsgChat, Bytes(ChatLineOf(77, hello))));
    EXPECT_EQ(m_host.Count(Network::kMsgChat), 0u);
    EXPECT_EQ(m_hostMessages.Chat().Count(), 1u);
    EXPECT_EQ(m_clientMessages.Chat().Count(), 2u);
}

TEST_F(ItemHandlers, ChatLinesFadeFromFiveToTenSecondsAndTheOldestGoBeyondTheLimit)
{
    Actors::CChatLines& chat = m_hostMessages.Chat();
    chat.AddSystemLine(u"a");
    chat.Age(5.0f);
    chat.ForEachNewestFirst([](const ChatLine& line) { EXPECT_FLOAT_EQ(line.m_colour[3], 1.0f); });
    chat.Age(2.5f);
    chat.ForEachNewestFirst([](const ChatLine& line) { EXPECT_FLOAT_EQ(line.m_colour[3], 0.5f); });
    chat.Age(2.5f);
    chat.ForEachNewestFirst([](const ChatLine& line) { EXPECT_FLOAT_EQ(line.m_colour[3], 0.0f); });
    chat.AddSystemLine(u"b");
    chat.AddSystemLine(u"c");
    chat.Trim(2);
    std::u16string kept;
    chat.ForEachNewestFirst([&](const ChatLine& line) { kept += line.m_text; });
    EXPECT_EQ(kept, u"cb");
}

TEST_F(ItemHandlers, TypedLinesAndAnnouncementsGoOutAsTheHostShowsThem)
{
    Actors::CChatLines& chat = m_hostMessages.Chat();
    chat.SetNetwork(&m_host);
    m_hostLife.m_controller.m_pawn = m_otherPawn;
    m_otherPawn->SetName(u"host");
    m_hostPawn->SetName(u"ann");
    EXPECT_FALSE(chat.SendTypedLine(u""));
    EXPECT_EQ(m_host.Count(Network::kMsgChat), 0u);
    EXPECT_TRUE(chat.SendTypedLine(u"hi"));
    chat.AnnouncePlayer(kJoined, 0);
    chat.AnnouncePlayer(99, 1);
    const auto sent = m_host.Of(Network::kMsgChat);
    ASSERT_EQ(sent.size(), 3u);
    Actors::PlayerChatMessagePacket line;
    ASSERT_TRUE(line.Read(sent[0].body));
    EXPECT_EQ(line.m_senderId, static_cast<int32_t>(kOther));
    EXPECT_EQ(line.Text(), u"hi");
    ASSERT_TRUE(line.Read(sent[1].body));
    EXPECT_EQ(line.m_senderId, -1);
    EXPECT_EQ(sent[1].mode, Network::kSendAllButTarget);
    EXPECT_EQ(sent[1].target, static_cast<int32_t>(kJoined));
    // A player no longer registered: an empty line, which every receiver ignores.
    ASSERT_TRUE(line.Read(sent[2].body));
    EXPECT_EQ(line.m_units, 1u);
    std::vector<std::u16string> shown;
    chat.ForEachNewestFirst([&](const ChatLine& shownLine) { shown.push_back(shownLine.m_text); });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], u"host: hi");
    EXPECT_EQ(shown[1], u"ann joined the game");
    m_hostLife.m_controller.m_pawn = nullptr;
}

TEST_F(ItemHandlers, TerminalUsersComeAndGoOnTheHostAndOnlyAHeldChunkIsAnswered)
{
    WorldTest::TestChunk& chunk = m_blocks.ChunkOf(1, 1);
    chunk.Set(1, 11, 1, Terminal);
    chunk.chunk->SetBlock(MakeCellIndex(1, 11, 1), Terminal, 0x20);
    TerminalOpenPacket open;
    open.m_chunk = StorageAt().m_chunk;
    open.m_cell = MakeCellIndex(1, 11, 1);
    open.m_screenValue = 9;
    EXPECT_TRUE(ToHost(Network::kMsgTerminalOpen, Bytes(open)));
    auto& users = m_blocks.ChunkOf(1, 1).chunk->m_terminalUsers;
    EXPECT_TRUE(users.Visit(open.m_cell, [](const Physics::PlayerSet& set) { EXPECT_TRUE(set.contains(kJoined)); }));
    const auto answers = m_host.Of(Network::kMsgTerminalOpen);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, Bytes(open));
    EXPECT_TRUE(ToHost(Network::kMsgTerminalClose, Bytes(open)));
    users.Visit(open.m_cell, [](const Physics::PlayerSet& set) { EXPECT_FALSE(set.contains(kJoined)); });
    EXPECT_EQ(m_host.Count(Network::kMsgTerminalClose), 1u);
    open.m_chunk = {40, 0, 40};
    EXPECT_TRUE(ToHost(Network::kMsgTerminalOpen, Bytes(open)));
    EXPECT_EQ(m_host.Count(Network::kMsgTerminalOpen), 1u);
}

}  // namespace
