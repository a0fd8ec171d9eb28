/*
 * Fits and feeds the second grid of the storage screen. Open fills the icons and computes the
 * layout, OnResize repeats the layout while the panel is open, and UpdateSlots reads the slots
 * again on each call, starting the grid where the inventory's recorded width ends.
 */
#include "hud/hud_storage.h"

#include "game/game_info.h"
#include "hud/hud_inventory.h"
#include "ui/ui_input.h"

namespace Actors {

namespace {

constexpr float kGridGap = 20.0f;

}  // namespace

ItemSlot CHUDStorage::GetStorageSlot(CPlayerInterface& playerInterface, uint32_t row, uint32_t column)
{
    ItemSlot slot;
    if (!playerInterface.Storage().ReadSlot(row * kColumns + column, slot)) {
        // A failed read gives a fresh empty slot, whatever ReadSlot may have left in the local
        // one.
        return ItemSlot{};
    }
    return slot;
}

void CHUDStorage::OnResize(App::CPanel* /*pPanel*/)
{
    if (m_open != 0) {
        Layout();
    }
}

void CHUDStorage::Layout()
{
    const float inventorySlot = m_inventory != nullptr ? m_inventory->m_slotSize : kSlotMax;
    const float width = GridWidth(inventorySlot);
    m_inventoryWidth[0] = width;
    m_inventoryWidth[1] = width;
    // The width range covers both grids, 2 · 235 + 15 to 2 · 445 + 15. A 740 × 1080 viewport with
    // a 70-px bar slot leaves 695 × 902.5, so t = (695 − 485) / 420 = 0.5 and the slot is 52.5 px.
    m_fit = GridFit{UI::CurrentViewport().w - 45.0f, RoomAboveBar(), 485.0f, 235.0f, 905.0f, 445.0f};
    m_slotSize = FitGridSlot(m_fit);
}

void CHUDStorage::Open()
{
    FillIcons();
    if (m_inventory != nullptr) {
        m_inventory->Layout();
    }
    Layout();
    m_open = 1;
}

void CHUDStorage::FillIcons()
{
    if (m_interface == nullptr) {
        return;
    }
    for (uint32_t slot = 0; slot < kGridSlotCount; ++slot) {
        m_icons[slot].SetSlot(GetStorageSlot(*m_interface, slot / kColumns, slot % kColumns));
    }
}

bool CHUDStorage::UpdateSlots()
{
    if (m_open == 0 || App::CGameInfo::Get().m_gameState.m_state != App::CGameState::kStorage ||
        m_interface == nullptr) {
        return false;
    }
    const float left = 20.0f + m_inventoryWidth[0] + kGridGap;
    // The 40 px equal the 20-px margin plus kGridGap, so the title starts at the grid's left edge.
    m_title.m_style.offsetX = m_inventoryWidth[0] + 40.0f;
    m_title.m_style.offsetY = 10.0f;
    return UpdateGrid(left, [&](uint32_t row, uint32_t column) { return GetStorageSlot(*m_interface, row, column); });
}

}  // namespace Actors
