#pragma once
// What an item type needs of the pawn that picks it up. The player's item interface and resources implement it;
// both calls take the pawn's own locks. Items are never created or lost on the way: what does not fit is answered,
// so the giver keeps it.

#include <cstdint>

namespace Actors {

// A bar slot nobody named: the receiver fills its bar from the slot it chooses itself.
inline constexpr uint8_t kAnyBarSlot = 0xFF;

class IItemReceiver {
public:
    virtual ~IItemReceiver() = default;
    // Add items to the bar and grid, visiting the bar from `firstBarSlot` on; given kAnyBarSlot the receiver
    // chooses that slot and answers it there, so that another copy of the same containers can add the same way.
    // Answers the count that did not fit. Sets the interface's changed flag.
    virtual uint8_t AddItems(uint32_t itemId, uint8_t count, uint8_t& firstBarSlot) = 0;
    // Add one credit to the pawn's resources.
    virtual void AddCredit() = 0;
};

}  // namespace Actors
