#pragma once
// One craft: the ingredients of a blueprint leave a player's containers and its result joins the stack held on the
// cursor. The player's item interface runs it under its own lock and sends the request and the changed flag itself.
// No item is created or lost: a craft that would make nothing takes nothing.

#include <cstdint>

namespace Actors {

class ICraftingBlueprint;

// What a craft needs of the player's bar and grid (the caller holds the interface's lock).
class ICraftingInventory {
public:
    virtual ~ICraftingInventory() = default;
    // Units of the item over the grid and the bar.
    virtual uint32_t CountItem(uint32_t itemId) const = 0;
    // Takes the units; answers how many were missing.
    virtual uint32_t RemoveItems(uint32_t itemId, uint32_t count) = 0;
};

// The stack held on the cursor: the container kind and slot it came from, its count and item id (0 empty).
struct HeldStack {
    int32_t m_containerKind = 0;
    uint32_t m_slot = 0;
    uint8_t m_count = 0;
    int32_t m_itemId = 0;
};

// Crafts the blueprint once, or as many times as one stack of the result holds (wholeStack), limited by the
// ingredients and by what the held stack can still take. Answers the number of crafts made; 0 changes nothing.
uint32_t Craft(const ICraftingBlueprint& blueprint, bool wholeStack, ICraftingInventory& inventory, HeldStack& held);

}  // namespace Actors
