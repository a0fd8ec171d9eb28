/*
 * Turns the recipes into two prefix trees and walks such a tree against item totals. Init sets up
 * the blueprints, spells them into linked nodes and then flattens those into arrays, in that
 * order. The walk reads only a flat array, spending one unit on the way into a node and returning
 * it on the way out.
 */
#include "blocks/crafting_list.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "blocks/item.h"
#include "blocks/item_list.h"

namespace Actors {

namespace {
std::atomic<const CCraftingList*> g_craftingList{nullptr};
}

void SetCraftingList(const CCraftingList* pList)
{
    // A thread that loads this pointer also sees the writes made before the store, so the list
    // must be complete by then.
    g_craftingList.store(pList);
}

const CCraftingList* GetCraftingList()
{
    return g_craftingList.load();
}

// The array order must match the list index given to each blueprint, because Find uses that index
// as the position here.
CCraftingList::CCraftingList(CItemList& items)
    : m_items(items),
      m_blueprints{&m_beacon,       &m_woodPlank,  &m_stepsWooden, &m_stepsStone, &m_storage,    &m_construct,
                   &m_terminalEx,   &m_fenceWooden, &m_fenceStone,  &m_fenceSteel, &m_fenceCopper}
{
}

void CCraftingList::Init()
{
    // The trees need finished blueprints: before Init the ingredient counts are 0, and such a
    // recipe would end on the root.
    for (ICraftingBlueprint* pBlueprint : m_blueprints) {
        pBlueprint->Init();
    }
    BuildTree(m_handTree, m_woodPlank);
    BuildTree(m_handTree, m_construct);
    FlattenTree(m_handTree);
    for (ICraftingBlueprint* pBlueprint : m_blueprints) {
        BuildTree(m_fullTree, *pBlueprint);
    }
    FlattenTree(m_fullTree);
    m_items.m_construct.m_fullTree = &m_fullTree;
}

void CCraftingList::Release()
{
    m_handTree.m_flat = {};
    m_fullTree.m_flat = {};
}

// Adds one node per ingredient unit and shares the nodes of a common start. With Beacon already in
// the tree, Storage (2 OreCopper, 4 OreMetal) reuses the first OreCopper node and adds five more.
void CCraftingList::BuildTree(Tree& tree, ICraftingBlueprint& blueprint)
{
    Node* pNode = &tree.m_root;
    for (uint32_t i = 0; i < blueprint.GetIngredientCount(); ++i) {
        const CraftingIngredient ingredient = blueprint.GetIngredient(i);
        const uint32_t itemId = ingredient.m_item != nullptr ? ingredient.m_item->m_id : 0;
        for (uint32_t unit = 0; unit < ingredient.m_count; ++unit) {
            auto found = std::find_if(pNode->m_children.begin(), pNode->m_children.end(),
                                      [&](const std::unique_ptr<Node>& child) { return child->m_itemId == itemId; });
            if (found == pNode->m_children.end()) {
                pNode->m_children.push_back(std::make_unique<Node>());
                pNode->m_children.back()->m_itemId = itemId;
                ++tree.m_nodeCount;
                // push_back may move the vector's storage, so the iterator is taken anew. The
                // nodes sit behind unique_ptr and keep their addresses.
                found = std::prev(pNode->m_children.end());
            }
            pNode = found->get();
        }
    }
    // Of two recipes that spell the same path, the first keeps the node and the later one is not
    // counted.
    if (pNode->m_blueprint == nullptr) {
        pNode->m_blueprint = &blueprint;
        ++tree.m_blueprintCount;
    }
}

void CCraftingList::FlattenTree(Tree& tree)
{
    // The array gets its full size at once because entries point into it; growing it later would
    // break those pointers.
    tree.m_flat.assign(tree.m_nodeCount, FlatNode{});
    std::deque<Node*> queue{&tree.m_root};
    size_t next = 0;      // the entry the next dequeued node fills
    size_t reserved = 1;  // entries handed out so far (the root's is the first)
    while (!queue.empty()) {
        Node* pNode = queue.front();
        queue.pop_front();
        FlatNode& entry = tree.m_flat[next++];
        entry.m_blueprint = pNode->m_blueprint;
        entry.m_itemId = pNode->m_itemId;
        entry.m_childCount = static_cast<uint32_t>(pNode->m_children.size());
        // Breadth-first order allows children to be placed before they are visited. A root with 3
        // children hands out entries 1 to 3, so the first child's own children start at entry 4.
        entry.m_firstChild = entry.m_childCount != 0 ? &tree.m_flat[reserved] : nullptr;
        reserved += entry.m_childCount;
        for (const std::unique_ptr<Node>& child : pNode->m_children) {
            queue.push_back(child.get());
        }
    }
    // Only the flat array is read from here on; the build-time nodes go.
    tree.m_root.m_children.clear();
}

void CCraftingList::CollectCraftable(CraftingTotals& totals, const FlatNode& node,
                                     std::vector<ICraftingBlueprint*>& out)
{
    const auto findEntry = [&]() {
        return std::find_if(totals.m_entries.begin(), totals.m_entries.end(),
                            [&](const CraftingTotals::Entry& e) { return e.m_itemId == static_cast<int32_t>(node.m_itemId); });
    };
    if (node.m_itemId != 0) {
        std::scoped_lock lock(totals.m_mutex);
        auto entry = findEntry();
        // Everything below this node needs the unit too, so the whole branch is skipped.
        if (entry == totals.m_entries.end() || entry->m_units == 0) {
            return;
        }
        --entry->m_units;
    }
    if (node.m_blueprint != nullptr) {
        out.push_back(node.m_blueprint);
    }
    for (uint32_t i = 0; i < node.m_childCount; ++i) {
        CollectCraftable(totals, node.m_firstChild[i], out);
    }
    // The lock is not held during the recursion, since the nested calls take the same
    // non-recursive mutex. The entry is therefore searched again, as an older iterator may no
    // longer be valid.
    if (node.m_itemId != 0) {
        std::scoped_lock lock(totals.m_mutex);
        auto entry = findEntry();
        if (entry != totals.m_entries.end()) {
            ++entry->m_units;
        }
    }
}

}  // namespace Actors
