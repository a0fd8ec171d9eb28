#pragma once
// What the crafting panel reads of a player's items: the totals of every item carried and the ingredient tree to
// collect recipes from. Anywhere the hand tree is offered; a construct block in view offers the full tree for as
// long as it stays in view.
//
// Threads: the main thread. m_mutex guards every field but the dirty flag; it is taken after the interface lock by
// the interface's update, and alone by the construct block and the crafting panel.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "blocks/crafting_list.h"
#include "player/pawn_parts.h"

namespace Actors {

struct CraftingView {
    // Grid row by row, then bar slots 0 to 7: each carried item adds to its entry, entries in first-seen order.
    void RebuildTotals(const PawnItemSlots& slots);
    // The crafting panel's take: the offered tree (the hand tree goes back in its place) and whether it took one.
    const CCraftingList::Tree* TakeOffered();
    // The recipes of a tree that the totals can make now.
    void Collect(const CCraftingList::Tree& tree, std::vector<ICraftingBlueprint*>& out);

    std::mutex m_mutex;
    uint8_t m_walkDone = 0;
    std::atomic<uint8_t> m_dirty{0};
    uint8_t m_resetPending = 0;
    CraftingTotals m_totals;
    const CCraftingList::Tree* m_handTree = nullptr;
    const CCraftingList::Tree* m_offeredTree = nullptr;
};

}  // namespace Actors
