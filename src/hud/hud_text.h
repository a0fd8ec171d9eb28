#pragma once
// The head-up display's five text batches. The display owns them and publishes them in the interface resource set;
// every panel adds its strings to one of them each frame and the display draws and empties each batch once, at its
// place in the drawing order.

#include <cstdint>

namespace UI {
class CUIText;
}

namespace Actors {

enum HudTextBatch : uint32_t {
    kHudTextDetail = 0,   // the crafting detail view
    kHudTextCounts = 1,   // item count digits
    kHudTextPanels = 2,   // panel titles, the credits line, the vitals lines
    kHudTextDamage = 3,   // the damage indicator
    kHudTextSpare = 4,    // drawn and emptied every frame; nothing writes to it
    kHudTextBatchCount = 5,
};

// The published batch; null before the display's Init and after its Release.
UI::CUIText* HudText(HudTextBatch batch);

}  // namespace Actors
