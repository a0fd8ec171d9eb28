#pragma once
// The base of the head-up display's slot panels (item bar, inventory, storage, crafting): one nine-slice frame
// sprite holding a frame per slot, the panel's container kind, the hit test of a slot against the mouse and the
// turning of clicks into requests to the local pawn's interface, which decides what a click does (and on a client
// also asks the host). A panel only shows the interface; it never changes items itself.
//
// Slot places are offsets inward from the screen edges the panel's alignment names, in pixels, and sizes in units of
// 10 px; the mouse point a panel hands to the hit test is measured the same way, already shifted by 2.5 px.
//
// Main thread.

#include <cstdint>

#include "core/object.h"
#include "player/player_interface.h"
#include "ui/sprite_frame.h"

namespace Actors {

class CHUDInvItem;
class CHUDInvLinker;

inline constexpr UI::Colour kSlotIdleColour{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr UI::Colour kSlotHoverColour{1.0f, 1.0f, 0.0f, 1.0f};

class CHUDContainer : public IObject {
public:
    CHUDContainer(int32_t kind, int32_t frameCount);
    ~CHUDContainer() override = default;

    // The frame sprite: its material and one frame per slot.
    void Init() override;
    void Load() override;
    void Release() override;

    // True when the mouse is over one of the panel's slots or over another part that takes the mouse.
    virtual bool UpdateSlots() = 0;
    // The click on a slot: the primary and then the secondary click action, each as a request to the interface.
    virtual void OnSlotClick(uint32_t slot, CHUDInvItem& icon);

    // Whether the slot at the current placement holds the mouse point (inset coordinates, shifted by 2.5 px).
    // A hovered slot takes the clicks, turns yellow, spins its icon and shows its tooltip.
    bool HitTest(UI::Point2 point, uint32_t slot, CHUDInvItem& icon);

    // Placement of the slot frame about to be appended: alignment, offsets and a size of s px.
    void PlaceSlot(uint32_t hAlign, uint32_t vAlign, float offsetX, float offsetY);
    // Appends the current placement's frame; its pointer-space rectangle when asked for.
    void AppendSlotFrame(UI::Rect* pRect = nullptr);
    // The icon takes the current placement and the slot's content and lays itself out.
    void ShowInIcon(CHUDInvItem& icon, const ItemSlot& slot);

    const CHUDInvItem* Hovered() const { return m_hovered; }
    int32_t Kind() const { return m_kind; }

    int32_t m_kind;
    float m_slotSize = 70.0f;
    UI::SpriteParams m_slotPlacement;
    UI::CUISpriteFrame m_frame;
    CHUDInvLinker* m_held = nullptr;
    CPlayerInterface* m_interface = nullptr;

protected:
    CHUDInvItem* m_hovered = nullptr;
};

}  // namespace Actors
