#pragma once
// What an item type needs of the pawn that picks it up. The player's item interface and resources implement it;
// both calls take the pawn's own locks. Items are never created or lost on the way: what does not fit is answered,
// so the giver keeps it.

#include <cstdint>

namespace Actors {

class IItemReceiver {
public:
    virtual ~IItemReceiver() = default;
    // Add items to the bar and grid; answers the count that did not fit. Sets the interface's changed flag.
    virtual uint8_t AddItems(uint32_t itemId, uint8_t count) = 0;
    // Add one credit to the pawn's resources.
    virtual void AddCredit() = 0;
};

}  // namespace Actors
