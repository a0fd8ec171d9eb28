/*
 * Runs a square grid of item slots in two passes. UpdateGrid places the slots, tests them against
 * the pointer, appends their frames and fills their icons from a callback the derived panel
 * supplies; Render then draws what was gathered, provided the panel is open. The room above the
 * item bar bounds how large a derived panel may fit the grid.
 */
#include "hud/hud_slot_grid.h"

#include "hud/hud_item_bar.h"
#include "hud/hud_text.h"
#include "ui/ui_input.h"

namespace Actors {

CHUDSlotGrid::CHUDSlotGrid(int32_t kind, uint64_t titleKey) : CHUDContainer(kind, kGridSlotCount)
{
    m_title.m_textKey = titleKey;
    m_title.m_style.hAlign = UI::kAlignStart;
    m_title.m_style.vAlign = UI::kAlignStart;
    m_title.m_style.size = 8.5f;
    m_title.m_style.offsetX = 20.0f;
    m_title.m_style.offsetY = 10.0f;
}

void CHUDSlotGrid::Init()
{
    CHUDContainer::Init();
    m_title.m_text = HudText(kHudTextPanels);
    m_title.Init();
    for (CHUDInvItem& icon : m_icons) {
        icon.Init();
    }
}

void CHUDSlotGrid::Load()
{
    CHUDContainer::Load();
    m_title.Load();
    for (CHUDInvItem& icon : m_icons) {
        icon.Load();
    }
}

void CHUDSlotGrid::Reset()
{
    m_open = 0;
    m_hovered = nullptr;
    for (CHUDInvItem& icon : m_icons) {
        icon.Reset();
    }
}

void CHUDSlotGrid::Render()
{
    if (m_open == 0) {
        return;
    }
    m_title.Render(nullptr);
    m_frame.m_sprite.Draw(UI::kSpritePlain, true);
    for (CHUDInvItem& icon : m_icons) {
        icon.Render();
    }
}

void CHUDSlotGrid::Release()
{
    for (CHUDInvItem& icon : m_icons) {
        icon.Release();
    }
    m_title.Release();
    CHUDContainer::Release();
}

float CHUDSlotGrid::RoomAboveBar() const
{
    // Without a bar the largest slot is assumed: a 1080-px viewport then leaves 1080 − (70 +
    // 107.5) = 902.5 px.
    const float barSlot = m_itemBar != nullptr ? m_itemBar->m_slotSize : kSlotMax;
    return UI::CurrentViewport().h - (barSlot + kBarReserve);
}

bool CHUDSlotGrid::UpdateGrid(float left, const std::function<ItemSlot(uint32_t, uint32_t)>& source)
{
    const UI::Point2 mouse = UI::PointerPosition();
    // 2.5 px is half of kSlotGap, so the tested point sits half a gap right of and below the
    // pointer.
    const UI::Point2 inset{mouse.x + 2.5f, mouse.y + 2.5f};
    const float pitch = m_slotSize + kSlotGap;
    bool over = false;
    for (uint32_t row = 0; row < kColumns; ++row) {
        for (uint32_t column = 0; column < kColumns; ++column) {
            // Row 2, column 3 is slot 2 · 6 + 3 = 15.
            const uint32_t slot = row * kColumns + column;
            PlaceSlot(UI::kAlignStart, UI::kAlignStart, left + static_cast<float>(column) * pitch,
                      kTop + static_cast<float>(row) * pitch);
            // HitTest stands left of || so that it runs for every slot, even after one has been
            // hit.
            over = HitTest(inset, slot, m_icons[slot]) || over;
            AppendSlotFrame();
            ShowInIcon(m_icons[slot], source(row, column));
        }
    }
    return over;
}

}  // namespace Actors
