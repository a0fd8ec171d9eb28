#pragma once
// What the inventory and storage panels share: a 6 × 6 grid of slots at the top left, a title above it, an open
// flag and the fit of the grid into the room the screen leaves. Main thread.

#include <array>
#include <cstdint>
#include <functional>

#include "hud/hud_container.h"
#include "hud/hud_inv_item.h"
#include "hud/hud_layout.h"
#include "ui/label.h"

namespace Actors {

class CHUDItemBar;

class CHUDSlotGrid : public CHUDContainer {
public:
    static constexpr uint32_t kColumns = 6;
    static constexpr float kTop = 52.5f;

    CHUDSlotGrid(int32_t kind, uint64_t titleKey);
    ~CHUDSlotGrid() override = default;

    void Init() override;
    void Load() override;
    // Closed, nothing hovered, every icon emptied.
    void Reset() override;
    // The title, the slot frames and the icons, only while open.
    void Render() override;
    void Release() override;

    bool IsOpen() const { return m_open != 0; }

    uint8_t m_open = 0;
    UI::CUILabel m_title;
    GridFit m_fit{0.0f, 0.0f, 235.0f, 235.0f, 445.0f, 445.0f};
    std::array<CHUDInvItem, kGridSlotCount> m_icons;
    const CHUDItemBar* m_itemBar = nullptr;

protected:
    // The height the grids may take: the viewport less the bar's slot, the credits line and the margins.
    float RoomAboveBar() const;
    // Every slot from the given left inset: placed, hit-tested with the pointer, framed, and given what the source
    // answers for its row and column. True when a slot holds the mouse.
    bool UpdateGrid(float left, const std::function<ItemSlot(uint32_t row, uint32_t column)>& source);
};

}  // namespace Actors
