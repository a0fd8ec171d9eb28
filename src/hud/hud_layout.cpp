#include "hud/hud_layout.h"

#include <algorithm>

namespace Actors {

float ItemBarSlotSize(float viewportWidth)
{
    return std::clamp((viewportWidth - 35.0f - 40.0f) / 8.0f, kSlotMin, kSlotMax);
}

float CraftingSlotSize(float viewportHeight, float barSlot)
{
    return std::clamp((viewportHeight - (barSlot + kBarReserve) - 25.0f) / 6.0f, kSlotMin, kSlotMax);
}

float FitGridSlot(GridFit& fit)
{
    fit.width = std::clamp(fit.width, fit.minWidth, fit.maxWidth);
    fit.height = std::clamp(fit.height, fit.minHeight, fit.maxHeight);
    // The bounds always span one or two grids from the 35-px to the 70-px slot, so neither range is empty.
    const float tx = (fit.width - fit.minWidth) / (fit.maxWidth - fit.minWidth);
    const float ty = (fit.height - fit.minHeight) / (fit.maxHeight - fit.minHeight);
    float t = 0.0f;
    if (ty > tx) {
        fit.height = (fit.maxHeight - fit.minHeight) * tx + fit.minHeight;
        t = tx;
    } else {
        fit.width = (fit.maxWidth - fit.minWidth) * ty + fit.minWidth;
        t = ty;
    }
    return kSlotMin + (kSlotMax - kSlotMin) * t;
}

}  // namespace Actors
