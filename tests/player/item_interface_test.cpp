/*
 * Drives the player's item interface through clicks, crafting, bar selection, drops and closing
 * screens, then checks the slots, the hand and the messages recorded by the client or host
 * endpoint. A test builds an interface on one of the fixture's endpoints, seeds its containers
 * with Fill, Write or Hold, acts on it and compares the result. The game state lives in a
 * singleton shared by the tests: it decides whether Update empties the hand, so the fixture sets
 * it before a test and puts it back afterwards. The closing random run ties the operations
 * together by comparing item totals after each step.
 */
#include <gtest/gtest.h>

#include <random>

#include "blocks/item_id.h"
#include "network/item_records.h"
#include "network/storage_records.h"
#include "player/item_fixture.h"
#include "player/pawn_game_state.h"
#include "game/game_info.h"

namespace {

using namespace Actors;
using namespace PlayerTest;

constexpr int32_t kGrid = kContainerInventory;
constexpr int32_t kBar = kContainerItemBar;

// The base fixture is set up first and torn down last, so the game state changes while the base's
// own setup is in place. Tests that need the playing state switch to it themselves.
class ItemInterface : public ItemTestBase {
protected:
    void SetUp() override
    {
        ItemTestBase::SetUp();
        SetGameState(App::CGameState::kInventory);
    }
    void TearDown() override
    {
        // The state sits in a singleton that outlives the fixture, so without this reset a later
        // test outside this class would start with the inventory state.
        SetGameState(App::CGameState::kPlaying);
        ItemTestBase::TearDown();
    }
    static void SetGameState(int32_t state) { App::CGameInfo::Get().m_gameState.m_state = state; }
    // Puts the stack into grid slot 35 and picks it up.
    static void Hold(CPlayerInterface& items, ItemSlot stack)
    {
        // The hand must be empty beforehand, or the click would merge or swap instead of picking
        // up. The stack gets into the hand by a real click, which records slot 35 as its origin,
        // leaves that slot empty and, on a client, sends a message.
        Fill(items, kGrid, 35, stack);
        ASSERT_EQ(items.OnPrimaryClick({kGrid, 35, stack.m_count, stack.m_itemId}), 1);
    }
    static ItemSlot HeldSlot(CPlayerInterface& items)
    {
        // Held also carries a container and a slot; these are dropped here so that tests compare
        // only count and item.
        const ContainerClick held = items.Held();
        return {held.m_count, held.m_itemId};
    }
};

// One row of the click table: the state before, the click, and the state expected after it. A
// refused click must leave slot and hand as they were, so such rows repeat their starting values.
struct ClickCase {
    const char* name;
    ItemSlot before;      // the clicked slot (grid 0 unless the click says otherwise)
    ItemSlot held;        // the hand before
    // Carries the count and item the player saw in the slot, which may differ from what the slot
    // holds; a mismatch makes the click stale.
    ContainerClick click;
    int button;           // 0 primary, 1 secondary
    // 1 when the click is applied and 0 when it is refused. The test also uses it as the number of
    // messages expected from the client.
    uint8_t result;
    ItemSlot after;
    ItemSlot heldAfter;
};

TEST_F(ItemInterface, ClicksPlaceSwapSplitAndPlaceOneOnlyOnTheSlotThePlayerSaw)
{
    // Merging 40 onto 40 makes 80, so 64 stay in the slot and 16 in the hand. Splitting 5 moves 5
    // / 2 = 2 to the hand and leaves 3. Placing one onto a full stack moves nothing yet still
    // counts as applied, so it returns 1 and is sent.
    const ClickCase cases[] = {
        {"place into an empty slot", {}, {10, Dirt}, {kGrid, 0, 0, 0}, 0, 1, {10, Dirt}, {}},
        {"merge up to a full stack", {40, Dirt}, {40, Dirt}, {kGrid, 0, 40, Dirt}, 0, 1, {64, Dirt}, {16, Dirt}},
        {"swap with another item", {3, Stone}, {10, Dirt}, {kGrid, 0, 3, Stone}, 0, 1, {10, Dirt}, {3, Stone}},
        {"take a whole stack", {7, Sand}, {}, {kGrid, 0, 7, Sand}, 0, 1, {}, {7, Sand}},
        {"take the smaller half", {5, Sand}, {}, {kGrid, 0, 5, Sand}, 1, 1, {3, Sand}, {2, Sand}},
        {"a single item does not split", {1, Sand}, {}, {kGrid, 0, 1, Sand}, 1, 0, {1, Sand}, {}},
        {"one into an empty slot", {}, {10, Dirt}, {kGrid, 0, 0, 0}, 1, 1, {1, Dirt}, {9, Dirt}},
        {"one onto a full stack", {64, Dirt}, {10, Dirt}, {kGrid, 0, 64, Dirt}, 1, 1, {64, Dirt}, {10, Dirt}},
        {"one onto another item", {3, Stone}, {10, Dirt}, {kGrid, 0, 3, Stone}, 1, 0, {3, Stone}, {10, Dirt}},
        {"a Terminal is never picked up", {1, Terminal}, {}, {kGrid, 0, 1, Terminal}, 0, 0, {1, Terminal}, {}},
        {"a stale count is refused", {5, Sand}, {}, {kGrid, 0, 6, Sand}, 0, 0, {5, Sand}, {}},
        {"a slot seen empty but filled", {5, Sand}, {10, Dirt}, {kGrid, 0, 0, 0}, 0, 0, {5, Sand}, {10, Dirt}},
        {"a stale split is refused", {5, Sand}, {}, {kGrid, 0, 4, Sand}, 1, 0, {5, Sand}, {}},
        {"no bar slot past 7", {}, {10, Dirt}, {kBar, 9, 0, 0}, 0, 0, {}, {10, Dirt}},
        {"no grid slot past 35", {}, {10, Dirt}, {kGrid, 36, 0, 0}, 0, 0, {}, {10, Dirt}},
        {"the crafting panel holds no slots", {}, {10, Dirt}, {kContainerCrafting, 0, 0, 0}, 0, 0, {}, {10, Dirt}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_client.Clear();
        auto items = MakeInterface(&m_client, 1, true);
        if (c.held.m_count != 0) {
            Hold(*items, c.held);
        }
        // The grid slot with the clicked number is filled whatever container the click names. For
        // the bar and crafting rows this checks that a refused click did not land in the grid;
        // slot 36 lies outside the grid and is skipped.
        if (c.click.m_slot < kGridSlotCount) {
            Fill(*items, kGrid, c.click.m_slot, c.before);
        }
        // Hold made a click of its own, and its message must not be counted with the one under
        // test.
        m_client.Clear();
        const uint8_t result = c.button == 0 ? items->OnPrimaryClick(c.click) : items->OnSecondaryClick(c.click);
        EXPECT_EQ(result, c.result);
        if (c.click.m_slot < kGridSlotCount) {
            EXPECT_EQ(At(*items, kGrid, c.click.m_slot), c.after);
        }
        EXPECT_EQ(HeldSlot(*items), c.heldAfter);
        // A client tells the host exactly the clicks it applied, with the button and the slot as seen.
        const auto sent = m_client.Of(Network::kMsgInvChange);
        // An assertion rather than an expectation, because sent[0] is read next and must exist.
        ASSERT_EQ(sent.size(), c.result);
        if (c.result == 1) {
            PlayerInvChangePacket change;
            ASSERT_TRUE(change.Read(sent[0].body));
            EXPECT_EQ(change.m_button, c.button);
            EXPECT_EQ(change.m_slot, c.click.m_slot);
            EXPECT_EQ(change.m_count, c.click.m_count);
        }
    }
}

TEST_F(ItemInterface, AStackSwappedOntoTheTerminalTakesItIntoTheHand)
{
    auto items = MakeInterface(&m_host, 0, true);
    Hold(*items, {10, Dirt});
    // Bar slot 7 starts with the Terminal. With an empty hand this click would be refused, but
    // with a stack to leave in its place it is a plain swap.
    EXPECT_EQ(items->OnPrimaryClick({kBar, 7, 1, Terminal}), 1);
    EXPECT_EQ(At(*items, kBar, 7), (ItemSlot{10, Dirt}));
    EXPECT_EQ(HeldSlot(*items), (ItemSlot{1, Terminal}));
    // Nor does a Terminal go into a storage, which would scatter everything but it when broken.
    OpenStorage(*items);
    EXPECT_EQ(items->OnPrimaryClick({kContainerStorage, 0, 0, 0}), 0);
    EXPECT_EQ(StorageContents().GetSlot(0).m_count, 0);
}

TEST_F(ItemInterface, AddingFollowsTheBarFromTheSelectedSlotThenTheGrid)
{
    // AddItems returns the count that did not fit. The first 100 Stone split into 64 and 36; the
    // next 30 top up the 36 with 28 and put the remaining 2 into the next slot.
    auto items = MakeInterface(&m_host, 0, true);
    // Slot 7 is selected and holds the Terminal: the order runs 7, 0, 1 ...
    EXPECT_EQ(items->AddItems(Stone, 100), 0);
    EXPECT_EQ(At(*items, kBar, 0), (ItemSlot{64, Stone}));
    EXPECT_EQ(At(*items, kBar, 1), (ItemSlot{36, Stone}));
    EXPECT_EQ(items->AddItems(Stone, 30), 0);
    EXPECT_EQ(At(*items, kBar, 1), (ItemSlot{64, Stone}));
    EXPECT_EQ(At(*items, kBar, 2), (ItemSlot{2, Stone}));

    // No slot is empty and none holds Stone, so even the grid's nearly empty Sand stacks offer no
    // room and all 100 come back.
    items->Write([](PawnItemSlots& slots) {
        slots.m_bar.fill({64, Dirt});
        slots.m_grid.fill({1, Sand});
    });
    EXPECT_EQ(items->AddItems(Stone, 100), 100);
}

TEST_F(ItemInterface, ARefusedPlacementsLastItemGoesBackIntoItsEmptiedSlot)
{
    // Placing took the last Stone of bar slot 2; the refusal gives it back there, not onto the grid's Stone: the
    // host, which never took it, still has it in slot 2.
    auto items = MakeInterface(&m_client, 1, true);
    Fill(*items, kGrid, 0, {5, Stone});
    EXPECT_TRUE(items->ReturnOneToBarSlot(2, Stone));
    EXPECT_EQ(At(*items, kBar, 2), (ItemSlot{1, Stone}));
    EXPECT_EQ(At(*items, kGrid, 0), (ItemSlot{5, Stone}));
}

TEST_F(ItemInterface, CraftingMakesAtMostOneStackAndNothingIntoAFullHand)
{
    const CCraftingList& list = CraftingList();
    auto items = MakeInterface(&m_client, 1, true);
    Fill(*items, kGrid, 0, {40, WoodLog});
    m_client.Clear();
    // Yield 4: a whole stack is 16 crafts.
    ASSERT_TRUE(items->Craft(list.m_woodPlank, true));
    EXPECT_EQ(HeldSlot(*items), (ItemSlot{64, WoodPlank}));
    EXPECT_EQ(At(*items, kGrid, 0), (ItemSlot{24, WoodLog}));
    ASSERT_EQ(m_client.Count(Network::kMsgCraftingReq), 1u);
    PlayerCraftingReqPacket request;
    ASSERT_TRUE(request.Read(m_client.Of(Network::kMsgCraftingReq)[0].body));
    EXPECT_EQ(request.m_wholeStack, 1);
    EXPECT_EQ(request.m_blueprint, 1u);

    // A full hand makes nothing, takes nothing and asks the host for nothing.
    EXPECT_FALSE(items->Craft(list.m_woodPlank, false));
    EXPECT_EQ(At(*items, kGrid, 0), (ItemSlot{24, WoodLog}));
    EXPECT_EQ(m_client.Count(Network::kMsgCraftingReq), 1u);

    // 60 held and a yield of 4: one craft.
    ASSERT_EQ(items->OnPrimaryClick({kGrid, 1, 0, 0}), 1);
    Fill(*items, kGrid, 1, {});
    Hold(*items, {60, WoodPlank});
    // A whole stack is asked for, but 60 + 4 already reaches 64, so one craft runs and the logs
    // drop from 24 to 23.
    EXPECT_TRUE(items->Craft(list.m_woodPlank, true));
    EXPECT_EQ(HeldSlot(*items), (ItemSlot{64, WoodPlank}));
    EXPECT_EQ(At(*items, kGrid, 0), (ItemSlot{23, WoodLog}));
}

TEST_F(ItemInterface, ASelectionReachesTheHostAtMostOncePerSecond)
{
    SetGameState(App::CGameState::kPlaying);
    auto items = MakeInterface(&m_client, 1, true);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            items->Update();
        }
    };
    // The two selections fall within the same second, 20 updates apart. After 65 updates a single
    // message has gone out and it carries the later slot, 3, so the earlier choice is never sent.
    items->SelectSlot(2);
    frames(20);
    items->SelectSlot(3);
    frames(45);  // past one second
    const auto sent = m_client.Of(Network::kMsgItemBarSelection);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{3}));
    // Another second without a new selection sends nothing, so the message follows a change and
    // not the clock.
    frames(60);
    EXPECT_EQ(m_client.Count(Network::kMsgItemBarSelection), 1u);
}

TEST_F(ItemInterface, ClosingTheScreensReturnsTheHeldStackOrDropsWhatFitsNowhere)
{
    auto items = MakeInterface(&m_host, 0, true);
    Hold(*items, {20, Dirt});
    SetGameState(App::CGameState::kPlaying);
    // Update sees that no screen is open and empties the hand, here into slot 35, where the stack
    // was picked up.
    items->Update();
    EXPECT_EQ(At(*items, kGrid, 35), (ItemSlot{20, Dirt}));
    EXPECT_EQ(items->Held().m_itemId, 0);

    // The origin slot was filled meanwhile and every other slot is full: the stack lands at the drop point.
    SetGameState(App::CGameState::kInventory);
    const auto before = Totals(*items);
    ASSERT_EQ(items->OnPrimaryClick({kGrid, 35, 20, Dirt}), 1);
    // Written behind the interface's back while the 20 Dirt are in the hand. It replaces the
    // Terminal too, so the full comparison needs totals taken after this write, and the earlier
    // ones serve for Dirt alone.
    items->Write([](PawnItemSlots& slots) {
        slots.m_bar.fill({64, Stone});
        slots.m_grid.fill({64, Stone});
    });
    const auto filled = Totals(*items);
    SetGameState(App::CGameState::kPlaying);
    items->Update();
    EXPECT_EQ(items->Held().m_itemId, 0);
    EXPECT_EQ(Totals(*items)[Dirt], before.at(Dirt));
    // The totals include items lying in the world, so a dropped stack still counts and a lost or
    // doubled one would show.
    EXPECT_EQ(Totals(*items), filled);
    EXPECT_EQ(m_host.Count(Network::kMsgItemDrop), 1u);
}

TEST_F(ItemInterface, AStackTakenFromAStorageGoesBackThere)
{
    auto items = MakeInterface(&m_host, 0, true);
    OpenStorage(*items);
    StorageContents().SetSlot(8, {12, Sand});
    ASSERT_EQ(items->OnPrimaryClick({kContainerStorage, 8, 12, Sand}), 1);
    EXPECT_EQ(StorageContents().GetSlot(8).m_count, 0);
    // Closing the storage is enough to send the stack home; no Update is needed.
    items->CloseStorage();
    EXPECT_EQ(StorageContents().GetSlot(8).m_count, 12);
    EXPECT_EQ(items->Held().m_itemId, 0);
}

TEST_F(ItemInterface, NothingLeavesTheContainersForADropThatCannotBeMade)
{
    // The drop point lies in a chunk that is not loaded (beyond x = 16).
    for (Network::CVoskNetwork* pEndpoint : {static_cast<Network::CVoskNetwork*>(&m_host),
                                             static_cast<Network::CVoskNetwork*>(&m_client)}) {
        auto items = MakeInterface(pEndpoint, 1, true);
        items->SetDropPoint({40.5f, 12.5f, 4.5f, 1.0f});
        // Replaces the Terminal, which is never dropped and would let the check pass for the wrong
        // reason.
        Fill(*items, kBar, 7, {5, Stone});
        items->DropSelected(1);
        EXPECT_EQ(At(*items, kBar, 7), (ItemSlot{5, Stone}));
        Hold(*items, {9, Dirt});
        // A click on the world drops from the hand, the whole stack or a single item by button.
        // Returning 0 with the hand still at 9 shows that the drop point is checked before
        // anything is taken.
        EXPECT_EQ(items->OnPrimaryClick({kContainerWorld, 0, 0, 0}), 0);
        EXPECT_EQ(items->OnSecondaryClick({kContainerWorld, 0, 0, 0}), 0);
        EXPECT_EQ(HeldSlot(*items), (ItemSlot{9, Dirt}));
        // Nor does the host drop a joined player's items there.
        EXPECT_FALSE(items->DropFromBarSlot(7, Stone, 1, {40.5f, 12.5f, 4.5f, 1.0f}));
        EXPECT_FALSE(items->DropHeldAt(Dirt, 3, {40.5f, 12.5f, 4.5f, 1.0f}));
        EXPECT_EQ(HeldSlot(*items), (ItemSlot{9, Dirt}));
    }
    EXPECT_EQ(m_client.Count(Network::kMsgDropSelected) + m_client.Count(Network::kMsgDropHeld), 0u);
    EXPECT_EQ(m_host.Count(Network::kMsgItemDrop), 0u);
}

TEST_F(ItemInterface, ADropOfTheSelectedSlotTakesOneItemButNeverTheTerminal)
{
    auto items = MakeInterface(&m_host, 0, true);
    items->DropSelected(0);
    EXPECT_EQ(At(*items, kBar, 7), (ItemSlot{1, Terminal}));
    Fill(*items, kBar, 7, {5, Stone});
    items->DropSelected(0);
    EXPECT_EQ(At(*items, kBar, 7), (ItemSlot{4, Stone}));
    EXPECT_EQ(m_host.Count(Network::kMsgItemDrop), 1u);

    // The host's copy of a joined player consumes only what is all there.
    EXPECT_FALSE(items->ConsumeFromBarSlot(7, Stone, 5));
    EXPECT_EQ(At(*items, kBar, 7), (ItemSlot{4, Stone}));
    Fill(*items, kGrid, 3, {2, Stone});
    EXPECT_TRUE(items->ConsumeFromBarSlot(7, Stone, 5));
    EXPECT_EQ(items->CountItem(Stone), 1u);
}

// Every item is somewhere: in a container, in the hand, in the storage or lying in the world. Only crafting
// changes the totals, by what the recipe says.
TEST_F(ItemInterface, ItemsAreConservedOverARandomSequenceOfClicksCraftsAndDrops)
{
    const CCraftingList& list = CraftingList();
    auto items = MakeInterface(&m_host, 0, true);
    OpenStorage(*items);
    const int32_t kinds[] = {Stone, Dirt, WoodLog, WoodPlank, OreMetal, OreCopper, Sand};
    // A fixed seed repeats the same sequence on each run of a build, so a failing step can be
    // reproduced.
    std::mt19937 random(20261213);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    for (int i = 0; i < 30; ++i) {
        // What does not fit is ignored here and the storage writes may overwrite each other.
        // Neither matters, because the expected totals are taken only after the seeding.
        items->AddItems(static_cast<uint32_t>(kinds[pick(7)]), static_cast<uint8_t>(1 + pick(64)));
        StorageContents().SetSlot(static_cast<uint32_t>(pick(36)),
                                  {static_cast<uint8_t>(1 + pick(64)), kinds[pick(7)]});
    }
    // Builds a click from what the slot holds now, so that most clicks are current. A click on the
    // world has no slot to read and keeps the default value.
    const auto shown = [&](int32_t kind, uint32_t slot) -> ContainerClick {
        ItemSlot value;
        if (kind == kContainerStorage) {
            const InvSlot stored = StorageContents().GetSlot(slot);
            value = {stored.m_count, stored.m_itemId};
        } else if (kind == kContainerItemBar || kind == kContainerInventory) {
            value = At(*items, kind, slot);
        }
        // Now and then the player clicks on what the slot showed a moment ago.
        if (pick(8) == 0) {
            value.m_count = static_cast<uint8_t>(value.m_count + 1);
        }
        return {kind, slot, value.m_count, value.m_itemId};
    };
    std::map<int32_t, int> totals = Totals(*items);
    int crafts = 0;
    int drops = 0;
    for (int step = 0; step < 3000; ++step) {
        // Out of ten steps, about seven are clicks, and crafting, dropping and closing the screen
        // get one each.
        const int action = pick(10);
        if (action < 7) {
            const int32_t kind = pick(12) == 0 ? kContainerWorld : pick(3);
            const uint32_t slot = static_cast<uint32_t>(kind == kContainerItemBar ? pick(8) : pick(36));
            const ContainerClick click = shown(kind, slot);
            (pick(2) == 0 ? items->OnPrimaryClick(click) : items->OnSecondaryClick(click));
        } else if (action == 7) {
            const ICraftingBlueprint& blueprint = *list.m_blueprints[pick(11)];
            // Read before crafting, since the amount made is the growth of the hand. From 60
            // planks to 64 is 4 made, or 1 craft at a yield of 4; from an empty hand to 64 is 64
            // made, or 16 crafts.
            const ContainerClick held = items->Held();
            if (items->Craft(blueprint, pick(2) == 0)) {
                const ContainerClick after = items->Held();
                const int made = after.m_count - (held.m_itemId == after.m_itemId ? held.m_count : 0);
                const int times = made / blueprint.GetYield();
                totals[static_cast<int32_t>(blueprint.GetResultId())] += made;
                for (uint32_t k = 0; k < blueprint.GetIngredientCount(); ++k) {
                    const CraftingIngredient ingredient = blueprint.GetIngredient(k);
                    totals[static_cast<int32_t>(ingredient.m_item->m_id)] -=
                        times * static_cast<int>(ingredient.m_count);
                }
                // Map equality compares keys as well as counts, so a kind used up by crafting must
                // not linger as a zero entry.
                std::erase_if(totals, [](const auto& entry) { return entry.second == 0; });
                ++crafts;
            }
        } else if (action == 8) {
            items->SelectSlot(static_cast<uint8_t>(pick(8)));
            items->DropSelected(0);
            ++drops;
        } else {
            // Now and then a screen closes and the hand is emptied.
            SetGameState(App::CGameState::kPlaying);
            items->Update();
            SetGameState(App::CGameState::kInventory);
        }
        // Stops at the first mismatch, as the totals would stay wrong in the steps after it and
        // hide the one that caused it.
        ASSERT_EQ(Totals(*items), totals) << "after step " << step;
    }
    // Most random craft attempts may fail for lack of ingredients or a busy hand; this makes sure
    // the recipe accounting was really exercised.
    EXPECT_GT(crafts, 10);
    EXPECT_GT(drops, 10);
}

}  // namespace
