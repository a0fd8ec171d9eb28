/*
 * Checks the crafting trees built from an item list, the walk that finds craftable recipes, and
 * the crafting of a recipe into a player's held stack. In a tree each step down from the root uses
 * one unit of an item, so recipes with the same first units share nodes, and a recipe sits where
 * its last unit is taken. Craftable feeds item totals into that walk and returns result ids in the
 * order found. The Craft test goes around the trees: it picks a blueprint by list index and runs
 * it against a map of item counts.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "blocks/craft.h"
#include "blocks/crafting_list.h"
#include "item_list_suite.h"

namespace {

using namespace Actors;

class CraftingTest : public CItemListSuite {
protected:
    // Static suite functions hide the base versions instead of overriding them, so the base is
    // called by name. It has to come first, because the crafting list is built from s_list.
    static void SetUpTestSuite()
    {
        CItemListSuite::SetUpTestSuite();
        SetItemList(s_list);
        s_crafting = new CCraftingList(*s_list);
        s_crafting->Init();
    }
    static void TearDownTestSuite()
    {
        // Blueprints point at items, so the crafting list goes before the item list, and the
        // registered item list is cleared before it is deleted.
        s_crafting->Release();
        delete s_crafting;
        SetItemList(nullptr);
        CItemListSuite::TearDownTestSuite();
    }

    // The result ids the walk lists for these totals; the totals must come back unchanged.
    static std::vector<uint32_t> Craftable(const CCraftingList::Tree& tree,
                                           const std::vector<std::pair<int32_t, uint16_t>>& items)
    {
        CraftingTotals totals;
        for (const auto& [id, units] : items) {
            // The pairs are {id, units}, while a totals entry is built as {units, id}.
            totals.m_entries.push_back({units, id});
        }
        std::vector<ICraftingBlueprint*> found;
        // m_flat[0] is the root. The walk takes units from totals on its way down, so a unit it
        // failed to return would hide recipes in later branches.
        CCraftingList::CollectCraftable(totals, tree.m_flat[0], found);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(totals.m_entries[i].m_units, items[i].second) << "the walk gives back what it takes";
        }
        std::vector<uint32_t> ids;
        for (const ICraftingBlueprint* pBlueprint : found) {
            ids.push_back(pBlueprint->GetResultId());
        }
        return ids;
    }

    static inline CCraftingList* s_crafting = nullptr;
};

TEST_F(CraftingTest, TreesHoldTheRecipesAsBuilt)
{
    // The hand tree's 9 nodes are the root, one for WoodPlank's log and seven for Construct's 2 +
    // 3 + 2 units.
    EXPECT_EQ(s_crafting->m_handTree.m_nodeCount, 9u);
    EXPECT_EQ(s_crafting->m_handTree.m_blueprintCount, 2u);
    EXPECT_EQ(s_crafting->m_fullTree.m_nodeCount, 27u);
    EXPECT_EQ(s_crafting->m_fullTree.m_blueprintCount, 11u);
    // Init also hands the full tree to the construct block, which offers it when used.
    EXPECT_EQ(s_list->m_construct.m_fullTree, &s_crafting->m_fullTree);

    // The root's children in the order their first recipe added them; a node's children lie side by side.
    const CCraftingList::FlatNode& root = s_crafting->m_fullTree.m_flat[0];
    ASSERT_EQ(root.m_childCount, 5u);
    std::vector<uint32_t> rootChildren;
    for (uint32_t i = 0; i < root.m_childCount; ++i) {
        rootChildren.push_back(root.m_firstChild[i].m_itemId);
    }
    EXPECT_EQ(rootChildren, (std::vector<uint32_t>{OreCopper, WoodLog, WoodPlank, Stone, OreMetal}));
    // Below the first copper unit, OreMetal continues Beacon, and a second OreCopper continues
    // Storage, which needs two.
    const CCraftingList::FlatNode& copper = root.m_firstChild[0];
    ASSERT_EQ(copper.m_childCount, 2u);
    EXPECT_EQ(copper.m_firstChild[0].m_itemId, OreMetal);
    EXPECT_EQ(copper.m_firstChild[1].m_itemId, OreCopper);

    // Blueprints by list index, with the recipe table's contents.
    struct Recipe {
        uint32_t index;
        uint32_t result;
        uint8_t yield;
        std::vector<std::pair<uint32_t, uint32_t>> ingredients;  // {count, id}
    };
    const Recipe recipes[] = {
        {0, Beacon, 1, {{1, OreCopper}, {1, OreMetal}, {1, Crystal}}},
        {1, WoodPlank, 4, {{1, WoodLog}}},
        {4, Storage, 1, {{2, OreCopper}, {4, OreMetal}}},
        {5, Construct, 1, {{2, Stone}, {3, OreMetal}, {2, WoodLog}}},
        {6, TerminalEx, 1, {{3, OreMetal}, {2, Crystal}, {1, Gold}}},
        {10, FenceCopper, 2, {{1, OreCopper}}},
    };
    for (const Recipe& r : recipes) {
        const ICraftingBlueprint* pBlueprint = s_crafting->Find(r.index);
        ASSERT_NE(pBlueprint, nullptr);
        EXPECT_EQ(pBlueprint->GetListIndex(), r.index);
        EXPECT_EQ(pBlueprint->GetResultId(), r.result);
        EXPECT_EQ(pBlueprint->GetYield(), r.yield);
        // The loop below runs to the expected count, so a mismatch has to stop the test before it
        // asks for an ingredient the blueprint lacks.
        ASSERT_EQ(pBlueprint->GetIngredientCount(), r.ingredients.size());
        for (uint32_t i = 0; i < r.ingredients.size(); ++i) {
            EXPECT_EQ(pBlueprint->GetIngredient(i).m_count, r.ingredients[i].first);
            EXPECT_EQ(pBlueprint->GetIngredient(i).m_item->m_id, r.ingredients[i].second);
        }
    }
    // Eleven blueprints take the indexes 0 to 10, so 11 is the first without one.
    EXPECT_EQ(s_crafting->Find(11), nullptr);
}

TEST_F(CraftingTest, WalkListsWhatTheTotalsCanMake)
{
    const CCraftingList::Tree& full = s_crafting->m_fullTree;
    const std::vector<std::pair<int32_t, uint16_t>> plenty = {
        {Stone, 64}, {OreCopper, 64}, {OreMetal, 64}, {Crystal, 64}, {WoodLog, 64}, {WoodPlank, 64}, {Gold, 64}};
    // The order is depth first, with a node's own recipe before its children: FenceCopper at one
    // copper, then Beacon through copper and metal, then Storage through two coppers.
    EXPECT_EQ(Craftable(full, plenty),
              (std::vector<uint32_t>{FenceCopper, Beacon, Storage, WoodPlank, FenceWooden, StepsWooden, FenceStone,
                                     StepsStone, Construct, FenceSteel, TerminalEx}));
    EXPECT_EQ(Craftable(s_crafting->m_handTree, plenty), (std::vector<uint32_t>{WoodPlank, Construct}));

    struct Case {
        std::vector<std::pair<int32_t, uint16_t>> totals;
        std::vector<uint32_t> listed;
    };
    // The third row holds exactly Construct's 2 + 3 + 2 units and also lists WoodPlank, so the log
    // tried for WoodPlank must be back before Construct's branch is walked. An entry with 0 units
    // counts the same as a missing item.
    const Case cases[] = {
        {{{Stone, 1}}, {FenceStone}},
        {{{Stone, 3}}, {FenceStone, StepsStone}},
        {{{Stone, 2}, {OreMetal, 3}, {WoodLog, 2}}, {WoodPlank, FenceStone, Construct, FenceSteel}},
        {{{OreCopper, 2}, {OreMetal, 3}}, {FenceCopper, FenceSteel}},  // no Crystal, one OreMetal short
        {{}, {}},
        {{{Sand, 64}, {Stone, 0}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Craftable(full, c.totals), c.listed);
    }
}

// A player's bar and grid reduced to unit counts per item.
class CountedItems : public ICraftingInventory {
public:
    uint32_t CountItem(uint32_t itemId) const override
    {
        auto found = m_units.find(itemId);
        return found != m_units.end() ? found->second : 0;
    }
    // Takes as many units as there are and returns how many are still lacking.
    uint32_t RemoveItems(uint32_t itemId, uint32_t count) override
    {
        const uint32_t taken = std::min(count, CountItem(itemId));
        // An item used up stays in the map with 0 units and the test compares whole maps, so a
        // case that uses one up has to list it in itemsAfter with 0.
        m_units[itemId] -= taken;
        return count - taken;
    }
    std::map<uint32_t, uint32_t> m_units;
};

TEST_F(CraftingTest, CraftTakesIngredientsOnlyForWhatItMakes)
{
    // crafts is the value Craft returns and counts recipe runs, not items. In a HeldStack
    // initialiser the third value is the count and the fourth the item id.
    struct Case {
        const char* name;
        uint32_t blueprint;
        bool wholeStack;
        std::map<uint32_t, uint32_t> items;
        HeldStack held;
        uint32_t crafts;
        HeldStack heldAfter;
        std::map<uint32_t, uint32_t> itemsAfter;
    };
    // A run must fit the held stack of 64 whole: 60 + 4 fits, 61 + 4 = 65 does not. In the row
    // limited by its ingredients, 9 Stone allow 4 runs, 7 OreMetal allow 2 and 30 WoodLog allow
    // 15, so 2 runs take 4, 6 and 4 units. A stack already in the hand keeps its container kind
    // and slot.
    const Case cases[] = {
        {"one craft into an empty hand", 1, false, {{WoodLog, 3}}, {}, 1, {0, 0, 4, WoodPlank}, {{WoodLog, 2}}},
        {"a whole stack of a yield of 4 is 16 crafts", 1, true, {{WoodLog, 20}}, {}, 16, {0, 0, 64, WoodPlank},
         {{WoodLog, 4}}},
        {"limited by the ingredients", 5, true, {{Stone, 9}, {OreMetal, 7}, {WoodLog, 30}}, {}, 2,
         {0, 0, 2, Construct}, {{Stone, 5}, {OreMetal, 1}, {WoodLog, 26}}},
        {"60 held and a yield of 4: once", 1, true, {{WoodLog, 20}}, {1, 7, 60, WoodPlank}, 1,
         {1, 7, 64, WoodPlank}, {{WoodLog, 19}}},
        {"61 held: nothing made, nothing taken", 1, true, {{WoodLog, 20}}, {1, 7, 61, WoodPlank}, 0,
         {1, 7, 61, WoodPlank}, {{WoodLog, 20}}},
        {"another item in the hand", 1, false, {{WoodLog, 20}}, {0, 2, 5, Stone}, 0, {0, 2, 5, Stone},
         {{WoodLog, 20}}},
        {"missing an ingredient", 0, false, {{OreCopper, 1}, {OreMetal, 1}}, {}, 0, {}, {{OreCopper, 1}, {OreMetal, 1}}},
    };
    for (const Case& c : cases) {
        CountedItems items;
        items.m_units = c.items;
        HeldStack held = c.held;
        EXPECT_EQ(Craft(*s_crafting->Find(c.blueprint), c.wholeStack, items, held), c.crafts) << c.name;
        EXPECT_EQ(held.m_containerKind, c.heldAfter.m_containerKind) << c.name;
        EXPECT_EQ(held.m_slot, c.heldAfter.m_slot) << c.name;
        EXPECT_EQ(held.m_count, c.heldAfter.m_count) << c.name;
        EXPECT_EQ(held.m_itemId, c.heldAfter.m_itemId) << c.name;
        EXPECT_EQ(items.m_units, c.itemsAfter) << c.name;
    }
}

}  // namespace
