// Which screen the input actions open and close: the game-state table of the head-up display, with what the
// local player looks at (a terminal block, a storage block, a construct block offering its full tree).

#include <initializer_list>
#include <string>

#include "game/game_info.h"
#include "hud/hud_fixture.h"
#include "hud/player_hud.h"
#include "network/packet.h"

namespace HudTest {

namespace {

using namespace Actors;
using State = App::CGameState::State;

constexpr uint16_t kNotATerminal = 5;

// One transition: the starting state, what the player is aimed at, the actions fired and the state
// expected after a single update. Every target is written again for every row, so the rows do not
// depend on their order.
struct Row {
    const char* what;
    State from;
    uint16_t terminalBlock;  // 0: none targeted
    bool storage;            // a storage block targeted
    bool fullTree;           // a construct block offers its tree
    // All of them are pending in the same update, so a row with two actions tests which one wins:
    // interact and inventory together on a storage block must end in the storage.
    std::initializer_list<uint32_t> actions;
    State to;
    // With 0 the row makes no claim about messages; it does not assert that nothing was sent.
    uint32_t sent;  // the message a client sends the host, 0 for none
};

class HudStates : public HudTestBase {
protected:
    void SetUp() override
    {
        HudTestBase::SetUp();
        m_items = MakeInterface(&m_client, 1, true);
        m_hud.BindInterface(m_items.get());
    }

    // Plays one row on the shared HUD. Messages are forgotten first, so that the count below
    // belongs to this row, and the storage panel is closed because an earlier row may have left it
    // open.
    void Run(const Row& row)
    {
        SCOPED_TRACE(row.what);
        m_client.Clear();
        m_hud.m_storage.Close();
        SetState(row.from);
        {
            TerminalBinding& binding = m_items->Binding();
            // The block id and the cell index are written under one lock, and the inner scope
            // gives it up before the frame runs.
            std::scoped_lock lock(binding.m_lock);
            binding.m_blockId = row.terminalBlock;
            binding.m_cellIndex = 7;
        }
        // An empty target is set explicitly, so that a storage block from the previous row cannot
        // block the inventory or chat action of this one.
        m_items->Storage().SetTarget(row.storage ? std::optional(StorageAt()) : std::nullopt);
        // The hand tree stands for having no construct block: with it interact leaves the state at
        // playing, with the full tree it opens the inventory.
        m_items->OfferCraftingTree(row.fullTree ? &PlayerTest::CraftingList().m_fullTree
                                                : &PlayerTest::CraftingList().m_handTree);
        for (uint32_t action : row.actions) {
            Fire(action);
        }
        Frame([&] { m_hud.UpdateGameState(); });
        EXPECT_EQ(State(), row.to);
        if (row.sent != 0) {
            EXPECT_EQ(m_client.Count(row.sent), 1u);
        }
        // Open panel and storage state must agree in both directions, so a row that ends elsewhere
        // also fails if the panel is left open.
        EXPECT_EQ(m_hud.m_storage.IsOpen(), row.to == App::CGameState::kStorage);
    }

    std::unique_ptr<CPlayerInterface> m_items;
    CPlayerHUD m_hud;
};

constexpr uint32_t kBack = CInputControls::kActionPause;
constexpr uint32_t kInteract = CInputControls::kActionInteract;
constexpr uint32_t kInventory = CInputControls::kActionInventory;
constexpr uint32_t kTerminal = CInputControls::kActionTerminal;
constexpr uint32_t kHudToggle = CInputControls::kActionHudToggle;
constexpr uint32_t kChat = CInputControls::kActionChat;

constexpr State kPlaying = App::CGameState::kPlaying;
constexpr State kInv = App::CGameState::kInventory;
constexpr State kStore = App::CGameState::kStorage;
constexpr State kTerm = App::CGameState::kTerminal;
constexpr State kChatting = App::CGameState::kChat;
constexpr State kPaused = App::CGameState::kPaused;

TEST_F(HudStates, InputActionsOpenAndCloseTheScreens)
{
    const Row rows[] = {
        {"inventory action opens the inventory", kPlaying, 0, false, false, {kInventory}, kInv, 0},
        {"chat action opens the chat", kPlaying, 0, false, false, {kChat}, kChatting, 0},
        {"action 20 keeps the chat shut", kPlaying, 0, false, false, {kHudToggle, kChat}, kPlaying, 0},
        {"interact alone with the hand tree opens nothing", kPlaying, 0, false, false, {kInteract}, kPlaying, 0},
        {"interact at a construct block opens the inventory", kPlaying, 0, false, true, {kInteract}, kInv, 0},
        {"interact on storage wins over the inventory action", kPlaying, 0, true, false, {kInteract, kInventory},
         kStore, Network::kMsgStorageOpen},
        {"a storage target blocks the inventory action", kPlaying, 0, true, false, {kInventory}, kPlaying, 0},
        {"a storage target blocks the chat action", kPlaying, 0, true, false, {kChat}, kPlaying, 0},
        {"interact on a terminal opens it", kPlaying, 20, false, false, {kInteract}, kTerm,
         Network::kMsgTerminalOpen},
        {"the terminal action opens an extended terminal", kPlaying, 22, false, false, {kTerminal}, kTerm,
         Network::kMsgTerminalOpen},
        {"the terminal action opens whatever block is bound", kPlaying, kNotATerminal, false, false, {kTerminal},
         kTerm, Network::kMsgTerminalOpen},
        {"interact on another bound block falls through to the storage", kPlaying, kNotATerminal, true, false,
         {kInteract}, kStore, Network::kMsgStorageOpen},
        {"interact on another bound block falls through to the crafting", kPlaying, kNotATerminal, false, true,
         {kInteract}, kInv, 0},
        {"inventory action closes the inventory", kInv, 0, false, false, {kInventory}, kPlaying, 0},
        {"back closes the inventory", kInv, 0, false, false, {kBack}, kPlaying, 0},
        {"chat does nothing in the inventory", kInv, 0, false, false, {kChat}, kInv, 0},
        {"back closes the storage", kStore, 0, true, false, {kBack}, kPlaying, 0},
        {"back closes the chat", kChatting, 0, false, false, {kBack}, kPlaying, 0},
        {"the inventory action does not leave the chat", kChatting, 0, false, false, {kInventory}, kChatting, 0},
        {"the terminal closes itself", kTerm, 20, false, false, {kBack, kInventory}, kTerm, 0},
        {"the pause menu keeps its state", kPaused, 0, false, false, {kInventory, kChat}, kPaused, 0},
    };
    for (const Row& row : rows) {
        Run(row);
    }
}

// Starts from a screen that was really opened. The table's row for leaving the storage only forces
// the state, with the panel closed, so it cannot show the close message.
TEST_F(HudStates, ClosingTheStorageScreenEndsTheView)
{
    Run({"open", kPlaying, 0, true, false, {kInteract}, kStore, Network::kMsgStorageOpen});
    m_client.Clear();
    // The storage block is still targeted; that blocks the inventory action while playing, but in
    // the storage screen the same action closes it.
    Fire(kInventory);
    Frame([&] { m_hud.UpdateGameState(); });
    EXPECT_EQ(State(), kPlaying);
    EXPECT_FALSE(m_hud.m_storage.IsOpen());
    EXPECT_EQ(m_client.Count(Network::kMsgStorageClose), 1u);
}

}  // namespace

}  // namespace HudTest
