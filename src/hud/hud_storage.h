#pragma once
// The storage panel: the viewed storage block's 6 × 6 grid to the right of the inventory grid, open in the storage
// screen only. The block's slots are read through the interface's storage view: the block itself on the host, the
// view's copy on a client. Main thread.

#include "hud/hud_slot_grid.h"

namespace Actors {

class CHUDInventory;

class CHUDStorage final : public CHUDSlotGrid {
public:
    static constexpr uint64_t kTitleKey = 0x2d835cdd7bc7e9e0;

    CHUDStorage() : CHUDSlotGrid(kContainerStorage, kTitleKey)
    {
        m_fit = GridFit{0.0f, 0.0f, 485.0f, 235.0f, 905.0f, 445.0f};
    }
    ~CHUDStorage() override = default;

    void OnResize(App::CPanel* pPanel) override;
    bool UpdateSlots() override;

    // The storage screen opens: every icon takes its slot, the grids are fitted (the inventory's first, since the
    // storage grid begins where it ends) and the panel is open.
    void Open();
    void Close() { m_open = 0; }
    void Layout();
    // Slot (row, column) of the viewed block; empty without one.
    static ItemSlot GetStorageSlot(CPlayerInterface& playerInterface, uint32_t row, uint32_t column);

    // The inventory grid's width, both ways: where the storage grid begins.
    float m_inventoryWidth[2] = {0.0f, 0.0f};
    CHUDInventory* m_inventory = nullptr;

private:
    void FillIcons();
};

}  // namespace Actors
