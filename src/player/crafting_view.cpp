/*
 * Sums up the items a player carries and passes those totals, with an ingredient tree, to the
 * search for craftable recipes, so RebuildTotals must run before Collect for its result to match
 * the slots.
 */
#include "player/crafting_view.h"

#include <algorithm>

namespace Actors {

void CraftingView::RebuildTotals(const PawnItemSlots& slots)
{
    std::scoped_lock lock(m_totals.m_mutex);
    m_totals.m_entries.clear();
    const auto add = [&](const ItemSlot& slot) {
        if (slot.m_itemId == 0 || slot.m_count == 0) {
            return;
        }
        // Stacks of one item merge: slots of 10 and 5 give a single entry of 15.
        auto found = std::find_if(m_totals.m_entries.begin(), m_totals.m_entries.end(),
                                  [&](const CraftingTotals::Entry& entry) { return entry.m_itemId == slot.m_itemId; });
        if (found == m_totals.m_entries.end()) {
            m_totals.m_entries.push_back({0, slot.m_itemId});
            found = std::prev(m_totals.m_entries.end());
        }
        found->m_units = static_cast<uint16_t>(found->m_units + slot.m_count);
    };
    std::for_each(slots.m_grid.begin(), slots.m_grid.end(), add);
    std::for_each(slots.m_bar.begin(), slots.m_bar.end(), add);
}

const CCraftingList::Tree* CraftingView::TakeOffered()
{
    const CCraftingList::Tree* pTree = m_offeredTree;
    m_offeredTree = m_handTree;
    // Records whether a tree was taken, judged before the hand tree replaced it.
    m_walkDone = pTree != nullptr ? 1 : 0;
    return pTree;
}

void CraftingView::Collect(const CCraftingList::Tree& tree, std::vector<ICraftingBlueprint*>& out)
{
    // An empty tree adds nothing to out.
    if (!tree.m_flat.empty()) {
        CCraftingList::CollectCraftable(m_totals, tree.m_flat.front(), out);
    }
}

}  // namespace Actors
