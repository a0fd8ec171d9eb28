#pragma once
// The eleven recipes and the two ingredient trees built from them: the hand tree (what a player can make anywhere:
// wood planks and the construct block) and the full tree (every recipe, offered at a construct block). A tree's path
// from its root to a recipe spells the recipe's ingredient units one by one, so walking it against a player's item
// totals lists exactly what can be made now.
//
// Built with the universe and set up by Init after every item type; the trees and blueprints are read-only
// afterwards and read from any thread without a lock. The walk takes the totals' mutex only around each take and
// give-back.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "blocks/crafting_blueprint.h"
#include "core/object.h"

namespace Actors {

// A player's item totals, one entry per item id carried, as the crafting walk reads them.
struct CraftingTotals {
    struct Entry {
        uint16_t m_units = 0;
        int32_t m_itemId = 0;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

class CItemList;

class CCraftingList : public IObject {
public:
    static constexpr uint32_t kBlueprintCount = 11;

    // A build-time node: children kept in the order in which they were first added.
    struct Node {
        ICraftingBlueprint* m_blueprint = nullptr;
        uint32_t m_itemId = 0;
        std::vector<std::unique_ptr<Node>> m_children;
    };

    // One entry of a flattened tree: the root is entry 0 and a node's children lie next to each other.
    struct FlatNode {
        ICraftingBlueprint* m_blueprint = nullptr;
        uint32_t m_itemId = 0;
        uint32_t m_childCount = 0;
        const FlatNode* m_firstChild = nullptr;
    };

    struct Tree {
        uint64_t m_nodeCount = 1;
        uint64_t m_blueprintCount = 0;
        std::vector<FlatNode> m_flat;
        Node m_root;
    };

    // The list of the item types the blueprints are made of; the blueprints look them up through the running list.
    explicit CCraftingList(CItemList& items);
    ~CCraftingList() override = default;
    CCraftingList(const CCraftingList&) = delete;
    CCraftingList& operator=(const CCraftingList&) = delete;

    // The blueprints, both trees, and the full tree handed to the construct block type.
    void Init() override;
    void Release() override;

    static void BuildTree(Tree& tree, ICraftingBlueprint& blueprint);
    static void FlattenTree(Tree& tree);
    // Appends every blueprint below the node that the totals can make, each once; the totals end as they began.
    static void CollectCraftable(CraftingTotals& totals, const FlatNode& node,
                                 std::vector<ICraftingBlueprint*>& out);

    // The blueprint of a list index, none outside 0-10.
    ICraftingBlueprint* Find(uint32_t listIndex) const
    {
        return listIndex < kBlueprintCount ? m_blueprints[listIndex] : nullptr;
    }

    CItemList& m_items;
    Tree m_handTree;
    Tree m_fullTree;
    CCBPBeacon m_beacon{0};
    CCBPWoodPlank m_woodPlank{1};
    CCBPStepsWooden m_stepsWooden{2};
    CCBPStepsStone m_stepsStone{3};
    CCBPStorage m_storage{4};
    CCBPConstruct m_construct{5};
    CCBPTerminalEx m_terminalEx{6};
    CCBPFenceWooden m_fenceWooden{7};
    CCBPFenceStone m_fenceStone{8};
    CCBPFenceSteel m_fenceSteel{9};
    CCBPFenceCopper m_fenceCopper{10};
    ICraftingBlueprint* m_blueprints[kBlueprintCount];
};

// The running crafting list, set by its owner once it is initialised and read from any thread; null before.
void SetCraftingList(const CCraftingList* pList);
const CCraftingList* GetCraftingList();

}  // namespace Actors
