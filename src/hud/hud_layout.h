#pragma once
// The sizes the slot panels share. Every panel's slot size derives from the viewport and from the item bar's slot
// size, so the bar, the inventory grid, the storage grid and the crafting column always fit beside each other: a
// grid's slot shrinks from 70 px to 35 px as the room left above the bar narrows, and never below, however small
// the window.

namespace Actors {

inline constexpr float kSlotMin = 35.0f;
inline constexpr float kSlotMax = 70.0f;
inline constexpr float kSlotGap = 5.0f;
// The room the item bar and its credits line take at the bottom, beside the bar's own slot size.
inline constexpr float kBarReserve = 15.0f + 20.0f + 40.0f + 32.5f;

// (W − 35 − 40) / 8, clamped to [35, 70].
float ItemBarSlotSize(float viewportWidth);
// (H − (bar slot + 107.5) − 25) / 6, clamped to [35, 70].
float CraftingSlotSize(float viewportHeight, float barSlot);

// A grid panel's fit: the room it was given, clamped between the sizes of its grids at the smallest and largest
// slot, then shrunk on the axis with more slack so both axes keep the grid's aspect.
struct GridFit {
    float width = 0.0f;
    float height = 0.0f;
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
};

// Fits width and height in place; returns the slot size 35 + 35·t.
float FitGridSlot(GridFit& fit);
// One grid of six slots and five gaps at slot size s.
inline float GridWidth(float slot)
{
    return 6.0f * slot + 5.0f * kSlotGap;
}

}  // namespace Actors
