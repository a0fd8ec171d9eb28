/*
 * Slot handling shared by the panels. A panel's pass sets m_slotPlacement with PlaceSlot, tests
 * the mouse with HitTest, then copies the placement into the frame batch with AppendSlotFrame and
 * into the icon with ShowInIcon. HitTest has to come before those two, because it writes the hover
 * or idle colour into the placement they copy. m_hovered lasts from one pass to the next, so an
 * icon's spin can be reset once the mouse has left it.
 */
#include "hud/hud_container.h"

#include "core/hash_name.h"
#include "hud/hud_inv_item.h"
#include "platform/input_controls.h"
#include "ui/ui_input.h"

namespace Actors {

CHUDContainer::CHUDContainer(int32_t kind, int32_t frameCount) : m_kind(kind)
{
    m_frame.m_frameCount = frameCount;
}

void CHUDContainer::Init()
{
    m_frame.m_singleInstanceBuffer = 1;
    m_frame.m_dynamicInstances = 1;
    m_frame.m_sprite.SetMaterial(HashName("item_bar_frame"));
    m_frame.Init();
}

void CHUDContainer::Load()
{
    m_frame.PostInit();
}

void CHUDContainer::Release()
{
    m_frame.Release();
}

void CHUDContainer::OnSlotClick(uint32_t slot, CHUDInvItem& icon)
{
    if (m_interface == nullptr) {
        return;
    }
    CInputControls& controls = CInputControls::Get();
    const ContainerClick click{m_kind, slot, icon.Slot().m_count, icon.Slot().m_itemId};
    // Two separate tests, so both requests go out when both actions are active in the same pass.
    if (controls.IsPrimaryActionActive()) {
        m_interface->OnPrimaryClick(click);
    }
    if (controls.IsSecondaryActionActive()) {
        m_interface->OnSecondaryClick(click);
    }
}

bool CHUDContainer::HitTest(UI::Point2 point, uint32_t slot, CHUDInvItem& icon)
{
    // A press held from elsewhere (a drag) does not move the hover; a press starting here does.
    const bool draggedIn = &icon != m_hovered && UI::ReadClicks().primaryHeld &&
                           !CInputControls::Get().IsPrimaryActionActive();
    const float x0 = m_slotPlacement.offsetX;
    const float y0 = m_slotPlacement.offsetY;
    const float reach = m_slotSize + 5.0f;
    // The 5 px on top of the slot size pair with the 2.5 px shift of the point: a 70 px slot at
    // offset 100 accepts 100 < x <= 175, which is 97.5 to 172.5 unshifted, or 2.5 px beyond the
    // slot on either side.
    if (!draggedIn && x0 < point.x && point.x <= x0 + reach && y0 < point.y && point.y <= y0 + reach) {
        // The old icon may be tested after this one; by then m_hovered no longer names it and its
        // own test would leave the spin alone.
        if (m_hovered != nullptr && m_hovered != &icon) {
            m_hovered->ResetSpin();
        }
        OnSlotClick(slot, icon);
        m_slotPlacement.colour = kSlotHoverColour;
        m_hovered = &icon;
        if (icon.Item() != nullptr && icon.m_tooltipEnabled != 0) {
            UI::CUITooltipOverlay::Get().Show(&icon.m_tooltip);
        }
        icon.Update();
        return true;
    }
    // The placement is shared by the slots and PlaceSlot leaves its colour alone, so yellow from
    // the slot before must be overwritten.
    m_slotPlacement.colour = kSlotIdleColour;
    if (m_hovered == &icon) {
        icon.ResetSpin();
        m_hovered = nullptr;
    }
    return false;
}

void CHUDContainer::PlaceSlot(uint32_t hAlign, uint32_t vAlign, float offsetX, float offsetY)
{
    m_slotPlacement.hAlign = hAlign;
    m_slotPlacement.vAlign = vAlign;
    m_slotPlacement.offsetX = offsetX;
    m_slotPlacement.offsetY = offsetY;
    m_slotPlacement.width = m_slotSize / 10.0f;
    m_slotPlacement.height = m_slotSize / 10.0f;
}

void CHUDContainer::AppendSlotFrame(UI::Rect* pRect)
{
    m_frame.m_params = m_slotPlacement;
    m_frame.UpdateSlices(nullptr, pRect);
}

void CHUDContainer::ShowInIcon(CHUDInvItem& icon, const ItemSlot& slot)
{
    icon.m_slotPlacement = m_slotPlacement;
    icon.SetSlot(slot);
    icon.Layout();
}

}  // namespace Actors
