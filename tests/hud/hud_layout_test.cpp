#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_layout.h"

namespace {

using Actors::CraftingSlotSize;
using Actors::FitGridSlot;
using Actors::GridFit;
using Actors::ItemBarSlotSize;

TEST(HudLayout, BarSlotsAreFullFromWidth635AndShrinkTo35Below)
{
    struct Case {
        float width;
        float slot;
    };
    const Case cases[] = {{1280, 70}, {635, 70}, {555, 60}, {355, 35}, {100, 35}, {0, 35}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ItemBarSlotSize(c.width), c.slot) << c.width;
    }
}

TEST(HudLayout, CraftingSlotsFollowTheRoomAboveTheBar)
{
    EXPECT_FLOAT_EQ(CraftingSlotSize(720, 70), 70);  // 86.25 clamped
    EXPECT_FLOAT_EQ(CraftingSlotSize(600, 70), 66.25f);
    EXPECT_FLOAT_EQ(CraftingSlotSize(100, 35), 35);
}

// The inventory beside the crafting panel and the two grids of the storage screen at two window sizes.
TEST(HudLayout, GridsFitTheirRoomKeepingTheirAspect)
{
    // 1280 x 720, inventory with crafting: 922.5 x 542.5 both clamp to 445.
    GridFit inventory{1280.0f - (70.0f + 12.5f + 235.0f + 40.0f), 720.0f - 177.5f, 235, 235, 445, 445};
    EXPECT_FLOAT_EQ(FitGridSlot(inventory), 70);
    EXPECT_FLOAT_EQ(inventory.width, 445);
    // 1280 x 720, storage: 1235 clamps to 905 and 542.5 to 445.
    GridFit storage{1235, 542.5f, 485, 235, 905, 445};
    EXPECT_FLOAT_EQ(FitGridSlot(storage), 70);
    EXPECT_FLOAT_EQ(20.0f + Actors::GridWidth(70) + 20.0f, 485);
    // 800 x 600, inventory with crafting: the height is the tighter axis, so the width follows it.
    GridFit small{800.0f - (66.25f + 12.5f + 235.0f + 40.0f), 600.0f - 177.5f, 235, 235, 445, 445};
    EXPECT_FLOAT_EQ(FitGridSlot(small), 66.25f);
    EXPECT_FLOAT_EQ(small.width, 422.5f);
    EXPECT_FLOAT_EQ(small.height, 422.5f);
}

TEST(HudLayout, AWindowTooSmallForAnyPanelStillGivesTheSmallestSlots)
{
    for (float side : {0.0f, 1.0f, 50.0f}) {
        GridFit fit{side - 400.0f, side - 177.5f, 485, 235, 905, 445};
        const float slot = FitGridSlot(fit);
        EXPECT_TRUE(std::isfinite(slot));
        EXPECT_FLOAT_EQ(slot, 35);
        EXPECT_FLOAT_EQ(fit.width, 485);
        EXPECT_FLOAT_EQ(fit.height, 235);
    }
}

}  // namespace
