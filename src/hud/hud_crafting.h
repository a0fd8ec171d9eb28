#pragma once
// The crafting panel at the top right of the inventory screen: what the player can craft from the items carried,
// six results at a time with a scrollbar, and while a result is hovered a detail view with the recipe's name, its
// ingredients and a preview of one ingredient that changes every second. A primary click on a result crafts it
// through the interface (a whole stack's worth while Shift is held). The recipes are collected again whenever the
// interface's crafting view is dirty, from the tree it offers: the hand tree, or the full tree of a construct
// block in view. Main thread.

#include <array>
#include <cstdint>
#include <vector>

#include "hud/hud_container.h"
#include "hud/hud_inv_item.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace UI {
class CUIText;
}

namespace Actors {

class CHUDItemBar;
class ICraftingBlueprint;

inline constexpr UI::Colour kHUDAccentColour{0.8347339f, 0.9103642f, 1.0f, 1.0f};

// The accent colour blended toward opaque black by k.
constexpr UI::Colour HUDShade(float k)
{
    return UI::Colour{k * kHUDAccentColour.r, k * kHUDAccentColour.g, k * kHUDAccentColour.b,
                      1.0f + k * (kHUDAccentColour.a - 1.0f)};
}

class CHUDCrafting final : public CHUDContainer {
public:
    static constexpr uint64_t kTitleKey = 0xc3259165ce8005af;
    static constexpr uint32_t kVisible = 6;
    static constexpr uint32_t kDetailIcon = kVisible;
    static constexpr uint8_t kShiftKey = 16;

    CHUDCrafting();
    ~CHUDCrafting() override = default;

    void Init() override;
    void Load() override;
    void Reset() override;
    void Render() override;
    void OnResize(App::CPanel* pPanel) override;
    void Release() override;
    bool UpdateSlots() override;
    void OnSlotClick(uint32_t slot, CHUDInvItem& icon) override;

    // (H − (bar slot + 107.5) − 25) / 6 clamped to [35, 70].
    void ComputeSlotSize();

    const ICraftingBlueprint* HoveredRecipe() const { return m_hoveredRecipe; }
    uint32_t FirstIndex() const { return m_firstIndex; }
    uint32_t CyclingIndex() const { return m_cyclingIndex; }
    bool IsDragging() const { return m_dragging != 0; }
    const UI::Rect& TrackRect() const { return m_trackRect; }
    const UI::Rect& ThumbRect() const { return m_thumbRect; }
    // Where the detail view's frame was last placed, pointer space.
    const UI::Rect& DetailRect() const { return m_detailRect; }

    int32_t m_lastState = 0;
    UI::CUILabel m_title;
    UI::CUISprite m_scrollbar;
    std::array<CHUDInvItem, kVisible + 1> m_icons;
    const CHUDItemBar* m_itemBar = nullptr;
    // What can be crafted now, collected again whenever the interface's crafting view is dirty.
    std::vector<ICraftingBlueprint*> m_recipes;

private:
    void CollectRecipes();
    // Steps of the scrollbar: the track placed, the wheel over the list, clicks on the track, the thumb dragged
    // and placed. True when the mouse is over the list area.
    bool UpdateScrollbar(UI::Point2 mouse);
    bool UpdateResults(UI::Point2 mouse);
    void UpdateDetail();
    void ClampFirst(int64_t first);
    // The sprite's placement laid out against the rectangle and appended as an instance; its pointer-space rectangle.
    UI::Rect AddScrollbarInstance(const UI::SpriteParams& params, const UI::Rect* pAgainst);

    UI::Rect m_trackRect;
    UI::Rect m_thumbRect;
    UI::Rect m_detailRect;
    uint8_t m_dragging = 0;
    float m_dragStartY = 0.0f;
    uint32_t m_dragStartIndex = 0;
    uint32_t m_firstIndex = 0;
    uint32_t m_cyclingIndex = 0;
    float m_cycleTimer = 0.0f;
    const ICraftingBlueprint* m_hoveredRecipe = nullptr;
    const ICraftingBlueprint* m_previousRecipe = nullptr;
    UI::CUIText* m_text = nullptr;
};

}  // namespace Actors
