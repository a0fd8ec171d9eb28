#pragma once
// The inventory panel: the local pawn's 6 × 6 grid at the top left, open in the inventory screen (beside the
// crafting panel) and in the storage screen (beside the storage grid). Its slot size comes from fitting the grid
// into the room those neighbours leave; the layout runs when the panel opens and on resizes while it is open.
// Main thread.

#include "hud/hud_slot_grid.h"

namespace Actors {

class CHUDInventory final : public CHUDSlotGrid {
public:
    static constexpr uint64_t kTitleKey = 0xd0483a0e37ea464d;

    CHUDInventory() : CHUDSlotGrid(kContainerInventory, kTitleKey) {}
    ~CHUDInventory() override = default;

    void OnResize(App::CPanel* pPanel) override;
    bool UpdateSlots() override;

    // The grid's fit for the current screen: beside the crafting panel in the inventory screen, beside the storage
    // grid in the storage screen.
    void Layout();
};

}  // namespace Actors
