/*
 * Shows the pawn's item grid in the inventory and storage screens, with slots sized to the room
 * their neighbours leave. UpdateSlots follows the game state, runs Layout when the panel opens or
 * closes, and fills the grid from a copy of the slots.
 */
#include "hud/hud_inventory.h"

#include "game/game_info.h"
#include "hud/hud_item_bar.h"
#include "ui/ui_input.h"

namespace Actors {

namespace {

// The crafting column's own margins and the grid's: what the inventory screen keeps free on the right.
constexpr float kCraftingReserve = 12.5f + 235.0f + 20.0f + 20.0f;
// The storage screen's outer margins and the gap between the two grids.
constexpr float kStorageReserve = 45.0f;

}  // namespace

void CHUDInventory::OnResize(App::CPanel* /*pPanel*/)
{
    if (m_open != 0) {
        Layout();
    }
}

void CHUDInventory::Layout()
{
    const float barSlot = m_itemBar != nullptr ? m_itemBar->m_slotSize : kSlotMax;
    m_fit.width = UI::CurrentViewport().w;
    m_fit.height = RoomAboveBar();
    const int32_t state = App::CGameInfo::Get().m_gameState.m_state;
    if (state == App::CGameState::kInventory) {
        // The reserve adds up to 287.5, so a crafting slot of 50 in a viewport 1920 wide leaves
        // 1582.5 for the grid.
        m_fit.width -= CraftingSlotSize(UI::CurrentViewport().h, barSlot) + kCraftingReserve;
        m_fit.minWidth = 235.0f;
        m_fit.minHeight = 235.0f;
        m_fit.maxWidth = 445.0f;
        m_fit.maxHeight = 445.0f;
    } else if (state == App::CGameState::kStorage) {
        m_fit.width -= kStorageReserve;
        m_fit.minWidth = 485.0f;
        m_fit.minHeight = 235.0f;
        m_fit.maxWidth = 905.0f;
        m_fit.maxHeight = 445.0f;
    }
    m_slotSize = FitGridSlot(m_fit);
}

bool CHUDInventory::UpdateSlots()
{
    const int32_t state = App::CGameInfo::Get().m_gameState.m_state;
    const uint8_t open = state == App::CGameState::kInventory || state == App::CGameState::kStorage ? 1 : 0;
    if (open != m_open) {
        Layout();
        m_open = open;
    }
    if (m_open == 0 || m_interface == nullptr) {
        return false;
    }
    PawnItemSlots slots;
    // Copied out so that the interface's read is over before the grid is laid out.
    m_interface->Read([&](const PawnItemSlots& current) { slots = current; });
    // The grid is stored row by row: with six columns, row 2 and column 3 is index 15.
    return UpdateGrid(20.0f, [&](uint32_t row, uint32_t column) { return slots.m_grid[row * kColumns + column]; });
}

}  // namespace Actors
