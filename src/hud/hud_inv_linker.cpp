/*
 * Copies the interface's held record every frame and feeds it to one icon kept centred under the
 * pointer.
 */
#include "hud/hud_inv_linker.h"

#include "ui/ui_input.h"

namespace Actors {

namespace {

constexpr float kHeldSide = 70.0f;

}  // namespace

void CHUDInvLinker::Reset()
{
    m_held = ContainerClick{};
    m_icon.ResetSpin();
}

void CHUDInvLinker::Update()
{
    if (m_interface == nullptr) {
        return;
    }
    const int32_t previousId = m_held.m_itemId;
    m_held = m_interface->Held();
    // Tests the id from before this frame's copy: the frame that empties the hand still passes the
    // empty slot on to the icon, and a new item appears one frame after pick-up.
    if (previousId == 0) {
        return;
    }
    const UI::Point2 mouse = UI::PointerPosition();
    UI::SpriteParams& place = m_icon.m_slotPlacement;
    place.hAlign = UI::kAlignStart;
    place.vAlign = UI::kAlignStart;
    place.offsetX = mouse.x - kHeldSide / 2.0f;
    place.offsetY = mouse.y - kHeldSide / 2.0f;
    place.width = kHeldSide / 10.0f;
    place.height = kHeldSide / 10.0f;
    m_icon.SetSlot({m_held.m_count, m_held.m_itemId});
    m_icon.Layout();
    m_icon.Update();
}

}  // namespace Actors
